#include "platform/task_pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kivUtilities::platform;
using Clock = std::chrono::steady_clock;

namespace {

bool eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool allIdle() {
    const TaskPoolCounts c = taskPoolCounts();
    return c.idle == c.workers;
}

// Every test starts with workers that do not age out while it runs and a pool at rest.
class TaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        setTaskPoolIdleLimit(60000);
        ASSERT_TRUE(eventually(allIdle, 5000));
    }
    void TearDown() override { setTaskPoolIdleLimit(kTaskPoolIdleLimitMs); }
};

// N tasks that each go on only once all N run at the same time: with any queueing
// behind a busy worker they would never all meet.
bool runTogether(int n, std::set<std::thread::id>* ids) {
    std::atomic<int> arrived{0};
    std::atomic<int> met{0};
    std::mutex idsMutex;
    std::vector<std::unique_ptr<CPoolTask>> tasks;
    for (int i = 0; i < n; ++i) {
        tasks.push_back(std::make_unique<CPoolTask>());
        if (!tasks.back()->start([&] {
                {
                    std::lock_guard<std::mutex> lock(idsMutex);
                    ids->insert(std::this_thread::get_id());
                }
                arrived.fetch_add(1);
                if (eventually([&] { return arrived.load() == n; }, 5000)) met.fetch_add(1);
            }))
            return false;
    }
    for (auto& task : tasks) task->join();
    return met.load() == n;
}

}  // namespace

TEST_F(TaskPoolTest, SequentialTasks_ReuseTheIdleWorker) {
    std::thread::id first;
    std::thread::id second;
    CPoolTask a;
    ASSERT_TRUE(a.start([&] { first = std::this_thread::get_id(); }));
    a.join();
    ASSERT_TRUE(eventually(allIdle, 2000));
    const int workers = taskPoolCounts().workers;
    EXPECT_GE(workers, 1);

    for (int i = 0; i < 20; ++i) {
        CPoolTask b;
        ASSERT_TRUE(b.start([&] { second = std::this_thread::get_id(); }));
        b.join();
        EXPECT_EQ(first, second) << "the most recently idle worker takes the next task";
        ASSERT_TRUE(eventually(allIdle, 2000));
    }
    EXPECT_EQ(workers, taskPoolCounts().workers) << "no new thread for a task while one is idle";
}

TEST_F(TaskPoolTest, AllWorkersBusy_TheNextTaskGetsANewWorker) {
    constexpr int kTogether = 12;
    std::set<std::thread::id> ids;
    EXPECT_TRUE(runTogether(kTogether, &ids));
    EXPECT_EQ(static_cast<size_t>(kTogether), ids.size());
    EXPECT_GE(taskPoolCounts().workers, kTogether);
}

TEST_F(TaskPoolTest, TaskStartingAndWaitingForFurtherTasks_Completes) {
    // Each level holds its worker while it waits for the next, as a command that runs a
    // sub-command synchronously does.
    std::function<int(int)> nest = [&](int depth) -> int {
        if (depth == 0) return 0;
        int inner = -1;
        CPoolTask task;
        if (!task.start([&] { inner = nest(depth - 1); })) return -100;
        if (!task.waitFor(5000)) return -100;
        return inner + 1;
    };
    int result = -1;
    CPoolTask outer;
    ASSERT_TRUE(outer.start([&] { result = nest(6); }));
    ASSERT_TRUE(outer.waitFor(10000));
    EXPECT_EQ(6, result);
}

TEST_F(TaskPoolTest, IdleWorkers_EndAfterTheIdleLimitAndThePoolStillRuns) {
    std::set<std::thread::id> ids;
    ASSERT_TRUE(runTogether(4, &ids));
    ASSERT_GE(taskPoolCounts().workers, 4);
    setTaskPoolIdleLimit(30);
    // Workers already idle keep the limit they went idle with; one round of work each
    // makes them take the short one.
    ASSERT_TRUE(runTogether(taskPoolCounts().workers, &ids));
    EXPECT_TRUE(eventually([] { return taskPoolCounts().workers == 0; }, 5000)) << taskPoolCounts().workers;

    bool ran = false;
    CPoolTask again;
    ASSERT_TRUE(again.start([&] { ran = true; }));
    again.join();
    EXPECT_TRUE(ran);
}

