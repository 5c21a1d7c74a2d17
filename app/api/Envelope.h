#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/api/RowList.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UrlSession.h"

// The one exchange every operation shares: a JSON object posted to the service endpoint and
// a JSON object back, parsed by hand into a reply record that reaches the calling screen.

// The status fields every reply record starts with.
struct ReplyRecord {
    std::string ok = "false";
    std::string result;
    std::string result_code;
    // Not the service's: the token refresh-and-repeat cycles behind the request this answers,
    // for a screen that counts them (request() below).
    int refreshCycles = 0;
};

// The operation's keys of a reply object, each read by its declared type. A value of
// another type leaves the field as it was.
class ReplyFields {
  public:
    explicit ReplyFields(const platform::json::Value& object) : object_(object) {}

    // Each returns whether the key was taken.
    bool text(std::string_view key, std::string& field) const;
    bool wholeNumber(std::string_view key, std::string& field) const;
    bool decimalNumber(std::string_view key, std::string& field) const;
    // A text key shown through a date pattern; padEightDigits first appends "000000" to a
    // day-only date ("YYYYMMDD").
    bool date(std::string_view key, std::string& field, std::string_view pattern,
              bool padEightDigits = false) const;

    class RowFields;
    using RowRule = std::function<void(RowFields&)>;
    // Taken only when the value is an array of objects; each object becomes one row through
    // the rule. A row key missing or of another type is left out of its row.
    void table(std::string_view key, RowList& rows, const RowRule& rule) const;

  private:
    const platform::json::Value& object_;
};

// One row of a table being read: the same typed readers, writing into the row.
class ReplyFields::RowFields {
  public:
    RowFields(const platform::json::Value& object, Row& row) : fields_(object), row_(row) {}

    void text(std::string_view key);
    void wholeNumber(std::string_view key);
    void decimalNumber(std::string_view key);
    void date(std::string_view key, std::string_view pattern, bool padEightDigits = false);

  private:
    void put(std::string_view key, bool taken, std::string& value);

    ReplyFields fields_;
    Row& row_;
};

namespace envelope {

inline constexpr std::string_view kConnectionMessage =
    "Can't connect to server! please check your internet connection.";
inline constexpr std::string_view kNotJsonMessage = "unknown error! code: 1";
inline constexpr std::string_view kNotEncodableMessage = "unknown error! code: 2";

enum class HandOver { async, sync };

// The client's own failures.
void setConnectionFailure(ReplyRecord& record);
void setNotJson(ReplyRecord& record);
void setNotEncodable(ReplyRecord& record);
// Whether a result code is one of the three above rather than the service's.
bool isClientFailure(const std::string& code);

// What the service's session codes ask of the client: sign the member out and start over
// ("0201", "0103"), start the session over ("0104"), renew the token ("0003", "0004").
enum class SessionCode { none, signOut, startOver, renewToken };
SessionCode sessionCodeOf(const std::string& code);

// The checks every reply goes through, in order. Returns the reply object when there is one
// to read the operation's keys from; the status fields are filled either way.
std::optional<platform::json::Value> parseStatus(const platform::UrlResult& exchange,
                                                 ReplyRecord& record);

// Parses a whole reply into its record: the status checks, then the record's own keys.
template <class Received>
void parseReply(const platform::UrlResult& exchange, Received& record) {
    if (auto object = parseStatus(exchange, record)) record.read(ReplyFields(*object));
}

// A long text of a request (a picture attachment) that the screen keeps and the record shares
// rather than copies. Null stands for the empty text.
using SharedText = std::shared_ptr<const std::string>;

// A request body: the record's members in field order, and, when a record has one, its long
// text member, last. That one is written straight into the encoded body from the text it
// shares, so a large text is copied once, into the body, not through the record and a JSON
// value as well (whatever the size, the body costs little more than itself).
struct RequestBody {
    platform::json::Object members;
    std::string longTextKey;  // "" when the record has no long text member
    SharedText longText;

