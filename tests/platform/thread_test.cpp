#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace kivUtilities::platform;
using Clock = std::chrono::steady_clock;

TEST(ThreadTest, WaitFor_TimesOutWhileRunningThenJoins) {
    const int before = CThread::liveCount();
    std::atomic<bool> release{false};
    CThread thread;
    ASSERT_TRUE(thread.start([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    EXPECT_EQ(before + 1, CThread::liveCount());
    EXPECT_FALSE(thread.start([] {})) << "one thread per object";
    EXPECT_FALSE(thread.waitFor(50));
    EXPECT_FALSE(thread.finished());
    release = true;
    EXPECT_TRUE(thread.waitFor(2000));
    EXPECT_TRUE(thread.finished());
    EXPECT_EQ(before, CThread::liveCount());
    EXPECT_TRUE(thread.waitFor(0)) << "a joined thread stays joined";
}

TEST(ThreadTest, IsCurrent_OnlyOnTheThreadItself) {
    CThread thread;
    std::atomic<int> inside{-1};
    ASSERT_TRUE(thread.start([&] { inside = thread.isCurrent() ? 1 : 0; }));
    thread.join();
    EXPECT_EQ(1, inside.load());
    EXPECT_FALSE(thread.isCurrent());
}

TEST(ThreadTest, ThrowingBody_EndsTheThreadCleanly) {
    const int before = CThread::liveCount();
    {
        CThread thread;
        ASSERT_TRUE(thread.start([] { throw std::runtime_error("fault"); }));
        EXPECT_TRUE(thread.waitFor(2000));
    }
    EXPECT_EQ(before, CThread::liveCount());
}

TEST(ThreadTest, Destructor_JoinsARunningThread) {
    const int before = CThread::liveCount();
    std::atomic<bool> done{false};
    {
        CThread thread;
        thread.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done.load());
    EXPECT_EQ(before, CThread::liveCount());
}

TEST(ThreadTest, WaitFor_WithoutAThreadReturnsAtOnce) {
    CThread thread;
    EXPECT_FALSE(thread.started());
    EXPECT_TRUE(thread.finished());
    EXPECT_TRUE(thread.waitFor(1000));
}
