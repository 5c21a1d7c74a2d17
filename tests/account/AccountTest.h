#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace accounttest {

using nlohmann::json;

// A scene by storyboard and identifier.
struct Scene {
    std::string storyboard;
    std::string identifier;
};

inline const Scene kSignIn{"SignInStoryboard", "signInViewController"};
inline const Scene kForgotPass{"SignInStoryboard", "forgotPassViewController"};
inline const Scene kForgotUser{"SignInStoryboard", "forgotUserViewController"};
inline const Scene kStep1{"RegisterStoryboard", "RegisterStep1ViewController"};
inline const Scene kStep2{"RegisterStoryboard", "registerStep2ViewController"};
inline const Scene kStep3{"RegisterStoryboard", "registerStep3ViewController"};
inline const Scene kSplashChoice{"SplashStoryboard", "splashBtn"};

// Names a case of a table after its `name`.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

// The cost list every case is answered with unless it scripts another.
json standardCostRows();

using support::accepted;
using support::bodies;
using support::HeldReplies;
using support::refused;

// Screens of sign-in and registration driven against the service double, on a manual clock
// so that toasts stay until a case lets time pass.
class AccountTest : public support::ServiceTest {
  protected:
    void SetUp() override;

    // The scene's screen as the window's root, loaded and shown, its loading requests answered.
    support::ScreenDriver open(const Scene& scene);

    std::shared_ptr<platform::ManualClock> clock;
};

}  // namespace accounttest
