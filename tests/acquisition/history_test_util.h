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
#include "support/simulated_history.h"
#include "support/transfer_responders.h"

namespace kivtest {

// 2024-02-06 00:00:00 UTC: 36 days (864 hours) after the clock's date 2024-01-01.
constexpr int64_t kDeviceTime = 1707177600;
constexpr int64_t kPcTime = kDeviceTime - 12;
constexpr int64_t kFebruary1 = 1706745600;

inline kivUtilities::systemRecord::TimeSource fixedPcTime(int64_t seconds = kPcTime) {
    return [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

// Object 0 at 01:00 on Feb 1 (level value 1.5); object 0 100 hours after the block's
// date (every value kind, parameter changed; corrected by -1 s); object 2 a status entry
// at Feb 2 00:00; object 3, which has no name; a system entry.
inline std::vector<Bytes> exampleRecords() {
    using history::ObjectRecord;
    ObjectRecord level;
    level.hours = 1;
    level.levelValue = true;
    level.value = 1.5f;
    ObjectRecord full;
    full.days = 4;
    full.hours = 4;
    full.parameterChanged = true;
    full.value = 2.25f;
    full.hasAverage = true;
    full.average = 2.0f;
    full.hasSpeed = true;
    full.speed = 1500.0f;
    full.hasAux1 = true;
    full.aux1 = 7.0f;
    full.hasAux2 = true;
    full.aux2 = 8.0f;
    ObjectRecord status;
    status.days = 1;
    status.object = 2;
    status.status = true;
    status.statusFlags = 0x1001;
    ObjectRecord unnamed;
    unnamed.days = 2;
    unnamed.object = 3;
    unnamed.value = 9.0f;
    return {history::objectRecord(full), history::systemEntry(3, 0, 0x2B, 0x11), history::objectRecord(level),
            history::objectRecord(status), history::objectRecord(unnamed)};
}

class HistoryDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        device.setResponder([this](const LoggedFrame& f) { return parameterStore.answer(f); });
        device.always(34, 0, Action::ack(34, 0, 0));
        Bytes communication;
        frames::putU32(communication, 0xC0A8000A);
        communication.resize(52, 0);
        device.always(kGetCommunication, 0, Action::record(kCommunication, 0, communication));
        answerCounters({{0, 12}, {1, 300}});
        store.elapsedWord = history::timeWord(36, 0, 0, 0);
        store.blocks = {history::block(1, 2, 2024, 1, exampleRecords())};
        parameters.objects = {{0, "Velocity", 0, 4.5f, 11.0f}, {2, "Accel", 1, 1.0f, 2.0f}};
        parameters.install(device);
        reader.timeSource = fixedPcTime();
        reader.sessionFactory = [] { return std::make_unique<kivUtilities::CKiv>(fastSessionTimings()); };
    }
    void answerCounters(const std::map<uint8_t, uint32_t>& values) {
        Bytes configuration;
        for (uint8_t n = 0; n < 32; ++n) {
            frames::putU16(configuration, values.count(n) ? 0x0000 : 0x0F00);
            configuration.resize(configuration.size() + 6, 0);
        }
        device.always(66, 0, Action::record(65, 0, configuration));
        Bytes counters(4, 0);
        for (uint8_t n = 0; n < 32; ++n) frames::putU32(counters, values.count(n) ? values.at(n) : 0);
        Bytes answer = frames::ackFrame(55, 0, 0);
        const Bytes counterFrame = frames::frame(115, 0, counters);
        answer.insert(answer.end(), counterFrame.begin(), counterFrame.end());
        device.always(55, 0, Action::send(answer));
    }
    // Installs the history as the test left it and connects the session.
    void connect() {
        store.install(device);
        ASSERT_EQ(session.connect("127.0.0.1", device.port(), kivUtilities::WaitFunction()), kivUtilities::Result(0));
    }

    // The responders outlive the device that calls them.
    ParameterStore parameterStore;
    HistoryStore store;
    ObjectParameters parameters;
    SimulatedDevice device;
    kivUtilities::CKiv session{fastSessionTimings()};
    kivUtilities::CHistoryReader reader;
};

}  // namespace kivtest
