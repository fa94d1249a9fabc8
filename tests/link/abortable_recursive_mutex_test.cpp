#include "link/abortable_recursive_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "link_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

TEST(AbortableRecursiveMutexTest, IsRecursiveAndExcludesOtherThreads) {
    CAbortableRecursiveMutex mutex;
    mutex.lock();
    ASSERT_TRUE(mutex.lockUnlessAborted()) << "the holder takes it again";
    std::atomic<bool> taken{false};
    auto other = std::async(std::launch::async, [&] {
        mutex.lock();
        taken = true;
        mutex.unlock();
    });
    mutex.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken.load()) << "still held once";
    mutex.unlock();
    other.get();
    EXPECT_TRUE(taken.load());
}

TEST(AbortableRecursiveMutexTest, AbortSendsAbortableWaitersAwayButNotPlainOnes) {
    CAbortableRecursiveMutex mutex;
    mutex.lock();
    auto abortable = std::async(std::launch::async, [&] { return mutex.lockUnlessAborted(); });
    std::atomic<bool> plainTaken{false};
    auto plain = std::async(std::launch::async, [&] {
        mutex.lock();
        plainTaken = true;
        mutex.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = Clock::now();
    mutex.beginAbort();
    EXPECT_FALSE(abortable.get()) << "sent away while another thread holds it";
    EXPECT_LT(msBetween(start, Clock::now()), 500);
    EXPECT_FALSE(plainTaken.load());
    EXPECT_TRUE(mutex.lockUnlessAborted()) << "the holder is never sent away";
    mutex.unlock();
    mutex.unlock();
    plain.get();
    EXPECT_TRUE(plainTaken.load());
    EXPECT_TRUE(mutex.lockUnlessAborted()) << "a free mutex is taken during an abort";
    mutex.unlock();
    mutex.endAbort();
}

TEST(AbortableRecursiveMutexTest, AbortsNestAndEnd) {
    CAbortableRecursiveMutex mutex;
    mutex.beginAbort();
    mutex.beginAbort();
    mutex.endAbort();
    mutex.lock();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex.lockUnlessAborted(); }).get());
    mutex.endAbort();
    auto waiter = std::async(std::launch::async, [&] {
        bool ok = mutex.lockUnlessAborted();
        if (ok) mutex.unlock();
        return ok;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    mutex.unlock();
    EXPECT_TRUE(waiter.get()) << "after the last endAbort a waiter waits again";
}
