#pragma once

#include "platform/ui/TabBarController.h"

// The signed-in part of the application: its tabs come from its scene.
class MainTabBarController : public platform::TabBarController {
  public:
    static constexpr int kMainPageTab = 0;  // the first tab holds the main page

    std::string className() const override { return "MainTabBarController"; }
};
