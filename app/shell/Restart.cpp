#include "app/shell/Restart.h"

#include "app/shell/SplashViewController.h"
#include "platform/ui/Storyboard.h"

void restartSession(platform::ViewController& over) {
    auto splash = platform::Storyboard::instantiate<SplashViewController>("SplashStoryboard",
                                                                          "splashLoading");
    over.present(splash, true);
}
