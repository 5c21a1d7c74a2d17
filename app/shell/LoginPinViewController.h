/*
 * Turns ten button handlers into calls of one method that gathers the digits and judges the PIN.
 * The outlets must be connected before viewDidLoad, which dereferences the buttons and the finger
 * image.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The PIN lock in front of the tab bar: six digits on ten buttons, compared with the stored
// login PIN.
class LoginPinViewController : public platform::ViewController {
  public:
    std::string className() const override { return "LoginPinViewController"; }
    void viewDidLoad() override;

    // Digits travel as text, so a PIN such as "012345" keeps its leading zero.
    void btnClick0(platform::View&) { addPinDigit("0"); }
    void btnClick1(platform::View&) { addPinDigit("1"); }
    void btnClick2(platform::View&) { addPinDigit("2"); }
    void btnClick3(platform::View&) { addPinDigit("3"); }
    void btnClick4(platform::View&) { addPinDigit("4"); }
    void btnClick5(platform::View&) { addPinDigit("5"); }
    void btnClick6(platform::View&) { addPinDigit("6"); }
    void btnClick7(platform::View&) { addPinDigit("7"); }
    void btnClick8(platform::View&) { addPinDigit("8"); }
    void btnClick9(platform::View&) { addPinDigit("9"); }
    void btnCancelClick(platform::View&);
    void imageTapped();

    // Adds the text to `tmp` but just one star to the label; pass a single digit, or the two get
    // out of step.
    void addPinDigit(const std::string& digit);
    void showToast(const std::string& text);

    // Outlets.
    std::shared_ptr<platform::Label> StarLabel;
    std::shared_ptr<platform::ImageView> btnFinger;
    std::shared_ptr<platform::Button> btnCancel;
    std::shared_ptr<platform::Button> btn0, btn9, btn8, btn7, btn6, btn5, btn4, btn3, btn2, btn1;

  private:
    // The digits tapped since the screen opened or since the last wrong PIN.
    std::string tmp;
};