TEST_F(TaskPoolTest, WaitFor_TimesOutWhileRunningThenSucceeds) {
    std::atomic<bool> release{false};
    CPoolTask task;
    EXPECT_TRUE(task.waitFor(0)) << "nothing started";
    ASSERT_TRUE(task.start([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    EXPECT_FALSE(task.start([] {})) << "one task per handle";
    const auto before = Clock::now();
    EXPECT_FALSE(task.waitFor(50));
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(45));
    release = true;
    EXPECT_TRUE(task.waitFor(5000));
    EXPECT_TRUE(task.waitFor(0)) << "a finished task stays finished";
    task.join();
}

TEST_F(TaskPoolTest, Join_ReturnsOnlyAfterTheCapturesAreDestroyed) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    CPoolTask task;
    ASSERT_TRUE(task.start([held] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }));
    held.reset();
    task.join();
    EXPECT_TRUE(watch.expired()) << "a waiter may free what the task's function refers to";
}

TEST_F(TaskPoolTest, IsCurrent_OnlyWhileTheTaskRunsOnThatWorker) {
    CPoolTask first;
    std::atomic<int> inside{-1};
    std::atomic<int> joinedItself{-1};
    ASSERT_TRUE(first.start([&] {
        inside = first.isCurrent() ? 1 : 0;
        first.join();  // on the task itself: returns at once
        joinedItself = 1;
    }));
    first.join();
    EXPECT_EQ(1, inside.load());
    EXPECT_EQ(1, joinedItself.load());
    EXPECT_FALSE(first.isCurrent());

    // The next task most likely runs on the same worker; the old handle is not current there.
    ASSERT_TRUE(eventually(allIdle, 2000));
    std::atomic<int> oldCurrent{-1};
    CPoolTask second;
    ASSERT_TRUE(second.start([&] { oldCurrent = first.isCurrent() ? 1 : 0; }));
    second.join();
    EXPECT_EQ(0, oldCurrent.load());
}

TEST_F(TaskPoolTest, ThrowingTask_FinishesAndTheWorkerServesOn) {
    CPoolTask thrower;
    ASSERT_TRUE(thrower.start([] { throw std::runtime_error("fault"); }));
    EXPECT_TRUE(thrower.waitFor(5000));
    ASSERT_TRUE(eventually(allIdle, 2000));
    bool ran = false;
    CPoolTask next;
    ASSERT_TRUE(next.start([&] { ran = true; }));
    next.join();
    EXPECT_TRUE(ran);
}

TEST_F(TaskPoolTest, Destructor_WaitsForARunningTask) {
    std::atomic<bool> done{false};
    {
        CPoolTask task;
        ASSERT_TRUE(task.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            done = true;
        }));
    }
    EXPECT_TRUE(done.load());
}

TEST_F(TaskPoolTest, ManyOwnersStartingAndJoiningAtOnce_RunEveryTaskOnce) {
    constexpr int kOwners = 12;
    constexpr int kRounds = 200;
    std::atomic<int> runs{0};
    std::vector<std::unique_ptr<CPoolTask>> owners;
    for (int o = 0; o < kOwners; ++o) {
        owners.push_back(std::make_unique<CPoolTask>());
        ASSERT_TRUE(owners.back()->start([&runs, o] {
            for (int r = 0; r < kRounds; ++r) {
                CPoolTask task;
                if (!task.start([&runs] { runs.fetch_add(1); })) return;
                if ((r + o) % 3 == 0) {
                    while (!task.waitFor(1)) {
                    }
                } else {
                    task.join();
                }
            }
        }));
    }
    for (auto& owner : owners) owner->join();
    EXPECT_EQ(kOwners * kRounds, runs.load());
}

TEST_F(TaskPoolTest, ProcessExit_WaitsForARunningTaskAndEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::set<std::thread::id> ids;
            runTogether(3, &ids);  // some idle workers as well
            static CPoolTask running;
            running.start([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::fputs("task ended\n", stderr);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "task ended");
}

TEST_F(TaskPoolTest, ForkedChild_ExitsCleanlyWithoutTheParentsWorkers) {
    std::set<std::thread::id> ids;
    ASSERT_TRUE(runTogether(3, &ids));
    std::atomic<bool> release{false};
    CPoolTask busy;
    ASSERT_TRUE(busy.start([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TaskPoolCounts c = taskPoolCounts();
        std::exit(c.workers == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    release = true;
    busy.join();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
