#include "AccountTest.h"

#include <utility>

#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"

using support::Reply;
using support::service;

namespace accounttest {

json standardCostRows() {
    return json::array({{{"id", "c1"}, {"title", "100 USDT"}, {"cost", "100"}},
                        {{"id", "c2"}, {"title", "200 USDT"}, {"cost", "200"}},
                        {{"id", "c3"}, {"title", "500 USDT"}, {"cost", "500"}}});
}

void AccountTest::SetUp() {
    ServiceTest::SetUp();
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
    registerStoryboards();
    service().on("register_cost",
                 accepted({{"result_count", "3"}, {"result_table", standardCostRows()}}));
}

support::ScreenDriver AccountTest::open(const Scene& scene) {
    auto screen = support::ScreenDriver::show(
        platform::Storyboard::instantiate(scene.storyboard, scene.identifier));
    screen.settle();
    return screen;
}

Reply accepted(json extra) {
    json body = {{"ok", "true"}, {"result", json::array()}};
    body.update(extra);
    return Reply::json(body);
}

Reply refused(std::vector<std::string> result) {
    return Reply::json({{"ok", "false"}, {"result", std::move(result)}});
}

Reply late(Reply reply) {
    reply.delay = std::chrono::milliseconds(300);
    return reply;
}

HeldReplies::HeldReplies(std::string reqType) : reqType_(std::move(reqType)) {
    // The double calls this before it answers; the gate outlives this object, since the double
    // keeps its observers until the next case resets it.
    service().onRequest(
        [gate = gate_, reqType = reqType_](const support::ReceivedRequest& request) {
            if (request.reqType != reqType) return;
            std::unique_lock lock(gate->mutex);
            gate->opened.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        });
}

HeldReplies::~HeldReplies() {
    release();
}

bool HeldReplies::waitUntilHeld(std::size_t n) const {
    return service().waitFor(reqType_, n);
}

void HeldReplies::release() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
    }
    gate_->opened.notify_all();
}

std::vector<json> bodies(const std::string& reqType) {
    std::vector<json> all;
    for (const auto& request : service().requests(reqType))
        all.push_back(request.json.value_or(json()));
    return all;
}

}  // namespace accounttest
