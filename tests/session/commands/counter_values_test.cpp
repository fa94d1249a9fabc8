#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_read_counter_values.h"
#include "session/commands/kiv_cmd_reset_counter.h"
#include "settings_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetCounter = 66;
constexpr uint16_t kCounterConfiguration = 65;
constexpr uint16_t kRequestMonitoring = 55;
constexpr uint16_t kCounter = 115;
constexpr uint16_t kResetCounter = 67;

// 32 entries of 8 bytes; an entry whose first u16 has all of bits 0x0F00 set is unused.
Bytes configuration(const std::set<int>& configured) {
    Bytes out;
    for (int n = 0; n < 32; ++n) {
        frames::putU16(out, configured.count(n) ? static_cast<uint16_t>(0x0E00 | n) : static_cast<uint16_t>(0xFF00 | n));
        for (int i = 0; i < 6; ++i) out.push_back(0x77);
    }
    return out;
}

// MSG_COUNTER: 4 unread bytes, then counter n's u32 at 4 + 4n.
Bytes counterFrame(uint32_t base) {
    Bytes payload{0xEE, 0xEE, 0xEE, 0xEE};
    for (uint32_t n = 0; n < 32; ++n) frames::putU32(payload, base + n);
    return frames::frame(kCounter, 0, payload);
}

Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kMonitoringRequest = [] {
    Bytes b(32, 0);
    b[26] = 0x10;
    return b;
}();

class CounterValuesTest : public SettingsDeviceTest {
protected:
    void configured(const std::set<int>& counters) {
        device.always(kGetCounter, 0, Action::record(kCounterConfiguration, 0, configuration(counters)));
    }
    void monitoringAnswer(Bytes bytes) { device.always(kRequestMonitoring, 0, Action::send(std::move(bytes))); }
    static Bytes ack() { return frames::ackFrame(kRequestMonitoring, 0, 0); }
};

}  // namespace

TEST_F(CounterValuesTest, ConfiguredEntries_GiveTheValuesAtTheirOffsets) {
    configured({0, 5, 31});
    monitoringAnswer(join(ack(), counterFrame(1000)));
    CKivCmdReadCounterValues cmd(&stack);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ((std::map<uint8_t, uint32_t>{{0, 1000}, {5, 1005}, {31, 1031}}), cmd.counterValues);
    EXPECT_EQ((std::vector<uint16_t>{kGetCounter, kRequestMonitoring}), sentIds());
    EXPECT_EQ(kMonitoringRequest, payloadOf(sent(), kRequestMonitoring));
}

TEST_F(CounterValuesTest, CounterMessageBeforeTheAck_IsUsed) {
    configured({3});
    monitoringAnswer(join(counterFrame(7), ack()));
    CKivCmdReadCounterValues cmd(&stack);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ((std::map<uint8_t, uint32_t>{{3, 10}}), cmd.counterValues);
}

TEST_F(CounterValuesTest, TwoCounterMessages_TheLastOneCounts) {
    configured({1});
    // Both ahead of the ACK: the receive thread hands both to the listener before the ACK
    // wakes the command, which then reads the payload at once.
    monitoringAnswer(join(join(counterFrame(100), counterFrame(200)), ack()));
    CKivCmdReadCounterValues cmd(&stack);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ((std::map<uint8_t, uint32_t>{{1, 201}}), cmd.counterValues);
}

TEST_F(CounterValuesTest, NothingConfigured_SucceedsEmptyAfterTheConfigurationAlone) {
    configured({});
    CKivCmdReadCounterValues cmd(&stack);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_TRUE(cmd.counterValues.empty());
    EXPECT_EQ((std::vector<uint16_t>{kGetCounter}), sentIds());
}

TEST_F(CounterValuesTest, NoCounterMessage_TimesOutAfterTheResponseTimeOutWithProgressTo100) {
    configured({0});
    monitoringAnswer(ack());
    CKivCmdReadCounterValues cmd(&stack);
    cmd.responseTimeout = 400;
    ProgressLog progress;
    cmd.progressFunction = progress.function();
    const auto start = Clock::now();
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, cmd.execute());
    const long long ms = msBetween(start, Clock::now());
    EXPECT_GE(ms, 400);
    EXPECT_LT(ms, 3000);
    EXPECT_TRUE(cmd.counterValues.empty());
    ASSERT_FALSE(progress.get().empty());
    EXPECT_EQ(0u, progress.get().front());
    EXPECT_EQ(100u, progress.get().back());
}

