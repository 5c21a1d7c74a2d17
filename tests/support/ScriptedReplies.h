#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ServiceDouble.h"

// Replies the cases script on the service double, and what it received.
namespace support {

// {"ok":"true","result":[]} with the extra members.
Reply accepted(nlohmann::json extra = nlohmann::json::object());
// {"ok":"false","result":[...]}.
Reply refused(std::vector<std::string> result);
// The bodies the double received for that kind of request, in order.
std::vector<nlohmann::json> bodies(const std::string& reqType);
// How many of them carried each token. Requests sent side by side may reach the double in
// either order, so a case about the token each was sent with counts them rather than reading
// the last.
std::map<std::string, int> tokensSent(const std::string& reqType);

// Holds the double's answers to one kind of request until released, so that a case can act
// while such a request is known to be out: the reply cannot reach the screen before then.
// Released when it goes out of scope; a hold never lasts more than two minutes (longer than
// any case waits meanwhile, so that a loaded machine never sees it end early), so a case that
// never lets go cannot hang the double.
class HeldReplies {
  public:
    // At the test binary's double (service()), or at a case's own.
    explicit HeldReplies(std::string reqType);
    HeldReplies(std::string reqType, ServiceDouble& held);
    ~HeldReplies();
    HeldReplies(const HeldReplies&) = delete;
    HeldReplies& operator=(const HeldReplies&) = delete;

    // Waits (real time) until n such requests have reached the double.
    bool waitUntilHeld(std::size_t n = 1) const;
    void release();

  private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::string reqType_;
    ServiceDouble& service_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// One scripted reply that the double holds, once it has chosen it for a request, until the
// case lets it go, while every other request is answered as usual: the case knows which
// request is out and that its answer cannot reach the screen before then. Released when it
// goes out of scope; a hold never lasts more than two minutes, as above.
class HeldReply {
  public:
    explicit HeldReply(Reply reply);
    ~HeldReply();
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    // The reply to script (`then` or `on`); every request it answers is held.
    const Reply& reply() const { return reply_; }
    // Whether the double has chosen it for a request (the choice wakes the main loop, for a
    // case that runs it until then); waits (real time) until it has.
    bool isChosen() const;
    bool waitUntilChosen() const;
    void release();

  private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool chosen = false;
        bool open = false;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    Reply reply_;
};

}  // namespace support
