#include "platform/wake_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kivUtilities::platform;
using Clock = std::chrono::steady_clock;

namespace {
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
}  // namespace

TEST(WakeEventTest, WaitFor_TimesOutWhenNotSignalled) {
    CWakeEvent event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.waitFor(80));
    EXPECT_GE(msSince(start), 75);
    EXPECT_LT(msSince(start), 500);
    EXPECT_FALSE(event.isSignalled());
}

TEST(WakeEventTest, Signal_WakesAWaiterOnAnotherThreadAtOnce) {
    CWakeEvent event;
    long long waited = -1;
    bool woke = false;
    std::thread waiter([&] {
        const auto start = Clock::now();
        woke = event.waitFor(5000);
        waited = msSince(start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    event.signal();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_LT(waited, 1000);
}

TEST(WakeEventTest, StaysSignalledUntilReset) {
    CWakeEvent event;
    event.signal();
    event.signal();
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_TRUE(event.isSignalled());
    event.reset();
    EXPECT_FALSE(event.isSignalled());
}
