#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "tests/support/ServiceDouble.h"

#include "tests/support/GuardLimit.h"

namespace support {

// The test binary's one service double. The application's base address points at it from
// before anything reads the address.
ServiceDouble& service();

// Stops the double and starts a new one on the same port, for the cases that need nothing
// listening in between.
void stopService();
void restartService();

// Each case starts from a fresh process's state: an empty main queue on this thread, the
// system clock, no stored settings, the hand-over store at its starting values, and a
// double with no script and no recorded request.
class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main loop until the condition holds (a real-time guard against a hang).
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = kGuardLimit);
    // Runs the main loop until no request is in flight and nothing is queued.
    void settle();
};

}  // namespace support
