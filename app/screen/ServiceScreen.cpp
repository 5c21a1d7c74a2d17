#include "app/screen/ServiceScreen.h"

#include <chrono>

#include "app/screen/Toast.h"
#include "app/shell/Restart.h"
#include "app/shell/StoredSettings.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"

using platform::Queue;

bool ServiceScreen::accepted(const ReplyRecord& reply, RequestTag tag) {
    if (reply.ok == "true") {
        endChain(tag.str());
        return true;
    }
    ladder(reply, tag.str());
    return false;
}

void ServiceScreen::ladder(const ReplyRecord& reply, const std::string& tag) {
    if (sessionIsOver()) {
        endChain(tag);
        return;
    }
    const std::string& code = reply.result_code;
    const auto session = envelope::sessionCodeOf(code);
    if (session == envelope::SessionCode::renewToken) {
        if (reply.refreshCycles >= kMaxRefreshCycles) {
            giveUp(tag);
            return;
        }
        askForToken(tag, reply.refreshCycles + 1, 1);
        return;
    }
    endChain(tag);
    if (envelope::isClientFailure(code)) {
        showToast(reply.result + kExitHint);
    } else if (session == envelope::SessionCode::signOut) {
        StoredSettings::write("", StoredSettings::userId);
        restartForService(*this);
    } else if (session == envelope::SessionCode::startOver) {
        restartForService(*this);
    } else {
        showToast(reply.result);
    }
}

bool ServiceScreen::acceptedAnswer(const ReplyRecord& reply, RequestTag tag,
                                   const std::string& goodAnswer) {
    if (!sessionIsOver()) {
        if (!accepted(reply, tag)) return false;
        showToast(goodAnswer);
        return true;
    }
    // Its screen is gone, but the member must know whether the payment or message went
    // through. A session code says nothing about it: the new session is under way.
    endChain(tag.str());
    const std::string& code = reply.result_code;
    if (reply.ok == "true")
        showToastOnFrontScreen(goodAnswer);
    else if (envelope::isClientFailure(code))
        showToastOnFrontScreen(reply.result + kExitHint);
    else if (envelope::sessionCodeOf(code) == envelope::SessionCode::none)
        showToastOnFrontScreen(reply.result);
    return false;
}

void ServiceScreen::askForToken(const std::string& tag, int refreshCycles, int tokenRequests) {
    TokenApi().request(TokenModelSend(), tag,
                       std::make_shared<Renewal>(
                           Renewal{sharedAs<ServiceScreen>(), refreshCycles, tokenRequests}));
}

void ServiceScreen::Renewal::handleTokenReply(const TokenModelReceived& reply,
                                              const std::string& tag) const {
    // On the main queue, where the session's generation is kept: the token is stored only
    // once it is known to be this session's.
    Queue::main().async(
        [renewal = *this, reply, tag] { renewal.screen->afterTokenReply(reply, tag, renewal); });
}

void ServiceScreen::afterTokenReply(const TokenModelReceived& reply, const std::string& tag,
                                    const Renewal& renewal) {
    // A token asked for by a session that is over is not the new session's.
    if (sessionIsOver()) {
        endChain(tag);
        return;
    }
    if (reply.ok == "true") {
        StoredSettings::write(reply.token, StoredSettings::token);
        // The repeat takes the action up again: what it sends marks it out anew and carries
        // the refused request's count. A tag with nothing to repeat, or whose action stopped
        // at a field check, ends its chain here: the member's next try starts afresh.
        actionsOut_.erase(tag);
        repeatingCycles_ = renewal.refreshCycles;
        repeatAction(tag);
        repeatingCycles_ = 0;
        return;
    }
    if (envelope::isClientFailure(reply.result_code)) {
        endChain(tag);
        showToast(reply.result + kExitHint);
        return;
    }
    if (renewal.tokenRequests >= kMaxTokenRequests) {
        giveUp(tag);
        return;
    }
    // Spaced out, so a service that keeps refusing is not asked in a tight loop.
    platform::MainLoop::shared().schedule(platform::seconds(kTokenRetryPause), [renewal, tag] {
        auto& screen = *renewal.screen;
        if (screen.sessionIsOver())
            screen.endChain(tag);
        else
            screen.askForToken(tag, renewal.refreshCycles, renewal.tokenRequests + 1);
    });
}

void ServiceScreen::giveUp(const std::string& tag) {
    endChain(tag);
    showToast(kTryLaterMessage);
}
