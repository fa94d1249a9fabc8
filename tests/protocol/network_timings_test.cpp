#include "protocol/network_timings.h"

#include <gtest/gtest.h>

namespace kivUtilities {
namespace {

struct Fields {
    int64_t firstConnection, response, watchdogInactivity, watchdogResponse;
    uint32_t retries;
    int64_t disconnectAfterReset, reconnectAfterReset;
};

void expectFields(const NetworkTimings& t, const Fields& f, const std::string& context) {
    EXPECT_EQ(t.firstConnectionTimeout, f.firstConnection) << context;
    EXPECT_EQ(t.responseTimeout, f.response) << context;
    EXPECT_EQ(t.connectionWatchdogInactivityTimeout, f.watchdogInactivity) << context;
    EXPECT_EQ(t.connectionWatchdogResponseTimeout, f.watchdogResponse) << context;
    EXPECT_EQ(t.messageRetryCount, f.retries) << context;
    EXPECT_EQ(t.disconnectAfterResetTimeout, f.disconnectAfterReset) << context;
    EXPECT_EQ(t.reconnectAfterResetTimeout, f.reconnectAfterReset) << context;
}

TEST(NetworkTimings, NamedSetsHoldTheirValues) {
    expectFields(NetworkTimings(), {10000, 3000, 5000, 8000, 5, 5000, 10000}, "default");
    expectFields(NetworkTimings::fastPreset(), {10000, 1000, 5000, 6000, 5, 5000, 10000}, "fast");
    expectFields(NetworkTimings::slowPreset(), {20000, 15000, 15000, 20000, 5, 5000, 10000}, "maximum");
}

TEST(NetworkTimings, AdaptToResponseTime_WorkedCases) {
    struct Case {
        int64_t responseTimeUs;
        int64_t boundMs;
        Fields expected;
    };
    const Case cases[] = {
        {500000, 15000, {10000, 1000, 5000, 6000, 5, 5000, 10000}},     // fast set
        {500001, 15000, {10000, 1000, 5000, 6000, 5, 5000, 10000}},     // default set, 2 x 500 = 1000
        {1234567, 15000, {10000, 2468, 12340, 7468, 5, 5000, 10000}},
        {4000000, 15000, {10000, 8000, 15000, 13000, 5, 5000, 10000}},  // inactivity capped
        {7600000, 15000, {10000, 15000, 15000, 20000, 5, 5000, 10000}},
        {14999999, 15000, {10000, 15000, 15000, 20000, 5, 5000, 10000}},  // 29998 capped
        {15000000, 15000, {20000, 15000, 15000, 20000, 5, 5000, 10000}},  // maximum set
        {15000000, 100, {20000, 15000, 15000, 20000, 5, 5000, 10000}},    // bound plays no part
        {3000000, 2000, {10000, 2000, 10000, 7000, 5, 5000, 10000}},      // the bound lowers it
        {3000000, 500, {10000, 1000, 5000, 6000, 5, 5000, 10000}},        // the floor beats the bound
        {0, 15000, {10000, 1000, 5000, 6000, 5, 5000, 10000}},
        {-1, 15000, {10000, 1000, 5000, 6000, 5, 5000, 10000}},
        {INT64_MIN, 15000, {10000, 1000, 5000, 6000, 5, 5000, 10000}},
        {INT64_MAX, 15000, {20000, 15000, 15000, 20000, 5, 5000, 10000}},
    };
    for (const Case& c : cases) {
        NetworkTimings timings = NetworkTimings::slowPreset();
        timings.messageRetryCount = 9;  // every field is replaced, not only the adapted ones
        timings.adaptToResponseTime(c.responseTimeUs, c.boundMs);
        expectFields(timings, c.expected,
                     "t=" + std::to_string(c.responseTimeUs) + " bound=" + std::to_string(c.boundMs));
    }
}

TEST(NetworkTimings, SlowBoundIsTheMaximumResponseTimeout) {
    for (int64_t t : {int64_t{600000}, int64_t{1234567}, int64_t{7600000}, int64_t{9000000}, int64_t{14999999}}) {
        NetworkTimings bounded;
        bounded.adaptToResponseTime(t, 15000);
        NetworkTimings slowBound;
        slowBound.adaptToResponseTimeWithSlowBound(t);
        EXPECT_EQ(bounded, slowBound) << t;
    }
    NetworkTimings timings;
    timings.adaptToResponseTimeWithSlowBound(9000000);
    EXPECT_EQ(timings.responseTimeout, 15000);
}

TEST(NetworkTimings, EqualityComparesEveryField) {
    EXPECT_EQ(NetworkTimings(), NetworkTimings());
    EXPECT_NE(NetworkTimings(), NetworkTimings::fastPreset());
    NetworkTimings retries;
    retries.messageRetryCount = 6;
    EXPECT_FALSE(NetworkTimings() == retries);
    EXPECT_TRUE(NetworkTimings() != retries);
    NetworkTimings reconnect;
    reconnect.reconnectAfterResetTimeout = 10001;
    EXPECT_NE(NetworkTimings(), reconnect);
    NetworkTimings disconnect;
    disconnect.disconnectAfterResetTimeout = 1;
    EXPECT_NE(NetworkTimings(), disconnect);
}

}  // namespace
}  // namespace kivUtilities