    RequestBody(platform::json::Object memberList) : members(std::move(memberList)) {}
    RequestBody(platform::json::Object memberList, std::string key, SharedText text)
        : members(std::move(memberList)), longTextKey(std::move(key)), longText(std::move(text)) {}
};

// The compact JSON text of the body, or nothing when a text in it is not valid UTF-8.
std::optional<std::string> encode(const RequestBody& body);

// The URL session every endpoint posts on.
platform::UrlSession& session();
void setSession(platform::UrlSession* session);  // nullptr restores the shared one

// Encodes the body and posts it to "server_url". Returns false, sending nothing, when the
// body cannot be encoded. Otherwise `parsed` runs on the session's queue with the record.
// Whether the request may be sent once more when its connection dies is the operation's
// (its "req_type"), by the one table in Envelope.cpp.
template <class Received>
bool post(const RequestBody& body, std::function<void(Received)> parsed);

// Posts and hands the reply to the screen: its deliver operation runs on the session's
// queue and moves to the main queue (handOver below). A body that cannot be encoded reaches
// the screen's handler through an asynchronous hop to the main queue. The screen is held
// until its handler has run.
// A screen whose request is the last to hold it is let go on the main queue, where its views
// live, not on the session's queue.
template <class T>
void releaseOnMain(std::shared_ptr<T> object) {
    if (object) platform::Queue::main().async([object = std::move(object)] {});
}

//
// `stamp`, when given, marks the record before it reaches the screen with what the screen
// must know of the request it answers (a page asked for, the values that were sent).
template <class Received, class Screen>
void request(const RequestBody& body, std::shared_ptr<Screen> screen,
             void (Screen::*deliver)(Received), void (Screen::*handle)(const Received&),
             std::type_identity_t<std::function<void(Received&)>> stamp = {}) {
    // A screen that follows its refused requests through token refreshes (the reply ladder)
    // gives each request it sends the cycles behind it, which its reply brings back.
    int refreshCycles = 0;
    if constexpr (requires { screen->requestSent(); }) refreshCycles = screen->requestSent();
    auto delivered = [screen, deliver, stamp, refreshCycles](Received reply) mutable {
        reply.refreshCycles = refreshCycles;
        if (stamp) stamp(reply);
        ((*screen).*deliver)(std::move(reply));
        releaseOnMain(std::move(screen));
    };
    if (!post<Received>(body, delivered)) {
        Received failed;
        setNotEncodable(failed);
        failed.refreshCycles = refreshCycles;
        if (stamp) stamp(failed);
        platform::Queue::main().async(
            [screen, handle, failed = std::move(failed)] { ((*screen).*handle)(failed); });
    }
}

// The deliver operations' move to the main queue: asynchronous (the session's queue goes
// on) or synchronous (the session's queue waits until the handler has returned).
template <class Received, class Screen>
void handOver(HandOver mode, std::shared_ptr<Screen> screen,
              void (Screen::*handle)(const Received&), Received reply) {
    auto run = [screen = std::move(screen), handle, reply = std::move(reply)]() mutable {
        ((*screen).*handle)(reply);
        screen.reset();  // on the main queue
    };
    if (mode == HandOver::async)
        platform::Queue::main().async(std::move(run));
    else
        platform::Queue::main().sync(std::move(run));
}

// ---------------------------------------------------------------------------

namespace detail {
bool postEncoded(const RequestBody& body,
                 std::function<void(const platform::UrlResult&)> completion);
}

template <class Received>
bool post(const RequestBody& body, std::function<void(Received)> parsed) {
    return detail::postEncoded(body,
                               [parsed = std::move(parsed)](const platform::UrlResult& exchange) {
                                   Received record;
                                   parseReply(exchange, record);
                                   parsed(std::move(record));
                               });
}

}  // namespace envelope
