#include "app/shell/SplashViewController.h"

#include <chrono>

#include "app/account/SignInViewController.h"
#include "app/shell/LoginPinViewController.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/Preferences.h"
#include "app/shell/SaveData.h"
#include "app/shell/ServiceScreen.h"
#include "app/shell/SplashBtnViewController.h"
#include "app/shell/SplashFingerViewController.h"
#include "app/shell/SplashTimerViewController.h"
#include "app/shell/StoredSettings.h"
#include "app/shell/Toast.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"

using platform::Queue;
using platform::Storyboard;

void SplashViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    switch (start_) {
        case Start::atOnce:
            requestToken();
            return;
        case Start::afterPause:
            requestTokenAfterPause();
            return;
        case Start::never:
            showToast(ServiceScreen::kTryLaterMessage);
            return;
    }
}

void SplashViewController::requestToken() {
    if (wasLetGo()) return;
    TokenApi().request(TokenModelSend(), "panel", sharedAs<SplashViewController>());
}

bool SplashViewController::wasLetGo() const {
    // Out of every window's stack: a later restart let this start go, and the new splash
    // screen above runs the start now.
    return !window();
}

void SplashViewController::handleTokenReply(const TokenModelReceived& reply,
                                            const std::string& tag) {
    auto self = sharedAs<SplashViewController>();
    if (reply.ok == "true") {
        // Stored on the main thread: the disk work would hold up every transfer here.
        Queue::main().async([self, tag, token = reply.token] {
            StoredSettings::write(token, StoredSettings::token);
            self->afterToken(tag);
        });
        return;
    }
    Queue::main().async([self, reply] { self->afterRefusedToken(reply); });
}

void SplashViewController::afterToken(const std::string& tag) {
    tokenRequests_ = 1;
    // Asked where the window is known: a start that a later restart let go asks nothing more.
    if (tag == "panel" && !wasLetGo())
        PanelStatusApi().request(PanelStatusSend(), sharedAs<SplashViewController>());
}

void SplashViewController::afterRefusedToken(const TokenModelReceived& reply) {
    if (envelope::isClientFailure(reply.result_code)) {
        showToast(reply.result + ServiceScreen::kExitHint);
        return;
    }
    if (tokenRequests_ >= kMaxTokenRequests) {
        showToast(ServiceScreen::kTryLaterMessage);
        return;
    }
    ++tokenRequests_;
    requestTokenAfterPause();
}

void SplashViewController::requestTokenAfterPause() {
    auto self = sharedAs<SplashViewController>();
    platform::MainLoop::shared().schedule(std::chrono::duration_cast<platform::Duration>(
                                              std::chrono::duration<double>(kTokenRetryPause)),
                                          [self] { self->requestToken(); });
}

void SplashViewController::deliverPanelStatusReply(PanelStatusReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<SplashViewController>(),
                       &SplashViewController::handlePanelStatusReply, std::move(reply));
}

void SplashViewController::handlePanelStatusReply(const PanelStatusReceived& reply) {
    if (wasLetGo()) return;
    if (reply.ok == "true") {
        startsOver_ = 0;
        if (reply.timer != "0" && !reply.timer.empty()) {
            SaveData::timer = reply.timer;
            SaveData::message = reply.message;
            present(Storyboard::instantiate<SplashTimerViewController>("SplashStoryboard",
                                                                       "timerViewController"),
                    true);
            return;
        }
        route();
        return;
    }
    const std::string& code = reply.result_code;
    if (envelope::isClientFailure(code)) {
        showToast(reply.result + ServiceScreen::kExitHint);
    } else if (code == "0201" || code == "0103") {
        StoredSettings::write("", StoredSettings::userId);
        startOver();
    } else if (code == "0104" || code == "0003" || code == "0004") {
        startOver();
    } else {
        showToast(reply.result);
    }
}

void SplashViewController::startOver() {
    if (startsOver_ >= kMaxStartsOver) {
        showToast(ServiceScreen::kTryLaterMessage);
        return;
    }
    ++startsOver_;
    tokenRequests_ = 1;
    requestToken();
}

void SplashViewController::route() {
    if (StoredSettings::read(StoredSettings::userId).empty()) {
        present(Storyboard::instantiate<SplashBtnViewController>("SplashStoryboard", "splashBtn"),
                true);
        return;
    }
    const std::string loginType = StoredSettings::read(StoredSettings::loginType);
    if (loginType == Preferences::loginTypeNone) {
        present(Storyboard::instantiate<MainTabBarController>("MainPageStoryboard", "mainTabBar"),
                true);
    } else if (loginType == Preferences::loginTypePassword) {
        present(Storyboard::instantiate<SignInViewController>("SignInStoryboard",
                                                              "signInViewController"),
                true);
    } else if (loginType == Preferences::loginTypePin) {
        present(Storyboard::instantiate<LoginPinViewController>("LoginPinStoryBoard",
                                                                "loginPinViewController"),
                true);
    } else if (loginType == Preferences::loginTypeFinger) {
        present(Storyboard::instantiate<SplashFingerViewController>("SplashStoryboard",
                                                                    "splashFingerViewController"),
                true);
    }
    // Any other lock leaves the member here, without a message.
}

void SplashViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::compact);
}
