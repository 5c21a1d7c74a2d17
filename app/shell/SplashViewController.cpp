/*
 * Runs start-up: it fetches a token, asks for the panel status and then presents the screen that
 * fits the answer and the stored settings. The token request and the handlers of both replies
 * check wasLetGo first, so a splash screen left behind by a restart goes no further. Failed token
 * requests are repeated after a pause, and refused sessions start over at once. A counter limits
 * each of these, and when one runs out tryAgainLater begins afresh after a long pause.
 */
#include "app/shell/SplashViewController.h"

#include <chrono>

#include "app/account/SignInViewController.h"
#include "app/screen/RequestTag.h"
#include "app/screen/ServiceScreen.h"
#include "app/screen/Toast.h"
#include "app/shell/LoginPinViewController.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/Preferences.h"
#include "app/shell/SaveData.h"
#include "app/shell/SplashBtnViewController.h"
#include "app/shell/SplashFingerViewController.h"
#include "app/shell/SplashTimerViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"

using platform::Queue;
using platform::Storyboard;

namespace {

// The splash screen's one token tag: its token reply asks for the panel status.
constexpr RequestTag kPanelTag{"panel"};

}  // namespace

void SplashViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // start_ must be settled by now; a restart hands its start over before it presents the screen.
    begin(start_);
}

void SplashViewController::begin(Session::Start start) {
    if (start.tryLater) showToast(ServiceScreen::kTryLaterMessage);
    if (start.pause <= platform::Duration::zero()) {
        requestToken();
        return;
    }
    // The strong capture keeps the screen alive through the pause; requestToken then checks
    // whether it still counts.
    auto self = sharedAs<SplashViewController>();
    platform::MainLoop::shared().schedule(start.pause, [self] { self->requestToken(); });
}

void SplashViewController::requestToken() {
    // A start that a later restart let go asks nothing: the new splash screen above runs it.
    if (wasLetGo()) return;
    TokenApi().request(TokenModelSend(), kPanelTag.str(), sharedAs<SplashViewController>());
}

void SplashViewController::handleTokenReply(const TokenModelReceived& reply,
                                            const std::string& tag) {
    // On the main thread: the disk work would hold up every transfer here, and the session's
    // generation is the main queue's.
    auto self = sharedAs<SplashViewController>();
    // The reply and tag are captured as copies, since the work runs after this call has returned.
    Queue::main().async([self, reply, tag] { self->afterTokenReply(reply, tag); });
}

void SplashViewController::afterTokenReply(const TokenModelReceived& reply,
                                           const std::string& tag) {
    // A token asked for by a session that is over is not the new session's.
    if (wasLetGo()) return;
    if (reply.ok == "true") {
        StoredSettings::write(reply.token, StoredSettings::token);
        // The count includes the first request, so it goes back to 1, not 0. startsOver_ is left
        // alone: if a good token reset it, good tokens followed by refused sessions would loop
        // without a limit.
        tokenRequests_ = 1;
        if (tag == kPanelTag)
            PanelStatusApi().request(PanelStatusSend(), sharedAs<SplashViewController>());
        return;
    }
    // A client failure ends the attempts here: the member sees the message and no retry is
    // scheduled.
    if (envelope::isClientFailure(reply.result_code)) {
        showToast(reply.result + ServiceScreen::kExitHint);
        return;
    }
    if (tokenRequests_ >= kMaxTokenRequests) {
        tryAgainLater();
        return;
    }
    ++tokenRequests_;
    begin({platform::seconds(kTokenRetryPause), false});
}

void SplashViewController::deliverPanelStatusReply(PanelStatusReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<SplashViewController>(),
                       &SplashViewController::handlePanelStatusReply, std::move(reply));
}

void SplashViewController::handlePanelStatusReply(const PanelStatusReceived& reply) {
    if (wasLetGo()) return;
    if (reply.ok == "true") {
        startsOver_ = 0;
        // An empty or "0" timer means start-up goes on; other values, "-1" included, open the
        // timer screen.
        if (reply.timer != "0" && !reply.timer.empty()) {
            // Stored before presenting, because the timer screen reads both while it loads.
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
    const auto session = envelope::sessionCodeOf(code);
    if (envelope::isClientFailure(code)) {
        showToast(reply.result + ServiceScreen::kExitHint);
    } else if (session == envelope::SessionCode::signOut) {
        // With the user id emptied, route() later picks the sign-in or register choice instead of
        // a lock.
        StoredSettings::write("", StoredSettings::userId);
        startOver();
    } else if (session != envelope::SessionCode::none) {
        // The other session codes keep the user id, so the member comes back to the same lock.
        startOver();
    } else {
        showToast(reply.result);
    }
}

void SplashViewController::startOver() {
    if (startsOver_ >= kMaxStartsOver) {
        tryAgainLater();
        return;
    }
    ++startsOver_;
    tokenRequests_ = 1;
    requestToken();
}

void SplashViewController::tryAgainLater() {
    // The tries of this start are spent: the member is told, and the start is tried afresh
    // after a pause that grows while the service keeps refusing.
    tokenRequests_ = 1;
    // Both counters are reset, so the start after the pause has its full number of tries.
    startsOver_ = 0;
    // Successive long pauses last 30, 60, 120, 240 and then 300 seconds, until a restart that is
    // not in a row sets them back.
    begin({Session::shared().longPause(), true});
}

void SplashViewController::route() {
    // The id is checked before the lock type, because a sign-out code empties the id alone and a
    // lock type may still be stored.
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
