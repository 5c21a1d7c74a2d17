/*
 * Answers a tap with a fixed compact toast.
 */
#include "app/screen/TemplateScreens.h"

#include "app/screen/Toast.h"

void ViewController::click1(platform::View&) {
    showToast("Your Toast Message", platform::Font::system(12));
}

// The leading :: in the body reaches the free function that this member hides.
void ViewController::showToast(const std::string& text, platform::Font font) {
    ::showToast(*view(), text, ToastSize::compact, font);
}
