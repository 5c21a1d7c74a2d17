#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/profile/MainProfileViewController.h"
#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace profiletest {

using nlohmann::json;

// Names a case of a table after its `name`.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

// A binary-plan member with every field, two options per plan list, a user in each user list
// and three history entries.
json binaryMember();

// The edit page's widgets, as the display addresses them.
std::string onEditPage(const std::string& identifier);

// The profile tab driven against the double on a manual clock; a member "1001" named "Ann" is
// signed in and "profile" answers binaryMember() unless a case scripts otherwise.
class ProfileTest : public support::ServiceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The profile screen shown on its own, its first profile reply handled.
    support::ScreenDriver& openProfile();
    // The same, then the edit page.
    support::ScreenDriver& openEditPage();
    std::shared_ptr<MainProfileViewController> profileScreen() const;
    std::shared_ptr<ProfileCollectionViewCell> page(int item) const;

    std::shared_ptr<platform::ManualClock> clock;
    std::optional<support::ScreenDriver> driver;
};

}  // namespace profiletest
