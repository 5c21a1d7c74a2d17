/*
 * Runs all scene registrations through std::call_once, so that threads calling at the same time
 * wait for the single run to finish and later calls return at once.
 */
#include "app/storyboards/Storyboards.h"

#include <mutex>

void registerStoryboards() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerSplashStoryboard();
        registerLoginPinStoryboard();
        registerMainPageStoryboard();
        registerPopupStoryboard();
        registerSignInStoryboard();
        registerRegisterStoryboard();
        registerHomeScenes();
        registerProfileScenes();
        registerPlanScenes();
        registerWalletScenes();
        registerShopScenes();
    });
}
