#include "tests/support/ScriptedReplies.h"

#include <chrono>
#include <utility>

#include "platform/dispatch/MainLoop.h"
#include "tests/support/ServiceTest.h"

namespace support {

using nlohmann::json;

namespace {

// A held answer goes out by itself after this, so that a case that never lets it go still
// ends; longer than any case waits for a frame or a result, so that it never goes out while
// the case still holds it.
constexpr auto kHoldGuard = std::chrono::seconds(120);
// How long a case waits for the request it holds the answer to: only a guard against a hang.
constexpr auto kArrivalGuard = std::chrono::seconds(60);

}  // namespace

Reply accepted(json extra) {
    json body = {{"ok", "true"}, {"result", json::array()}};
    body.update(extra);
    return Reply::json(body);
}

Reply refused(std::vector<std::string> result) {
    return Reply::json({{"ok", "false"}, {"result", std::move(result)}});
}

std::vector<json> bodies(const std::string& reqType) {
    std::vector<json> all;
    for (const auto& request : service().requests(reqType))
        all.push_back(request.json.value_or(json()));
    return all;
}

std::map<std::string, int> tokensSent(const std::string& reqType) {
    std::map<std::string, int> counts;
    for (const auto& body : bodies(reqType)) {
        const bool carried =
            body.is_object() && body.contains("token") && body["token"].is_string();
        ++counts[carried ? body["token"].get<std::string>() : "none"];
    }
    return counts;
}

HeldReplies::HeldReplies(std::string reqType) : HeldReplies(std::move(reqType), service()) {}

HeldReplies::HeldReplies(std::string reqType, ServiceDouble& held)
    : reqType_(std::move(reqType)), service_(held) {
    // The double calls this before it answers; the gate outlives this object, since the double
    // keeps its observers until the next case resets it.
    service_.onRequest([gate = gate_, reqType = reqType_](const ReceivedRequest& request) {
        if (request.reqType != reqType) return;
        std::unique_lock lock(gate->mutex);
        gate->opened.wait_for(lock, kHoldGuard, [&] { return gate->open; });
    });
}

HeldReplies::~HeldReplies() {
    release();
}

bool HeldReplies::waitUntilHeld(std::size_t n) const {
    return service_.waitFor(reqType_, n, kArrivalGuard);
}

void HeldReplies::release() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
    }
    gate_->opened.notify_all();
}

HeldReply::HeldReply(Reply reply) : reply_(std::move(reply)) {
    // The double keeps copies of the reply until the next case resets it: they share the gate.
    reply_.beforeAnswer = [gate = gate_] {
        {
            std::lock_guard lock(gate->mutex);
            gate->chosen = true;
        }
        gate->changed.notify_all();
        // A case running the main loop until the reply is chosen looks again now.
        platform::MainLoop::shared().wake();
        std::unique_lock lock(gate->mutex);
        gate->changed.wait_for(lock, kHoldGuard, [&] { return gate->open; });
    };
}

HeldReply::~HeldReply() {
    release();
}

bool HeldReply::isChosen() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->chosen;
}

bool HeldReply::waitUntilChosen() const {
    std::unique_lock lock(gate_->mutex);
    return gate_->changed.wait_for(lock, kArrivalGuard, [&] { return gate_->chosen; });
}

void HeldReply::release() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
    }
    gate_->changed.notify_all();
}

}  // namespace support
