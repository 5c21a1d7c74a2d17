/*
 * Sends requests to a scripted HTTP double and checks the records that come back, covering
 * transport failures, reply parsing, threading and body encoding. A typical case scripts a reply
 * through service(), starts a request and runs the main loop until its receiver has a record. A
 * reply goes to the receiver's deliver method on the session's queue, and handOver passes it on to
 * the handler on the main thread. The stored token and the session used by envelope are shared
 * state, so a case sets them before it sends. The last tests encode bodies without any request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/api/DashboardApi.h"
#include "app/api/Envelope.h"
#include "app/api/PanelStatusApi.h"
#include "app/api/RegisterStep2Api.h"
#include "app/api/SignInApi.h"
#include "app/api/StoreListApi.h"
#include "app/api/TicketSendApi.h"
#include "app/api/TokenApi.h"
#include "app/api/UsernameApi.h"
#include "app/api/WithdrawalRequesApi.h"
#include "app/shell/StoredSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "tests/support/ServiceTest.h"

using namespace std::chrono_literals;
using nlohmann::json;
using support::Reply;
using support::service;

namespace {

// Wakes a thread waiting for another thread's progress; the waiter reads atomics.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;

    // The caller changes its atomics first and then calls this. Without the brief lock, a change
    // made after a waiter's check but before its sleep would be announced to nobody, and the
    // waiter could sleep out its full time.
    void notify() {
        { std::lock_guard lock(mutex); }  // a waiter between its check and its wait sees it
        changed.notify_all();
    }
    // The result is the last value of done, so false means that ten seconds passed without it
    // becoming true. The condition runs under the mutex, but what it reads is changed outside it
    // and must therefore be atomic.
    bool waitUntil(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, done);
    }
};

// A screen stand-in that receives panel-status replies the way the splash screen does.
class PanelReceiver : public std::enable_shared_from_this<PanelReceiver> {
  public:
    explicit PanelReceiver(envelope::HandOver mode) : mode_(mode) {}

    // Runs on the session's queue. The order of the two marks matters: delivered goes up before
    // the hand-over and handedOver is set after it, so a handler that sees handedOver still false
    // knows that its own delivery has not returned.
    void deliverPanelStatusReply(PanelStatusReceived reply) {
        ++delivered;
        notifyProgress();
        envelope::handOver(mode_, shared_from_this(), &PanelReceiver::handlePanelStatusReply,
                           std::move(reply));
        handedOver = true;
        notifyProgress();
    }
    // Once one call has come on another thread, onMain stays false. The reply is stored before
    // whileHandling runs, so the hook already finds it in replies. The vector has no lock because
    // the cases read it on the main thread too.
    void handlePanelStatusReply(const PanelStatusReceived& reply) {
        onMain = onMain && platform::MainLoop::shared().isMainThread();
        replies.push_back(reply);
        if (whileHandling) whileHandling();
    }

    std::atomic<int> delivered{0};
    std::atomic<bool> handedOver{false};  // the hand-over has returned to the session's queue
    std::vector<PanelStatusReceived> replies;
    bool onMain = true;
    std::function<void()> whileHandling;
    std::shared_ptr<Progress> progress;  // told of each delivery and hand-over, when set

  private:
    void notifyProgress() {
        if (progress) progress->notify();
    }

    envelope::HandOver mode_;
};

class EnvelopeTest : public support::ServiceTest {
  protected:
    // Sends one panel_status request and returns its record. Without a reply argument, whatever
    // the double was told earlier stays in force. The limit bounds the wait of the case, not the
    // request itself.
    PanelStatusReceived ask(std::optional<Reply> reply = std::nullopt,
                            std::chrono::milliseconds limit = support::kGuardLimit) {
        if (reply) service().on("panel_status", *reply);
        auto receiver = std::make_shared<PanelReceiver>(envelope::HandOver::async);
        PanelStatusApi().request(PanelStatusSend(), receiver);
        EXPECT_TRUE(runUntil([&] { return !receiver->replies.empty(); }, limit));
        // Gives a second, unwanted reply the time to arrive, so that the count below can catch it.
        settle();
        EXPECT_EQ(receiver->replies.size(), 1u);
        EXPECT_TRUE(receiver->onMain);
        // The checks above do not stop the case, so an empty record is returned when nothing came;
        // front() on an empty vector would be undefined.
        return receiver->replies.empty() ? PanelStatusReceived{} : receiver->replies.front();
    }
};

// The shape shared by failed replies: ok is the text "false", and the code tells the causes apart.
// Here "0" stands with the connection message, "1" with the not-JSON message and "2" with the
// not-encodable one.
void expectCode(const ReplyRecord& r, const char* code, std::string_view message) {
    EXPECT_EQ(r.ok, "false");
    EXPECT_EQ(r.result_code, code);
    EXPECT_EQ(r.result, message);
}

TEST_F(EnvelopeTest, PostsTheRecordAsCompactJsonWithOneHeader) {
    StoredSettings::write("tok-123", StoredSettings::token);
    ask(Reply::json({{"ok", "true"}, {"result", json::array()}}));

    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/index.php");
    // Compared as text, so a space or a change in the order of the members fails the case.
    EXPECT_EQ(r.body, R"({"req_type":"panel_status","token":"tok-123"})");
    ASSERT_EQ(r.headers.count("content-type"), 1u);
    EXPECT_EQ(r.headers.find("content-type")->second, "application/json");
    for (const char* absent : {"accept", "expect", "user-agent", "authorization", "cookie"})
        EXPECT_EQ(r.headers.count(absent), 0u) << absent;
}

TEST_F(EnvelopeTest, NoStoredTokenSendsTheEmptyText) {
    ask(Reply::json({{"ok", "true"}}));
    auto requests = service().requests("panel_status");
    ASSERT_EQ(requests.size(), 1u);
    // Compared as parsed JSON, so the order of members does not count here. The token member must
    // be present even when it is empty.
    EXPECT_EQ(requests[0].json, (json{{"req_type", "panel_status"}, {"token", ""}}));
}

TEST_F(EnvelopeTest, ReadsAGoodReply) {
    auto r = ask(Reply::json(
        {{"ok", "true"}, {"timer", 30}, {"message", "back soon"}, {"result", {"done"}}}));
    EXPECT_EQ(r.ok, "true");
    EXPECT_EQ(r.timer, "30");
    EXPECT_EQ(r.message, "back soon");
    // The braces around "done" make a JSON array of one text, and each message line gets a
    // newline. No element consists of digits, so result_code stays empty.
    EXPECT_EQ(r.result, "done\n");
    EXPECT_EQ(r.result_code, "");
}

TEST_F(EnvelopeTest, StatusOtherThan200IsNoUsableAnswer) {
    for (int status : {201, 204, 404, 500}) {
        SCOPED_TRACE(status);
        // The body says ok "true" on purpose: the status alone has to turn the answer into a
        // failure, even for 201 and 204.
        expectCode(ask(Reply::json({{"ok", "true"}}, status)), "0", envelope::kConnectionMessage);
    }
}

TEST_F(EnvelopeTest, DroppedConnectionIsNoUsableAnswer) {
    expectCode(ask(Reply::dropped()), "0", envelope::kConnectionMessage);
}

// Any operation's reply, for a screen stand-in that only looks at the status fields.
struct AnyReceived : ReplyRecord {
    // The fields of the particular operation are skipped, which lets one record type take the
    // answer to every request in the table below.
    void read(const ReplyFields&) {}
};

class AnyReceiver : public std::enable_shared_from_this<AnyReceiver> {
  public:
    void deliver(AnyReceived reply) {
        envelope::handOver(envelope::HandOver::sync, shared_from_this(), &AnyReceiver::handle,
                           std::move(reply));
    }
    void handle(const AnyReceived& reply) { replies.push_back(reply); }

    std::vector<AnyReceived> replies;
};

// The body is a function, so the request is built inside the running case and not while the table
// of parameters is being set up. sentAgain is true for reads and false for actions.
struct LostCase {
    std::string reqType;
    std::function<envelope::RequestBody()> body;
    bool sentAgain;
};

void PrintTo(const LostCase& c, std::ostream* out) {
    *out << c.reqType;
}

class LostConnectionTest : public EnvelopeTest, public ::testing::WithParamInterface<LostCase> {};

// The kept-alive connection a request goes out on dies before any byte of the answer: a read
// goes once more on a new connection and its answer reaches the screen; an action reaches the
// service once and ends as no answer.
TEST_P(LostConnectionTest, OnlyAReadIsSentAgain) {
    const auto& c = GetParam();
    ask(Reply::json({{"ok", "true"}}));  // leaves a kept-alive connection
    // The drop is used up by the first attempt, and the standing reply answers any further one. An
    // action that was wrongly repeated would therefore show up twice over: a count of 2 and an ok
    // of "true".
    service().then(c.reqType, Reply::dropped());
    service().on(c.reqType, Reply::json({{"ok", "true"}}));
    auto receiver = std::make_shared<AnyReceiver>();
    envelope::request<AnyReceived>(c.body(), receiver, &AnyReceiver::deliver, &AnyReceiver::handle);
    ASSERT_TRUE(runUntil([&] { return !receiver->replies.empty(); }));
    settle();
    ASSERT_EQ(receiver->replies.size(), 1u);
    if (c.sentAgain) {
        // The count is per req_type, so the panel_status request that opened the connection is not
        // part of it.
        EXPECT_EQ(service().count(c.reqType), 2u);
        EXPECT_EQ(receiver->replies.front().ok, "true");
    } else {
        EXPECT_EQ(service().count(c.reqType), 1u);
        expectCode(receiver->replies.front(), "0", envelope::kConnectionMessage);
    }
}

// The req_type also serves as the name of the case, so it has to be unique in this table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, LostConnectionTest,
    ::testing::Values(
        LostCase{"login", [] { return envelope::RequestBody(TokenModelSend().toJson()); }, true},
        LostCase{"dashboard", [] { return envelope::RequestBody(DashboardSend().toJson()); }, true},
        LostCase{"store_list",
                 [] { return envelope::RequestBody(StoreListSend("15", "2", "10", "0").toJson()); },
                 true},
        LostCase{"user_name",
                 [] { return envelope::RequestBody(UsernameSend("15", "8").toJson()); }, true},
        LostCase{"register_step_2",
                 [] {
                     return envelope::RequestBody(
                         RegisterStep2Send("ann@example.com", "7").toJson());
                 },
                 false},
        LostCase{"signin",
                 [] { return envelope::RequestBody(SignInSend("ann", "secret").toJson()); }, false},
        LostCase{
            "withdrawal_request",
            [] { return envelope::RequestBody(WithdrawalRequesSend("15", "10", "0").toJson()); },
            false},
        LostCase{"ticket_send", [] { return TicketSendSend("15", "hello", nullptr).toJson(); },
                 false}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return info.param.reqType; });

// A session with its own idle limit for one case (1.5 s unless given), measured on `clock`
// when one is given.
class BriskSession {
  public:
    // Makes its own session the one envelope uses for as long as this object lives. It has to be
    // created before the request that should feel its limit.
    explicit BriskSession(std::chrono::milliseconds idleLimit = 1500ms,
                          std::shared_ptr<const platform::Clock> clock = nullptr)
        : session_(config(idleLimit, std::move(clock))) {
        envelope::setSession(&session_);
    }
    // The body of a destructor runs before the members are destroyed, so envelope lets go of the
    // pointer while session_ still exists.
    ~BriskSession() { envelope::setSession(nullptr); }
    // envelope holds the address of session_, and a copy's destructor would unset the session
    // while the first object was still in use.
    BriskSession(const BriskSession&) = delete;
    BriskSession& operator=(const BriskSession&) = delete;

  private:
    // Static because it runs in the initializer list, before session_ has been built.
    static platform::UrlSession::Config config(std::chrono::milliseconds idleLimit,
                                               std::shared_ptr<const platform::Clock> clock) {
        platform::UrlSession::Config c;
        c.idleLimit = idleLimit;
        c.clock = std::move(clock);
        return c;
    }
    platform::UrlSession session_;
};

// 5-byte pieces. The limit runs on a clock the case moves by two thirds of it before each
// piece after the first, once the client has read the piece before: the reply lasts many
// limits while no pause reaches one, however busy the machine.
TEST_F(EnvelopeTest, SlowReplyThatKeepsComingIsReadPastTheIdleLimit) {
    auto clock = std::make_shared<platform::ManualClock>();
    const auto limit = 10s;  // also the limit of connecting, which runs on the system's clock
    BriskSession brisk(limit, clock);
    const auto started = clock->now();
    auto r = ask(Reply::json({{"ok", "true"}, {"timer", 30}, {"message", "back soon"}})
                     .inPieces(5,
                               [clock, step = limit * 2 / 3](int connection) {
                                   // If the clock moved before the client had read the last piece,
                                   // two steps could fall into one pause, and 12 s is over the
                                   // limit of 10 s.
                                   EXPECT_TRUE(support::readByTheClient(connection, 30s))
                                       << "the client did not read the piece before";
                                   clock->set(clock->now() + step);
                               }),
                 30s);  // guards against a hang only
    EXPECT_EQ(r.ok, "true");
    EXPECT_EQ(r.timer, "30");
    EXPECT_EQ(r.message, "back soon");
    EXPECT_GT(clock->now() - started, 3 * limit);
}

TEST_F(EnvelopeTest, ReplyThatStallsForTheIdleLimitIsNoUsableAnswer) {
    // The idle limit is 1.5 s, the wait of the case 10 s and the pause of the double 30 s. The
    // failure record must thus come from the idle limit, since the double would speak too late.
    // The first request stalls before any answer, the second after five bytes of the body.
    BriskSession brisk;
    Reply silent = Reply::json({{"ok", "true"}});
    silent.delay = 30s;  // cut short when the double stops
    expectCode(ask(silent, 10s), "0", envelope::kConnectionMessage);
    expectCode(ask(Reply::json({{"ok", "true"}, {"timer", 30}}).inPieces(5, 30s), 10s), "0",
               envelope::kConnectionMessage);
}

TEST_F(EnvelopeTest, NothingListeningIsNoUsableAnswer) {
    support::stopService();
    auto receiver = std::make_shared<PanelReceiver>(envelope::HandOver::async);
    PanelStatusApi().request(PanelStatusSend(), receiver);
    bool arrived = runUntil([&] { return !receiver->replies.empty(); }, 10s);
    // Restarted before the assertion, because a failing ASSERT leaves the case at once and later
    // cases would find no service.
    support::restartService();
    ASSERT_TRUE(arrived);
    expectCode(receiver->replies.front(), "0", envelope::kConnectionMessage);
}

TEST_F(EnvelopeTest, BodiesThatAreNotAnObject) {
    struct Case {
        const char* body;
        const char* code;
        std::string_view message;
    };
    // Texts, numbers, true, null and broken or missing JSON all give code "1". The array in the
    // last row is different: it parses, but has no fields to read, so ok is "false" while code and
    // message stay empty.
    for (const auto& c :
         {Case{"", "1", envelope::kNotJsonMessage},
          Case{"<html>oops</html>", "1", envelope::kNotJsonMessage},
          Case{"\"true\"", "1", envelope::kNotJsonMessage},
          Case{"42", "1", envelope::kNotJsonMessage}, Case{"true", "1", envelope::kNotJsonMessage},
          Case{"null", "1", envelope::kNotJsonMessage},
          Case{"{\"ok\":\"true\"", "1", envelope::kNotJsonMessage},
          Case{"[{\"ok\":\"true\"}]", "", ""}}) {
        SCOPED_TRACE(c.body);
        auto r = ask(Reply::raw(c.body));
        expectCode(r, c.code, c.message);
        EXPECT_EQ(r.timer, "");
    }
}

// A JSON true is not a text and reads as "false". A text is passed on as it came, with no change
// of case, so "TRUE" does not become "true".
TEST_F(EnvelopeTest, OkIsTakenOnlyAsAString) {
    EXPECT_EQ(ask(Reply::json({{"ok", true}})).ok, "false");
    EXPECT_EQ(ask(Reply::json({{"ok", "TRUE"}})).ok, "TRUE");
}

// An element made of digits is a code and the last one wins; other texts become message lines. In
// "12", "M", "34" the 12 is replaced by 34 and the message is "M\n". A run of 65 digits or a
// leading space makes an element a message line. One element that is not a text empties both
// message and code.
TEST_F(EnvelopeTest, ResultSplitsIntoMessageLinesAndTheLastCode) {
    struct Case {
        // Braces around texts build a JSON array, while the bare "0003" further down is a plain
        // text and so not a list to split.
        json result;
        std::string message;
        std::string code;
    };
    const std::string longDigits(65, '1');
    for (const auto& c : {
             Case{{"0003"}, "", "0003"},
             Case{{"Session expired", "0003"}, "Session expired\n", "0003"},
             Case{{"12", "M", "34"}, "M\n", "34"},
             Case{{"M", "N"}, "M\nN\n", ""},
             Case{{""}, "\n", ""},
             Case{{longDigits, " 12"}, longDigits + "\n 12\n", ""},
             Case{{"M", 3}, "", ""},
             Case{"0003", "", ""},
             Case{json::object(), "", ""},
         }) {
        SCOPED_TRACE(c.result.dump());
        // The reply also has a result_code member of its own, "9". No row expects it, which shows
        // that the code is taken from result alone.
        auto r = ask(Reply::json({{"ok", "false"}, {"result", c.result}, {"result_code", "9"}}));
        EXPECT_EQ(r.result, c.message);
        EXPECT_EQ(r.result_code, c.code);
    }
}

// Zero and negative numbers count as values. A fraction, a number in quotes, a boolean and null
// all read as the empty text.
TEST_F(EnvelopeTest, WholeNumberKeyTakesOnlyIntegralNumbers) {
    struct Case {
        json timer;
        std::string expected;
    };
    for (const auto& c : {Case{30, "30"}, Case{-1, "-1"}, Case{0, "0"}, Case{30.5, ""},
                          Case{"30", ""}, Case{true, ""}, Case{nullptr, ""}}) {
        SCOPED_TRACE(c.timer.dump());
        EXPECT_EQ(ask(Reply::json({{"ok", "true"}, {"timer", c.timer}})).timer, c.expected);
    }
}

TEST_F(EnvelopeTest, InvalidUtf8InTheStoredTokenIsCodeTwoAndSendsNothing) {
    StoredSettings::write("bad\xff", StoredSettings::token);
    auto receiver = std::make_shared<PanelReceiver>(envelope::HandOver::async);
    PanelStatusApi().request(PanelStatusSend(), receiver);
    // Handed over through the main queue, after request has returned.
    EXPECT_TRUE(receiver->replies.empty());
    ASSERT_TRUE(runUntil([&] { return !receiver->replies.empty(); }));
    expectCode(receiver->replies.front(), "2", envelope::kNotEncodableMessage);
    // The record goes straight to the handler on the main thread. The deliver method is skipped,
    // since no answer ever passed through the session's queue.
    EXPECT_EQ(receiver->delivered, 0);
    settle();
    EXPECT_EQ(service().requests().size(), 0u);
}

// The synchronous hand-over holds the session's queue until the handler returns, so a second
// reply cannot be delivered meanwhile; the asynchronous one lets it through. The first handler
// to run looks at both receivers: with the synchronous hand-over its own delivery has not
// returned and the other has not started, by construction; with the asynchronous one it
// waits (bounded) for both to happen.
void checkHandOver(envelope::HandOver mode) {
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    auto progress = std::make_shared<Progress>();
    auto a = std::make_shared<PanelReceiver>(mode);
    auto b = std::make_shared<PanelReceiver>(mode);
    a->progress = progress;
    b->progress = progress;
    struct Seen {
        bool ownHandedOver;
        int otherDelivered;
    };
    std::optional<Seen> seen;  // main thread only
    // Both handlers run on the main thread, so seen needs no lock. The second one finds it filled
    // and leaves the first look as it is.
    auto watch = [&](PanelReceiver& self, PanelReceiver& other) {
        if (seen) return;
        // With the synchronous hand-over this wait would just run out, because neither event can
        // happen until the handler returns. If it runs out in asynchronous mode, the values are
        // recorded anyway and the checks below report them.
        if (mode == envelope::HandOver::async)
            progress->waitUntil([&] { return self.handedOver && other.delivered > 0; });
        seen = Seen{self.handedOver, other.delivered};
    };
    a->whileHandling = [&] { watch(*a, *b); };
    b->whileHandling = [&] { watch(*b, *a); };
    PanelStatusApi().request(PanelStatusSend(), a);
    PanelStatusApi().request(PanelStatusSend(), b);
    const bool bothHandled = platform::MainLoop::shared().runUntil(
        [&] { return !a->replies.empty() && !b->replies.empty(); }, 10s);
    // Nothing that runs later may reach this frame.
    a->whileHandling = nullptr;
    // The hooks refer to local variables and the receivers can outlive this call, so both are
    // cleared before an assertion can return early.
    b->whileHandling = nullptr;
    ASSERT_TRUE(bothHandled);
    ASSERT_TRUE(seen.has_value());
    if (mode == envelope::HandOver::sync) {
        EXPECT_FALSE(seen->ownHandedOver) << "the session's queue went on during the handler";
        EXPECT_EQ(seen->otherDelivered, 0);
    } else {
        EXPECT_TRUE(seen->ownHandedOver) << "the session's queue waited for the handler";
        EXPECT_EQ(seen->otherDelivered, 1);
    }
    EXPECT_TRUE(a->onMain && b->onMain);
    // With the synchronous hand-over, handedOver is set after the handler returns, so it can still
    // be false when both replies are in.
    EXPECT_TRUE(
        platform::MainLoop::shared().runUntil([&] { return a->handedOver && b->handedOver; }, 10s));
}

TEST_F(EnvelopeTest, SynchronousHandOverHoldsTheSessionQueue) {
    checkHandOver(envelope::HandOver::sync);
}

TEST_F(EnvelopeTest, AsynchronousHandOverLetsTheSessionQueueGoOn) {
    checkHandOver(envelope::HandOver::async);
}

TEST_F(EnvelopeTest, TheRequestHoldsItsScreenUntilTheHandlerHasRun) {
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    auto handled = std::make_shared<bool>(false);
    std::weak_ptr<PanelReceiver> watch;
    {
        auto receiver = std::make_shared<PanelReceiver>(envelope::HandOver::async);
        // The hook captures a separate flag and not the receiver. A receiver held by its own hook
        // would keep itself alive, and the last check could not pass.
        receiver->whileHandling = [handled] { *handled = true; };
        watch = receiver;
        PanelStatusApi().request(PanelStatusSend(), receiver);
    }
    EXPECT_FALSE(watch.expired());  // nobody but the request holds it now
    ASSERT_TRUE(runUntil([&] { return *handled; }));
    // The handler may still be on its way out when the flag turns true; settling lets the request
    // drop its last hold on the receiver.
    settle();
    EXPECT_TRUE(watch.expired());
}

}  // namespace

namespace {

// A reply record that learns which request it answers.
struct StampedReceived : PanelStatusReceived {
    // Zero means unstamped; the requests below use stamps other than zero.
    int sentAs = 0;
};

class StampedReceiver : public std::enable_shared_from_this<StampedReceiver> {
  public:
    void deliver(StampedReceived reply) {
        envelope::handOver(envelope::HandOver::sync, shared_from_this(), &StampedReceiver::handle,
                           std::move(reply));
    }
    void handle(const StampedReceived& reply) { replies.push_back(reply); }

    std::vector<StampedReceived> replies;
};

TEST_F(EnvelopeTest, EachReplyCarriesTheStampOfItsOwnRequest) {
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    auto receiver = std::make_shared<StampedReceiver>();
    // The lambda copies sent, so each request keeps its own number after the loop has moved on.
    for (int sent : {1, 2, 3})
        envelope::request<StampedReceived>(PanelStatusSend().toJson(), receiver,
                                           &StampedReceiver::deliver, &StampedReceiver::handle,
                                           [sent](StampedReceived& r) { r.sentAs = sent; });
    ASSERT_TRUE(runUntil([&] { return receiver->replies.size() == 3; }));
    std::vector<int> stamps;
    for (const auto& reply : receiver->replies) {
        EXPECT_EQ(reply.ok, "true");
        stamps.push_back(reply.sentAs);
    }
    // The three answers may come in any order. Sorting leaves the real question: each stamp occurs
    // exactly once.
    std::sort(stamps.begin(), stamps.end());
    EXPECT_EQ(stamps, (std::vector<int>{1, 2, 3}));
}

TEST_F(EnvelopeTest, AStampAlsoMarksTheRecordOfABodyThatCannotBeEncoded) {
    StoredSettings::write("bad\xff", StoredSettings::token);
    auto receiver = std::make_shared<StampedReceiver>();
    // Here the record is made without any answer from the service, and the stamp must be applied
    // to it all the same.
    envelope::request<StampedReceived>(PanelStatusSend().toJson(), receiver,
                                       &StampedReceiver::deliver, &StampedReceiver::handle,
                                       [](StampedReceived& r) { r.sentAs = 7; });
    ASSERT_TRUE(runUntil([&] { return !receiver->replies.empty(); }));
    expectCode(receiver->replies.front(), "2", envelope::kNotEncodableMessage);
    EXPECT_EQ(receiver->replies.front().sentAs, 7);
}

}  // namespace

// A long text member is written straight into the body, exactly as the JSON encoder writes
// the same member; a text that is not UTF-8 makes the body one that cannot be encoded.
TEST(RequestBodyTest, ALongTextIsEncodedAsTheEncoderWritesIt) {
    struct Case {
        std::string text;
        bool encodable;
    };
    // The length is given because the text contains a zero byte; without it the string would end
    // after the "a".
    const std::string controls = std::string("a\0b\x01\x1f\x7f", 6);
    // The rows stand on both sides of the UTF-8 limits: f4 8f bf bf is U+10FFFF, the highest code
    // point, and f4 90 80 80 would be one past it. The others cover a sequence cut short, a slash
    // written in two bytes, the surrogate U+D800 and a continuation byte with no lead.
    for (const auto& c : {Case{"", true}, Case{"iVBO\r\nRw==", true},
                          Case{"\"quoted\" back\\slash\ttab\b\f", true}, Case{controls, true},
                          Case{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
                          Case{"bad\xff", false}, Case{"cut \xe2\x82", false},
                          Case{"overlong \xc0\xaf", false}, Case{"surrogate \xed\xa0\x80", false},
                          Case{"past \xf4\x90\x80\x80", false}, Case{"lone \x80", false}}) {
        // Dumping a text that is not valid UTF-8 would throw, so those rows are traced as an empty
        // text.
        SCOPED_TRACE(json(c.encodable ? c.text : "").dump());
        platform::json::Object members{{"req_type", "ticket_send"}, {"id", "15"}};
        auto encoded = envelope::encode(
            envelope::RequestBody(members, "attach", std::make_shared<const std::string>(c.text)));
        if (!c.encodable) {
            EXPECT_FALSE(encoded);
            continue;
        }
        platform::json::Object whole = members;
        // Added last, because the encoded body has the long text after the other members and the
        // two are compared character by character.
        whole["attach"] = c.text;
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, platform::json::encode(whole));
    }
}

// The three forms check where commas go: a member before the long text, no member before it, and
// no long text at all. A null pointer still writes the member, with an empty text.
TEST(RequestBodyTest, AMissingLongTextIsTheEmptyTextAndMembersMayBeNone) {
    EXPECT_EQ(envelope::encode(
                  envelope::RequestBody(platform::json::Object{{"id", "15"}}, "attach", nullptr)),
              R"({"id":"15","attach":""})");
    EXPECT_EQ(envelope::encode(envelope::RequestBody(platform::json::Object::object(), "attach",
                                                     std::make_shared<const std::string>("x"))),
              R"({"attach":"x"})");
    EXPECT_EQ(envelope::encode(envelope::RequestBody(platform::json::Object{{"id", "15"}})),
              R"({"id":"15"})");
}
