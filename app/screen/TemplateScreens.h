#pragma once

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/ViewController.h"

// Two plain screens of the main storyboard that no code presents.
class ViewController : public platform::ViewController {
  public:
    std::string className() const override { return "ViewController"; }
    void click1(platform::View&);
    void showToast(const std::string& text, platform::Font font);
};

class ViewController2 : public platform::ViewController {
  public:
    std::string className() const override { return "ViewController2"; }
};
