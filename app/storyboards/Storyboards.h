#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

// Registers every scene of the application's storyboards (once; later calls do nothing).
void registerStoryboards();

// Each storyboard file's own registration.
void registerSplashStoryboard();
void registerLoginPinStoryboard();
void registerMainPageStoryboard();
void registerPopupStoryboard();
void registerSignInStoryboard();
void registerRegisterStoryboard();

// The scenes of each signed-in area, wherever their storyboard (each in the area's own file).
void registerHomeScenes();
void registerProfileScenes();
void registerPlanScenes();
void registerWalletScenes();
void registerShopScenes();

// The tab bar's screens, in tab order; each area makes its own.
std::shared_ptr<platform::ViewController> homeTab();
std::shared_ptr<platform::ViewController> profitsTab();
std::shared_ptr<platform::ViewController> profileTab();
std::shared_ptr<platform::ViewController> shopTab();
std::shared_ptr<platform::ViewController> supportTab();

// A screen made a tab with its title and icon.
std::shared_ptr<platform::ViewController> asTab(std::shared_ptr<platform::ViewController> screen,
                                                const std::string& title);
// A tab whose screen is not built yet holds the plain template screen.
std::shared_ptr<platform::ViewController> templateTab(const std::string& title);
