/*
 * Drives TokenApi::request against the scripted service and checks what reaches the receiver's
 * handleTokenReply: the parsed record, the tag and the queue it ran on. A case scripts a "login"
 * reply first, then sends, runs the loop until the callback has been counted, and only then reads
 * what the receiver stored. Callbacks normally arrive on the session's queue while the case waits
 * on the main thread, so the atomic count is what passes the results across. Some cases block that
 * queue, swap the session or break the encoding to reach the less common paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/api/Envelope.h"
#include "app/api/TokenApi.h"
#include "app/shell/Functions.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/UrlSession.h"
#include "tests/support/ServiceTest.h"

using namespace std::chrono_literals;
using nlohmann::json;
using support::Reply;
using support::service;

namespace {

class TokenReceiver {
  public:
    // The count is raised last: a thread that has seen the new value through the atomic also sees
    // the entries pushed before it. That is why the cases can read the vectors without the mutex
    // once their wait has ended.
    void handleTokenReply(const TokenModelReceived& reply, const std::string& tag) {
        std::lock_guard lock(mutex);
        replies.emplace_back(reply, tag);
        // Where the callback runs can only be asked from inside it, so both answers are stored for
        // the case to check later.
        onMain.push_back(platform::MainLoop::shared().isMainThread());
        onSessionQueue.push_back(envelope::session().queue().isCurrent());
        calls++;
    }

    std::mutex mutex;
    std::vector<std::pair<TokenModelReceived, std::string>> replies;
    std::vector<bool> onMain;
    std::vector<bool> onSessionQueue;
    std::atomic<int> calls{0};
};

// What a receiver saw, kept apart from it so that it can be read after the receiver is gone.
struct Outcome {
    std::mutex mutex;
    std::vector<std::pair<TokenModelReceived, std::string>> replies;
    std::atomic<int> calls{0};
};

// Keeps nothing but a share in the Outcome, so a case can let this object die with the request's
// last reference and still read the reply.
class ReportingReceiver {
  public:
    explicit ReportingReceiver(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
    void handleTokenReply(const TokenModelReceived& reply, const std::string& tag) {
        std::lock_guard lock(outcome_->mutex);
        outcome_->replies.emplace_back(reply, tag);
        outcome_->calls++;
    }

  private:
    std::shared_ptr<Outcome> outcome_;
};

// Points the envelope at another session for one case, and back at the shared one after.
class SessionOverride {
  public:
    // Only the address is handed over, so the session must outlive this object.
    explicit SessionOverride(platform::UrlSession& session) { envelope::setSession(&session); }
    ~SessionOverride() { envelope::setSession(nullptr); }
    // A copy would put the shared session back when it is destroyed, while the first override is
    // still meant to hold.
    SessionOverride(const SessionOverride&) = delete;
    SessionOverride& operator=(const SessionOverride&) = delete;
};

class TokenApiTest : public support::ServiceTest {
  protected:
    // Needs the "login" reply scripted beforehand. A wait that runs out is recorded as a failure
    // but does not stop the case, so the receiver may come back empty; replies.at(0) then throws
    // where an index would read past the end.
    std::shared_ptr<TokenReceiver> send(const std::string& tag) {
        auto receiver = std::make_shared<TokenReceiver>();
        TokenApi().request(TokenModelSend(), tag, receiver);
        EXPECT_TRUE(runUntil([&] { return receiver->calls > 0; }));
        settle();
        return receiver;
    }
};

TEST_F(TokenApiTest, SendsTheApplicationCredentials) {
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t1"}}));
    send("panel");
    auto requests = service().requests("login");
    ASSERT_EQ(requests.size(), 1u);
    // The whole object is compared, so an additional key in the request fails the case too.
    EXPECT_EQ(requests[0].json, (json{{"req_type", "login"},
                                      {"username", "android"},
                                      {"password", Functions::setting("password")}}));
}

TEST_F(TokenApiTest, HandsTheReplyAndTagBackOnTheSessionQueue) {
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t1"}, {"result", {"hi", "7"}}}));
    auto receiver = send("register3");
    ASSERT_EQ(receiver->replies.size(), 1u);
    const auto& [reply, tag] = receiver->replies[0];
    EXPECT_EQ(tag, "register3");
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.token, "t1");
    // The array ["hi", "7"] is split up on reading: "7" becomes the code, and "hi" becomes the
    // message with a newline added.
    EXPECT_EQ(reply.result, "hi\n");
    EXPECT_EQ(reply.result_code, "7");
    EXPECT_FALSE(receiver->onMain[0]);
}

TEST_F(TokenApiTest, TokenIsTakenOnlyAsAString) {
    for (const json& token : {json(nullptr), json(5), json::array()}) {
        service().on("login", Reply::json({{"ok", "true"}, {"token", token}}));
        auto receiver = send("view");
        EXPECT_EQ(receiver->replies.at(0).first.token, "");
        // A token of the wrong type costs only the token; the rest of the reply still counts as a
        // success.
        EXPECT_EQ(receiver->replies.at(0).first.ok, "true");
    }
}

TEST_F(TokenApiTest, FailuresReachTheCallbackWithTheirCodes) {
    // The body is a good reply with a token, but the status decides: nothing is taken from it.
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t"}}, 500));
    // The receiver is a temporary here, so the record is copied out before it goes away.
    auto r = send("view")->replies.at(0).first;
    EXPECT_EQ(r.result_code, "0");
    EXPECT_EQ(r.token, "");

    service().on("login", Reply::raw("not json"));
    r = send("view")->replies.at(0).first;
    EXPECT_EQ(r.result_code, "1");
    EXPECT_EQ(r.result, "unknown error! code: 1");

    // This is valid JSON, so it does not get code 1, but the top level is an array: the object
    // inside is not used and the code stays empty.
    service().on("login", Reply::raw(R"([{"ok":"true","token":"t"}])"));
    r = send("view")->replies.at(0).first;
    EXPECT_EQ(r.ok, "false");
    EXPECT_EQ(r.token, "");
    EXPECT_EQ(r.result_code, "");
}

TEST_F(TokenApiTest, AnEncodingFailureCallsBackBeforeRequestReturns) {
    auto receiver = std::make_shared<TokenReceiver>();
    TokenModelSend record;
    // 0xc3 opens a two-byte sequence, and 0x28 cannot be its second byte.
    record.password = "\xc3\x28";  // not UTF-8
    TokenApi().request(record, "more", receiver);
    // Checked without running the loop, since the callback must already have run inside request. A
    // caller that holds a lock its receiver also takes would block itself on this path.
    ASSERT_EQ(receiver->calls, 1);
    const auto& [reply, tag] = receiver->replies[0];
    EXPECT_EQ(tag, "more");
    EXPECT_EQ(reply.result_code, "2");
    EXPECT_EQ(reply.result, "unknown error! code: 2");
    EXPECT_TRUE(receiver->onMain[0]);  // the calling thread
    settle();
    EXPECT_EQ(service().requests().size(), 0u);
}

TEST_F(TokenApiTest, RequestsInFlightTogetherEachGetTheirOwnTag) {
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t"}}));
    auto receiver = std::make_shared<TokenReceiver>();
    for (const char* tag : {"view", "more", "request"})
        TokenApi().request(TokenModelSend(), tag, receiver);
    ASSERT_TRUE(runUntil([&] { return receiver->calls == 3; }));
    settle();
    std::vector<std::string> tags;
    for (auto& [reply, tag] : receiver->replies) tags.push_back(tag);
    // The order in which the three callbacks arrive is not part of the check, so the tags are
    // sorted before comparing.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"more", "request", "view"}));
}

TEST_F(TokenApiTest, TheCallbackRunsOnTheSessionQueue) {
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t"}}));
    auto receiver = send("view");
    ASSERT_EQ(receiver->calls, 1);
    EXPECT_TRUE(receiver->onSessionQueue[0]);
    EXPECT_FALSE(receiver->onMain[0]);
}

TEST_F(TokenApiTest, AReceiverNobodyElseHoldsStillGetsItsCallback) {
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t9"}}));
    auto outcome = std::make_shared<Outcome>();
    // The session's queue waits on this until the check below, so the callback cannot have
    // run and let go of the receiver before it.
    auto hold = std::make_shared<std::latch>(1);
    // The block owns a share of the latch, because the case could end while the queue's thread is
    // still inside wait.
    envelope::session().queue().async([hold] { hold->wait(); });
    std::weak_ptr<ReportingReceiver> watch;
    {
        auto receiver = std::make_shared<ReportingReceiver>(outcome);
        watch = receiver;
        TokenApi().request(TokenModelSend(), "more", receiver);
    }
    // This must not end the case on failure: the count_down after it is what frees the session's
    // queue.
    EXPECT_FALSE(watch.expired()) << "the request holds it";
    hold->count_down();
    ASSERT_TRUE(runUntil([&] { return outcome->calls > 0; }));
    // Let go on the session's queue after the callback, with no signal of its own.
    EXPECT_TRUE(runUntil([&] { return watch.expired(); })) << "never released";
    std::lock_guard lock(outcome->mutex);
    ASSERT_EQ(outcome->replies.size(), 1u);
    EXPECT_EQ(outcome->replies[0].second, "more");
    EXPECT_EQ(outcome->replies[0].first.token, "t9");
}

TEST_F(TokenApiTest, SuccessStatusesOtherThan200AreCodeZero) {
    // The 201 carries a complete, successful body and the 204 carries none; both are reported as a
    // failed connection.
    for (const auto& reply :
         {Reply::json({{"ok", "true"}, {"token", "t"}}, 201), Reply::raw("", 204)}) {
        SCOPED_TRACE(reply.status);
        service().on("login", reply);
        auto r = send("view")->replies.at(0).first;
        EXPECT_EQ(r.ok, "false");
        EXPECT_EQ(r.result_code, "0");
        EXPECT_EQ(r.result, envelope::kConnectionMessage);
        EXPECT_EQ(r.token, "");
    }
}

TEST_F(TokenApiTest, AReplyOverTheBodyCeilingIsCodeZero) {
    platform::UrlSession::Config config;
    config.maxBodyBytes = 1024;
    // Declared before the override, so it is destroyed after it: the envelope is pointed back at
    // the shared session while this one still exists.
    platform::UrlSession small(config);
    SessionOverride useSmall(small);
    // The padding sets the size: 100 characters plus the few keys stay below 1024 bytes, while
    // 2048 exceed it on their own.
    const auto replyOf = [](std::size_t padding) {
        return Reply::json(
            {{"ok", "true"}, {"token", "t"}, {"result", {std::string(padding, 'x')}}});
    };

    service().on("login", replyOf(100));  // under the ceiling: the same reply is read
    auto r = send("view")->replies.at(0).first;
    EXPECT_EQ(r.ok, "true");
    EXPECT_EQ(r.token, "t");

    service().on("login", replyOf(2048));
    r = send("view")->replies.at(0).first;
    EXPECT_EQ(r.ok, "false");
    // Code 0 and not 1: the exchange counts as failed, and no cut-off text is read as broken JSON.
    EXPECT_EQ(r.result_code, "0");
    EXPECT_EQ(r.result, envelope::kConnectionMessage);
    EXPECT_EQ(r.token, "");
}

}  // namespace
