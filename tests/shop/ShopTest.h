#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace shoptest {

using nlohmann::json;
using support::accepted;
using support::bodies;
using support::HeldReplies;
using support::HeldReply;
using support::refused;

inline const std::string kMember = "15";
inline const std::string kToken = "tok";

// Names a case of a table after its `name`.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

// One shop row as the service sends it.
json shopRow(const std::string& id, const std::string& title, double cost,
             const std::string& added = "0");
// A good shop list page: its rows, `result_count` their number, and the page total.
support::Reply shopPage(const json& rows, int pageCount, double maximum = 100,
                        double downloaded = 40);
// `count` rows whose ids start at `first`.
json shopRows(int first, int count);

// One support message as the service sends it.
json message(const std::string& date, const std::string& name, const std::string& text,
             const std::string& attachId = "", const std::string& seen = "1");
// A good conversation page.
support::Reply ticketPage(const json& rows, int pageCount);
json messages(int first, int count);

// The folder the double serves files from in these tests: a file id "attachment" with the
// extension "png" is a small PNG picture there, "notes" with "txt" a text.
std::filesystem::path fixtureFolder();
// One of those files, to pick.
std::string fixtureFile(const std::string& name);

// The shop and support screens against the double, signed in as member 15 with a token, on a
// manual clock so that toasts stay until a case lets time pass.
class ShopTest : public support::ServiceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The scene's screen as the window's root, shown and its first requests answered.
    support::ScreenDriver& open(const std::string& identifier);

    std::shared_ptr<platform::ManualClock> clock;
    std::optional<support::ScreenDriver> driver;
};

}  // namespace shoptest
