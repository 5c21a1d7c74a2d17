#include "app/storyboards/Storyboards.h"

void registerHomeScenes() {}

std::shared_ptr<platform::ViewController> homeTab() {
    return templateTab("Home");
}
std::shared_ptr<platform::ViewController> profitsTab() {
    return templateTab("Profits");
}
