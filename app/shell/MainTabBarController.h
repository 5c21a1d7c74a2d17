#pragma once

#include "platform/ui/TabBarController.h"

// The signed-in part of the application: its tabs come from its scene.
class MainTabBarController : public platform::TabBarController {
  public:
    std::string className() const override { return "MainTabBarController"; }
};
