#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

// The share toggle of the splash screens: swaps the logo for the application's QR code and
// back. Its state is the text button's current title.
void toggleQrCode(platform::Button& btnQrText, platform::Button& btnQR,
                  platform::ImageView& imageLogo);
