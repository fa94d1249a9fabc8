// Helpers shared by the link tests: the namespace guard, shortened time constants and
// waiting for a condition within a bound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "link/link_timings.h"
#include "support/simulated_device.h"

#define KIV_REQUIRE_PRIVATE_NETWORK()                                                              \
    do {                                                                                           \
        if (!::kivtest::insidePrivateNetwork())                                                    \
            GTEST_SKIP() << "opens sockets: runs only inside the private network namespace "       \
                            "(KIV_TEST_NETNS=1, set by tests/support/run_in_netns.sh under ctest)"; \
    } while (0)

namespace kivtest {

// Every constant short, so that each test takes a fraction of a second.
inline kivUtilities::LinkTimings fastTimings() {
    kivUtilities::LinkTimings t;
    t.connectTimeoutMs = 400;
    t.reconnectPauseMs = 100;
    t.closePauseMs = 100;
    t.pollSliceMs = 20;
    t.closeWaitMs = 1000;
    t.writeTimeoutMs = 300;
    t.initAttemptTimeoutMs = 150;
    t.fieldbusStateTries = 15;
    return t;
}

inline bool eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline long long msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace kivtest
