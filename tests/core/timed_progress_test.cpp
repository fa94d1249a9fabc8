#include "core/timed_progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/callback_handler.h"

namespace kivUtilities {
namespace {

constexpr int64_t kTicksPerMs = 10000;

struct Reported {
    int value;
    int64_t atMs;
};

// A fake wall clock and a polling wait that advances it, as a reboot wait does.
struct Rig {
    int64_t clock = 1'000'000 * kTicksPerMs;
    int64_t startMs = 0;
    int waits = 0;
    std::vector<Reported> reported;

    int64_t nowMs() const { return clock / kTicksPerMs - startMs; }

    std::unique_ptr<CTimedProgress> start(int64_t seconds) {
        startMs = clock / kTicksPerMs;
        auto progress = std::make_unique<CTimedProgress>(
            seconds, [this](int8_t value) { reported.push_back({value, nowMs()}); },
            [this] {
                ++waits;
                clock += 10 * kTicksPerMs;
            },
            [this] { return ++clock; });  // a real clock moves between readings
        CCallBackHandler::instance().processQueue();
        return progress;
    }

    void tickFor(CTimedProgress& progress, int64_t ms) {
        for (int64_t end = nowMs() + ms; nowMs() < end;) {
            progress.tick();
            CCallBackHandler::instance().processQueue();
        }
    }

    std::vector<int> values() const {
        std::vector<int> values;
        for (const Reported& r : reported) values.push_back(r.value);
        return values;
    }
};

TEST(TimedProgress, StepAndIntervalFollowTheDuration) {
    struct Case {
        int64_t seconds;
        int step;
        int64_t intervalMs;
    };
    const Case cases[] = {{4, 10, 0}, {9, 10, 0}, {15, 10, 1000}, {19, 10, 1000},
                          {20, 5, 4000}, {24, 5, 4000}, {25, 5, 5000}, {60, 5, 12000}};
    for (const Case& c : cases) {
        CTimedProgress progress(c.seconds, nullptr, nullptr);
        EXPECT_EQ(progress.stepPercent(), c.step) << c.seconds << " s";
        EXPECT_EQ(progress.intervalMs(), c.intervalMs) << c.seconds << " s";
    }
}

TEST(TimedProgress, FifteenSecondsReportsTensAboutEverySecondThenHundredAtTheEnd) {
    Rig rig;
    auto progress = rig.start(15);
    EXPECT_EQ(progress->stepPercent(), 10);
    EXPECT_EQ(progress->intervalMs(), 1000);
    rig.tickFor(*progress, 14'000);
    EXPECT_EQ(rig.values(), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    for (size_t i = 1; i < rig.reported.size(); ++i) {
        const int64_t gap = rig.reported[i].atMs - rig.reported[i - 1].atMs;
        EXPECT_GE(gap, 1000) << "value " << rig.reported[i].value;
        EXPECT_LE(gap, 1030) << "value " << rig.reported[i].value;
    }
    EXPECT_GT(rig.waits, 0) << "every tick calls the wrapped wait function";
    progress.reset();
    EXPECT_EQ(rig.values().back(), 100);
    EXPECT_EQ(rig.reported.size(), 11u);
}

TEST(TimedProgress, FourSecondsHasNoIntervalAndReportsNinetyAfterNineTicks) {
    Rig rig;
    auto progress = rig.start(4);
    EXPECT_EQ(progress->intervalMs(), 0);
    for (int i = 0; i < 9; ++i) {
        progress->tick();
        CCallBackHandler::instance().processQueue();
    }
    EXPECT_EQ(rig.values(), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    rig.tickFor(*progress, 2'000);
    EXPECT_EQ(rig.reported.size(), 10u) << "nothing after 90 until the end";
    progress.reset();
    EXPECT_EQ(rig.values().back(), 100);
}

TEST(TimedProgress, TwentySecondsStepsByFiveEveryFourSeconds) {
    Rig rig;
    auto progress = rig.start(20);
    EXPECT_EQ(progress->stepPercent(), 5);
    EXPECT_EQ(progress->intervalMs(), 4000);
    rig.tickFor(*progress, 90'000);
    progress.reset();
    std::vector<int> expected;
    for (int v = 0; v <= 95; v += 5) expected.push_back(v);
    expected.push_back(100);
    EXPECT_EQ(rig.values(), expected);
    for (size_t i = 1; i + 1 < rig.reported.size(); ++i) {
        const int64_t gap = rig.reported[i].atMs - rig.reported[i - 1].atMs;
        EXPECT_GE(gap, 4000);
        EXPECT_LE(gap, 4030);
    }
}

TEST(TimedProgress, DestructionDrainsTheQueueOnTheDestroyingThread) {
    // Not the owner thread: its values wait in the queue until the destructor drains it.
    std::vector<int> values;
    std::vector<std::thread::id> threads;
    size_t deliveredBeforeTheEnd = 99;
    std::thread::id worker;
    std::thread operation([&] {
        worker = std::this_thread::get_id();
        int64_t clock = 0;
        {
            CTimedProgress progress(
                4,
                [&](int8_t v) {
                    values.push_back(v);
                    threads.push_back(std::this_thread::get_id());
                },
                nullptr, [&clock] { return ++clock; });
            progress.tick();
            deliveredBeforeTheEnd = values.size();
        }
    });
    operation.join();
    EXPECT_EQ(deliveredBeforeTheEnd, 0u);
    EXPECT_EQ(values, (std::vector<int>{0, 10, 100}));
    for (const std::thread::id& thread : threads) EXPECT_EQ(thread, worker);
}

TEST(TimedProgress, ReportCapsAtHundred) {
    Rig rig;
    auto progress = rig.start(15);
    progress->report(120);
    CCallBackHandler::instance().processQueue();
    EXPECT_EQ(rig.values().back(), 100);
}

}  // namespace
}  // namespace kivUtilities
