#include "protocol/response_statistics.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kivUtilities {
namespace {

TEST(ResponseStatistics, NewRecordIsResetWithItsTime) {
    CResponseStatistics statistics;
    const CResponseStatistics::Values v = statistics.values();
    EXPECT_EQ(v.requestCount, 0);
    EXPECT_EQ(v.mean, 0);
    EXPECT_EQ(v.maxAttempts, 0);
    EXPECT_NE(v.resetTime, 0);
}

TEST(ResponseStatistics, ThreeSamples_MinMaxMeanAndMovingAverage) {
    CResponseStatistics statistics;
    for (int64_t t : {100, 300, 200}) statistics.addSample(t);
    const CResponseStatistics::Values v = statistics.values();
    EXPECT_EQ(v.minimum, 100);
    EXPECT_EQ(v.maximum, 300);
    EXPECT_EQ(v.mean, 200);
    EXPECT_EQ(v.movingAverage, 200);
    EXPECT_EQ(v.requestCount, 3);
    EXPECT_EQ(v.maxAttempts, 1);
}

TEST(ResponseStatistics, MovingAverageTurnsNineToOneAfterTheEleventhRequest) {
    CResponseStatistics statistics;
    for (int i = 0; i < 11; ++i) statistics.addSample(1000);
    EXPECT_EQ(statistics.movingAverage(), 1000);
    statistics.addSample(2000);
    EXPECT_EQ(statistics.movingAverage(), 1100);  // (9 x 1000 + 2000) / 10
    EXPECT_EQ(statistics.mean(), 1083);           // 13000 / 12, truncated
    EXPECT_EQ(statistics.requestCount(), 12);
}

TEST(ResponseStatistics, MovingAverageFollowsTheMeanUpToTheEleventhRequest) {
    CResponseStatistics statistics;
    for (int i = 0; i < 10; ++i) statistics.addSample(1000);
    statistics.addSample(2100);  // eleventh: count before is 10, not above it
    EXPECT_EQ(statistics.mean(), 1100);
    EXPECT_EQ(statistics.movingAverage(), 1100);
}

TEST(ResponseStatistics, MeanDividesByEveryCountedRequest) {
    CResponseStatistics statistics;
    statistics.countTimeout();
    statistics.addSample(1000);
    CResponseStatistics::Values v = statistics.values();
    EXPECT_EQ(v.mean, 500);  // (1 x 0 + 1000) / 2
    EXPECT_EQ(v.movingAverage, 500);
    EXPECT_EQ(v.requestCount, 2);
    EXPECT_EQ(v.timeoutCount, 1);
    EXPECT_EQ(v.maximum, 1000);
    EXPECT_EQ(v.minimum, 0);  // the sample meets the record's zero, as every later one does

    statistics.countError();
    statistics.addSample(1000);
    v = statistics.values();
    EXPECT_EQ(v.mean, (3 * 500 + 1000) / 4);
    EXPECT_EQ(v.errorCount, 1);
}

TEST(ResponseStatistics, RetriedRequestsCountWithoutSampleAndRaiseMaxAttempts) {
    CResponseStatistics statistics;
    statistics.addSample(400);
    statistics.countRetriedRequest(3);
    statistics.countRetriedRequest(2);
    const CResponseStatistics::Values v = statistics.values();
    EXPECT_EQ(v.requestCount, 3);
    EXPECT_EQ(v.retriedCount, 2);
    EXPECT_EQ(v.maxAttempts, 3);
    EXPECT_EQ(v.mean, 400);
    EXPECT_EQ(v.minimum, 400);
}

TEST(ResponseStatistics, ResetZeroesEveryNumberAndMovesTheResetTime) {
    CResponseStatistics statistics;
    const int64_t before = statistics.values().resetTime;
    statistics.addSample(100);
    statistics.countRetriedRequest(4);
    statistics.countTimeout();
    statistics.countError();
    statistics.reset();
    const CResponseStatistics::Values v = statistics.values();
    EXPECT_EQ(v.minimum, 0);
    EXPECT_EQ(v.maximum, 0);
    EXPECT_EQ(v.mean, 0);
    EXPECT_EQ(v.movingAverage, 0);
    EXPECT_EQ(v.requestCount, 0);
    EXPECT_EQ(v.maxAttempts, 0);
    EXPECT_EQ(v.retriedCount, 0);
    EXPECT_EQ(v.timeoutCount, 0);
    EXPECT_EQ(v.errorCount, 0);
    EXPECT_GE(v.resetTime, before);
}

TEST(ResponseStatistics, ConcurrentUpdatesLoseNoCount) {
    CResponseStatistics statistics;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&statistics] {
            for (int n = 0; n < 1000; ++n) {
                statistics.addSample(500);
                statistics.countTimeout();
                (void)statistics.values();
            }
        });
    for (std::thread& thread : threads) thread.join();
    const CResponseStatistics::Values v = statistics.values();
    EXPECT_EQ(v.requestCount, 8000);
    EXPECT_EQ(v.timeoutCount, 4000);
}

}  // namespace
}  // namespace kivUtilities
