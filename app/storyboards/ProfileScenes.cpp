#include "app/storyboards/Storyboards.h"

void registerProfileScenes() {}

std::shared_ptr<platform::ViewController> profileTab() {
    return templateTab("Profile");
}
