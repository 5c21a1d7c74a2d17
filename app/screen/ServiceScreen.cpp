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
        if (refreshCycles_[tag] >= kMaxRefreshCycles) {
            giveUp(tag);
            return;
        }
        ++refreshCycles_[tag];
        tokenRequests_[tag] = 1;
        askForToken(tag);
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

void ServiceScreen::askForToken(const std::string& tag) {
    TokenApi().request(TokenModelSend(), tag, sharedAs<ServiceScreen>());
}

void ServiceScreen::handleTokenReply(const TokenModelReceived& reply, const std::string& tag) {
    // On the main queue, where the session's generation is kept: the token is stored only
    // once it is known to be this session's.
    auto self = sharedAs<ServiceScreen>();
    Queue::main().async([self, reply, tag] { self->afterTokenReply(reply, tag); });
}

void ServiceScreen::afterTokenReply(const TokenModelReceived& reply, const std::string& tag) {
    // A token asked for by a session that is over is not the new session's.
    if (sessionIsOver()) {
        endChain(tag);
        return;
    }
    if (reply.ok == "true") {
        StoredSettings::write(reply.token, StoredSettings::token);
        tokenRequests_.erase(tag);
        // The repeat takes the action up again; what it sends marks it out anew.
        actionsOut_.erase(tag);
        // A tag with nothing to repeat, or whose action stopped at a field check, ends its
        // chain here: the member's next try starts afresh.
        const unsigned before = requestsSent_.load();
        const bool repeated = repeatAction(tag);
        if (!repeated || requestsSent_.load() == before) endChain(tag);
        return;
    }
    if (envelope::isClientFailure(reply.result_code)) {
        endChain(tag);
        showToast(reply.result + kExitHint);
        return;
    }
    if (tokenRequests_[tag] >= kMaxTokenRequests) {
        giveUp(tag);
        return;
    }
    ++tokenRequests_[tag];
    // Spaced out, so a service that keeps refusing is not asked in a tight loop.
    auto self = sharedAs<ServiceScreen>();
    platform::MainLoop::shared().schedule(platform::seconds(kTokenRetryPause), [self, tag] {
        if (self->sessionIsOver())
            self->endChain(tag);
        else
            self->askForToken(tag);
    });
}

void ServiceScreen::endChain(const std::string& tag) {
    tokenRequests_.erase(tag);
    refreshCycles_.erase(tag);
    actionsOut_.erase(tag);
}

void ServiceScreen::giveUp(const std::string& tag) {
    endChain(tag);
    showToast(kTryLaterMessage);
}
