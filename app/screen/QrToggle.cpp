/*
 * Flips a splash screen between its logo and the QR code, reading the state from the text button's
 * title and writing the next state back there.
 */
#include "app/screen/QrToggle.h"

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

using namespace platform;

void toggleQrCode(Button& btnQrText, Button& btnQR, ImageView& imageLogo) {
    const std::string shown = btnQrText.titleLabel() ? btnQrText.titleLabel()->text() : "";
    // Must equal the title set in the else branch; any other title, or no label, brings the logo
    // back.
    if (shown == "To share app touch QR icon above") {
        btnQR.setImage(Image::named("times"), ControlState::normal);
        btnQrText.setTitle("Scan this code whit your phone", ControlState::normal);
        imageLogo.setImage(Image::named("qrcode"));
    } else {
        btnQR.setImage(Image::named("qr"), ControlState::normal);
        btnQrText.setTitle("To share app touch QR icon above", ControlState::normal);
        imageLogo.setImage(Image::named("logo_splash"));
    }
}
