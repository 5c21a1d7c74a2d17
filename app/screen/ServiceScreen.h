#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/api/Envelope.h"
#include "app/api/TokenApi.h"
#include "app/screen/RequestTag.h"
#include "app/shell/Session.h"
#include "platform/ui/ViewController.h"

// A screen that talks to the service: the one reply ladder for refused replies and the
// standard token callback that renews the session token and repeats the refused request.
// A screen supplies its toast and the action each of its tags repeats. A restart lets the
// screen go with the rest of the session's screens (app/shell/Restart.h): from then on it
// stores no token, asks for none and repeats nothing; only the answer to a member's payment
// or message still reaches the member.
class ServiceScreen : public platform::ViewController {
  public:
    // A refused request's renewal is asked for at most this many times in a row, a second
    // apart, and one request goes through at most this many refresh-and-repeat cycles (its
    // repeats count with it); then the member is told to try later. Requests that overlap
    // each have their own count: only a service that keeps refusing a new token meets it.
    static constexpr int kMaxTokenRequests = 3;
    static constexpr int kMaxRefreshCycles = 3;
    static constexpr double kTokenRetryPause = 1.0;  // seconds
    static inline const std::string kTryLaterMessage = "Please try again later!";
    static inline const std::string kExitHint = "\nPlease exit Application!";

    // Called by the envelope for each request this screen sends (main queue): the refresh
    // cycles behind it, 0 but for a repeat after a fresh token. Its reply brings them back
    // (ReplyRecord::refreshCycles).
    int requestSent() const { return repeatingCycles_; }

  protected:
    virtual void showToast(const std::string& text) = 0;
    // Runs again the action of a tag after a fresh token (compare it with the screen's
    // tags). False for a tag with no action. An action that stops at a field check sends
    // nothing: the tag's chain ends there.
    virtual bool repeatAction(const std::string& tag) = 0;

    // For reply handlers, after their own busy-state work: true when `ok` is "true";
    // otherwise the reply ladder runs and the answer is false.
    bool accepted(const ReplyRecord& reply, RequestTag tag);
    // For the reply to a member's payment or message, with the toast a good answer shows: as
    // accepted(), and the toast shows too. When a restart let this screen go, the member is
    // still told the answer, good or bad, on the screen in front, and the answer is false: a
    // screen let go does nothing more.
    bool acceptedAnswer(const ReplyRecord& reply, RequestTag tag, const std::string& goodAnswer);

    // One member action at a time: while an action's request is out, a further tap sends
    // nothing. An action is out from its request until its reply has been handled; one named
    // by its token tag stays out through a token refresh, whose repeat is the same action and
    // goes out once. Main queue only.
    bool actionIsOut(RequestTag action) const { return actionsOut_.count(action.str()) != 0; }
    void actionSent(RequestTag action) { actionsOut_.insert(action.str()); }
    void actionDone(RequestTag action) { actionsOut_.erase(action.str()); }

  private:
    // One refused request on its way to a fresh token: the receiver of the token request
    // (the standard token callback), which brings the request's count back to its screen.
    struct Renewal {
        std::shared_ptr<ServiceScreen> screen;
        int refreshCycles;  // of the refused request, this one included
        int tokenRequests;  // in a row for this refresh, this one included

        // Entered on the session's queue (at once on the caller's thread after an encoding
        // failure). The token is stored, and everything else done, on the main queue.
        void handleTokenReply(const TokenModelReceived& reply, const std::string& tag) const;
    };

    // A token request with the application's credentials, carrying the tag.
    void askForToken(const std::string& tag, int refreshCycles, int tokenRequests);
    void ladder(const ReplyRecord& reply, const std::string& tag);
    void afterTokenReply(const TokenModelReceived& reply, const std::string& tag,
                         const Renewal& renewal);
    // A screen that a restart let go answers for a session that is over: a refused reply or a
    // token ends its chain there. It stores no token, asks for none, repeats nothing (the
    // member acts anew in the new session), neither signs the member out nor starts the new
    // session over, and shows nothing but the answer to a payment or message (acceptedAnswer).
    bool sessionIsOver() const { return session_.letGo(*this); }
    void endChain(const std::string& tag) { actionsOut_.erase(tag); }
    void giveUp(const std::string& tag);

    // Main queue only.
    std::set<std::string> actionsOut_;
    int repeatingCycles_ = 0;  // while a tag's action runs again after a fresh token
    const SessionStamp session_;
};
