#include "app/storyboards/Storyboards.h"

void registerShopScenes() {}

std::shared_ptr<platform::ViewController> shopTab() {
    return templateTab("Shop");
}
std::shared_ptr<platform::ViewController> supportTab() {
    return templateTab("Support");
}
