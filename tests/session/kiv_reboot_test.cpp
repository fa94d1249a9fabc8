// Rebooting a connected device: the reset, the drop, the reconnection and where it goes.
#include "session/kiv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "link/trace_capture.h"
#include "session_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// The 52-byte communication record: the address with its first octet in the most
// significant byte, the port at 12, the network name at 36.
Bytes communicationRecord(std::array<uint8_t, 4> octets, uint16_t port, const std::string& name = "kiv-1") {
    Bytes out(52, 0);
    for (int i = 0; i < 4; ++i) out[i] = octets[3 - i];
    out[12] = static_cast<uint8_t>(port & 0xFF);
    out[13] = static_cast<uint8_t>(port >> 8);
    for (size_t i = 0; i < name.size() && i < 15; ++i) out[36 + i] = static_cast<uint8_t>(name[i]);
    return out;
}

class SessionRebootTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
        answerMode(device, 2);
        device.always(kMode, 0, Action::ack(kMode, 0, 0));
        device.setPayloadSize(kReset, 0);  // the reset goes out without payload bytes
        device.always(kReset, 0, Action::close());
        reportCommunication({127, 0, 0, 1}, device.port());
        session.setProgressFunction(progress.function());
        ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
        progress.clear();
    }
    void reportCommunication(std::array<uint8_t, 4> octets, uint16_t port, const std::string& name = "kiv-1") {
        device.always(kGetCommunication, 0, Action::record(kCommunication, 0, communicationRecord(octets, port, name)));
    }
    std::vector<uint16_t> framesAfterConnect() {
        std::vector<uint16_t> ids;
        for (const LoggedFrame& f : device.frames())
            if (f.connection == 1 && f.id != 3 && f.id != kGetSystem && f.id != 78 && f.id != 0) ids.push_back(f.id);
        return ids;
    }

    SimulatedDevice device;
    ProgressRecorder progress;
    CKiv session{fastSessionTimings()};
};

}  // namespace

TEST_F(SessionRebootTest, Reboot_DeviceComesBack_ReconnectedWithTimedProgress) {
    EXPECT_EQ(session.reboot(WaitFunction()), Result(0));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(device.connectionCount(), 2);
    EXPECT_EQ(framesAfterConnect(), (std::vector<uint16_t>{kGetCommunication, kMode, kReset}));
    EXPECT_EQ(session.loginLevel(), 0);
    EXPECT_EQ(session.loginPassword(), "");
    const std::vector<int> p = progress.get();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(std::vector<int>(p.end() - 2, p.end()), (std::vector<int>{100, 100}));
    EXPECT_EQ(session.systemMode(WaitFunction()), std::make_pair(Result(0), uint8_t{2})) << "usable again";
}

TEST_F(SessionRebootTest, Reboot_DeviceNeverComesBack_TimeOut) {
    device.refuse();
    const auto start = Clock::now();
    EXPECT_EQ(session.reboot(WaitFunction()), Result(ResultCode::ERR_TIME_OUT));
    EXPECT_GE(msBetween(start, Clock::now()), fastSessionTimings().reconnectAfterResetTimeoutMs);
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(session.disconnect(), Result(0)) << "a session left reconnecting can be closed";
    EXPECT_FALSE(session.commStack().tcpSocket().isActive());
}

TEST_F(SessionRebootTest, Reboot_DeviceNeverDrops_TimeOutNamingAccessRights) {
    device.always(kReset, 0, Action::silence());
    TraceCapture trace;
    EXPECT_EQ(session.reboot(WaitFunction()), Result(ResultCode::ERR_TIME_OUT));
    EXPECT_TRUE(session.isConnected());
    size_t named = 0;
    for (const auto& line : trace.lines()) named += line.text.find("Access rights might be insufficient.") != std::string::npos;
    EXPECT_EQ(named, 1u);
}

TEST_F(SessionRebootTest, Reboot_ForgedTarget_StaysOnTheCurrentAddress) {
    reportCommunication({10, 1, 2, 3}, 4242);
    TraceCapture trace;
    EXPECT_EQ(session.reboot(WaitFunction()), Result(0));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.commStack().remoteHost(), "127.0.0.1");
    EXPECT_EQ(session.commStack().remotePort(), device.port());
    size_t traced = 0;
    for (const auto& line : trace.lines())
        traced += line.level == trace::kWarning && line.text.find("not following the reported address '10.1.2.3'") !=
                                                       std::string::npos;
    EXPECT_EQ(traced, 1u);
}

TEST_F(SessionRebootTest, Reboot_DhcpNameTarget_StaysOnTheCurrentAddress) {
    reportCommunication({0, 0, 0, 0}, device.port(), "elsewhere");
    EXPECT_EQ(session.reboot(WaitFunction()), Result(0));
    EXPECT_EQ(session.commStack().remoteHost(), "127.0.0.1");
}

TEST_F(SessionRebootTest, Reboot_AddressTheHostSet_IsFollowed) {
    // Nothing listens on 127.0.0.2: following the record shows as the reconnection failing
    // with the code for changed parameters.
    session.noteAddressSetByHost("127.0.0.2");
    reportCommunication({127, 0, 0, 2}, device.port());
    EXPECT_EQ(session.reboot(WaitFunction()), Result(ResultCode::ERR_RECONNECT_AFTER_WRITEIP));
    EXPECT_EQ(session.commStack().remoteHost(), "127.0.0.2");
    session.disconnect();
}

TEST_F(SessionRebootTest, Reboot_SetupModeRefused_DeviceUntouched) {
    device.always(kMode, 0, Action::ack(kMode, 0, -1));
    EXPECT_EQ(session.reboot(WaitFunction()), Result(0x8300000C));
    EXPECT_TRUE(device.framesOf(kReset).empty());
    EXPECT_TRUE(session.isConnected());
}

TEST_F(SessionRebootTest, RebootAndDisconnect_EndsDisconnectedWithoutReadingParameters) {
    EXPECT_EQ(session.rebootAndDisconnect(WaitFunction()), Result(0));
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.commStack().tcpSocket().isActive());
    EXPECT_EQ(framesAfterConnect(), (std::vector<uint16_t>{kMode, kReset}));
    EXPECT_EQ(device.connectionCount(), 1);
    const std::vector<int> p = progress.get();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(std::vector<int>(p.end() - 2, p.end()), (std::vector<int>{100, 100}));
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0)) << "and can connect again";
}
