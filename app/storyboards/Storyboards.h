#pragma once

// Registers every scene of the application's storyboards (once; later calls do nothing).
void registerStoryboards();

// Each storyboard file's own registration.
void registerSplashStoryboard();
void registerLoginPinStoryboard();
void registerMainPageStoryboard();
void registerPopupStoryboard();
void registerSignInStoryboard();
void registerRegisterStoryboard();
