#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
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

// {"ok":"true","result":[]} with the extra members.
support::Reply accepted(json extra = json::object());
// {"ok":"false","result":[...]}.
support::Reply refused(std::vector<std::string> result);
// The reply answered late enough that the busy state can be seen.
support::Reply late(support::Reply reply);
// The bodies the double received for that kind of request, in order.
std::vector<json> bodies(const std::string& reqType);

// Holds the double's answers to one kind of request until released, so that a case can act
// while such a request is known to be out: the reply cannot reach the screen before then.
// Released when it goes out of scope; a hold never lasts more than a few seconds, so a failed
// case cannot hang the double.
class HeldReplies {
  public:
    explicit HeldReplies(std::string reqType);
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
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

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