TEST_F(CounterValuesTest, MonitoringRequestRefused_FailsWithTheRefusal) {
    configured({0});
    device.always(kRequestMonitoring, 0, Action::ack(kRequestMonitoring, 0, -1));
    CKivCmdReadCounterValues cmd(&stack);
    EXPECT_EQ(0x8300000Cu, cmd.execute());
    EXPECT_TRUE(cmd.counterValues.empty());
}

TEST(CounterValuesMonitoring, CounterDatagramFromAnotherAddress_IsNotTaken) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    SimulatedDevice device;
    device.always(kGetCounter, 0, Action::record(kCounterConfiguration, 0, configuration({2})));
    device.always(kRequestMonitoring, 0, Action::ack(kRequestMonitoring, 0, 0));
    CKivCommStack stack(fastTimings());
    ASSERT_EQ(0u, stack.initialize(true));
    ASSERT_EQ(0u, stack.connectTo("127.0.0.1", device.port(), 0));
    ASSERT_TRUE(waitReady(stack, 3000));
    const uint16_t udpPort = stack.monitoringSocket().udpSocket().boundPort();

    // A stranger's datagram only: no values, a time-out.
    CKivCmdReadCounterValues stranger(&stack);
    stranger.responseTimeout = 400;
    std::thread sender([&] {
        device.waitForFramesOf(kRequestMonitoring, 1, 3000);
        SimulatedDevice::sendDatagram(udpPort, counterFrame(500), "127.0.0.2");
    });
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, stranger.execute());
    sender.join();
    EXPECT_TRUE(stranger.counterValues.empty());

    // The same datagram from the device's own address is taken.
    CKivCmdReadCounterValues own(&stack);
    own.responseTimeout = 2000;
    std::thread ownSender([&] {
        device.waitForFramesOf(kRequestMonitoring, 2, 3000);
        SimulatedDevice::sendDatagram(udpPort, counterFrame(500), "127.0.0.1");
    });
    EXPECT_EQ(0u, own.execute());
    ownSender.join();
    EXPECT_EQ((std::map<uint8_t, uint32_t>{{2, 502}}), own.counterValues);
}

TEST_F(CounterValuesTest, Reset_WritesInKeyOrderWhateverTheInsertionOrder) {
    device.setDefault(Action::silence());
    for (uint16_t n : {2, 7}) device.always(kResetCounter, n, Action::ack(kResetCounter, n, 0));
    CKivCmdResetCounter::CounterValues values;
    values[7] = 0x01020304;
    values[2] = 5;
    CKivCmdResetCounter cmd(&stack, values);
    ASSERT_EQ(0u, cmd.execute());
    const std::vector<LoggedFrame> frames = sent();
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(2, frames[0].index);
    EXPECT_EQ((Bytes{5, 0, 0, 0}), frames[0].payload);
    EXPECT_EQ(7, frames[1].index);
    EXPECT_EQ((Bytes{4, 3, 2, 1}), frames[1].payload);
    EXPECT_TRUE(modesSent().empty());
}

TEST_F(CounterValuesTest, Reset_KeysOutside0To31_AreRefusedBeforeAnyWrite) {
    device.always(kResetCounter, 3, Action::ack(kResetCounter, 3, 0));
    const CKivCmdResetCounter::CounterValues cases[] = {{{-1, 1}, {3, 1}}, {{3, 1}, {40, 1}}, {{32, 0}}};
    for (const auto& values : cases) {
        CKivCmdResetCounter cmd(&stack, values);
        EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, cmd.execute());
    }
    EXPECT_TRUE(sent().empty()) << "counter 3 keeps its value when the list also holds a bad key";
}

TEST_F(CounterValuesTest, Reset_EmptyMapSendsNothing_ARefusalStopsTheLaterEntries) {
    CKivCmdResetCounter empty(&stack, {});
    EXPECT_EQ(0u, empty.execute());
    EXPECT_TRUE(sent().empty());

    device.always(kResetCounter, 1, Action::ack(kResetCounter, 1, -1));
    CKivCmdResetCounter cmd(&stack, {{1, 1}, {31, 1}});
    EXPECT_EQ(0x8300000Cu, cmd.execute());
    EXPECT_EQ((std::vector<uint16_t>{kResetCounter}), sentIds());
}
