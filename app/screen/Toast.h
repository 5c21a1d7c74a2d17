#pragma once

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

// The transient message label screens add to their view: black at 0.6 alpha, white centred
// text, corner radius 10; after 4 seconds it fades out in 0.1 second and is removed.
enum class ToastSize {
    standard,  // 300 x 70, up to four lines, its top 130 points above the bottom
    account,   // 300 x 35, one line, 100 points above the bottom (sign-in and registration)
    compact,   // 150 x 35, one line, 100 points above the bottom (the splash screen)
};

// Adds a toast to the view; each call adds a new one. Its label's identifier is "toast".
void showToast(platform::View& view, const std::string& text, ToastSize size,
               platform::Font font = platform::Font::system(12));

// A toast (standard size) on the screen in front of the key window, whatever screen that is:
// for an answer whose own screen is gone.
void showToastOnFrontScreen(const std::string& text);
