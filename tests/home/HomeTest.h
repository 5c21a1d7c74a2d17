#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Clock.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace hometest {

using nlohmann::json;
using support::accepted;
using support::bodies;
using support::HeldReplies;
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

    std::shared_ptr<platform::ManualClock> clock;
};

}  // namespace hometest
