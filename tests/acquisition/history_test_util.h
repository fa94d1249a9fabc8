// The history fixture: a simulated device with a clock 12 s ahead of a fixed PC time, 864
// hours after its clock's date, one history block of three objects (two of them named)
// and a system entry, two counters, a parameter store, and a session connected to it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "acquisition/history_reader.h"
#include "session/session_test_util.h"
#include "support/example_history.h"

namespace kivtest {

// 2024-02-06 00:00:00 UTC: 36 days (864 hours) after the clock's date 2024-01-01.
constexpr int64_t kDeviceTime = 1707177600;
constexpr int64_t kPcTime = kDeviceTime - 12;
constexpr int64_t kFebruary1 = 1706745600;

inline kivUtilities::systemRecord::TimeSource fixedPcTime(int64_t seconds = kPcTime) {
    return [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

class HistoryDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        example.answer(device);
        reader.timeSource = fixedPcTime();
        reader.sessionFactory = [] { return std::make_unique<kivUtilities::CKiv>(fastSessionTimings()); };
    }
    // Installs the history as the test left it and connects the session.
    void connect() {
        store.install(device);
        ASSERT_EQ(session.connect("127.0.0.1", device.port(), kivUtilities::WaitFunction()), kivUtilities::Result(0));
    }

    // The responders outlive the device that calls them.
    ExampleHistoryDevice example;
    ParameterStore& parameterStore = example.parameterStore;
    HistoryStore& store = example.store;
    ObjectParameters& parameters = example.parameters;
    SimulatedDevice device;
    kivUtilities::CKiv session{fastSessionTimings()};
    kivUtilities::CHistoryReader reader;
};

}  // namespace kivtest
