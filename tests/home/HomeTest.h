#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace hometest {

// A popup's rows as title and detail.
using Pairs = std::vector<std::pair<std::string, std::string>>;

using nlohmann::json;
using support::accepted;
using support::bodies;
using support::HeldReplies;
using support::HeldReply;
using support::refused;

// Names a case of a table after its `name`.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

// The home screens and operations against the double, on a manual clock so that toasts stay
// until a case lets time pass.
class HomeTest : public support::ServiceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The main tab bar as the window's root, its first tab's requests answered.
    support::ScreenDriver& showTabs();
    support::ScreenDriver& screen() { return *driver; }

    // The popup's heading and its six title/detail pairs as shown ("" for a hidden label).
    std::string popupHeading();
    Pairs popupPairs();
    // The card indicator's image on a card button ("circle" or "nil").
    std::string cardMark(const std::string& button);

    std::shared_ptr<platform::ManualClock> clock;
    std::optional<support::ScreenDriver> driver;
};

}  // namespace hometest
