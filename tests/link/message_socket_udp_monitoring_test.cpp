/*
 * Sends datagrams to a CMessageSocketUDPMonitoring over loopback and checks what reaches its
 * owner. Received bytes are treated as a stream: one datagram may hold several frames, and a frame
 * may continue in the next datagram, so an unfinished rest is carried over until it is completed
 * or discarded. Datagrams are filtered by the device address set in the fixture. The short sleeps
 * give the receiving side time to take in a datagram before the test goes on.
 */
#include "link/message_socket_udp_monitoring.h"

#include <gtest/gtest.h>

#include <thread>

#include "kivUtilities/result.h"
#include "link_test_util.h"
#include "recording_owner.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Binds to port 0, which lets the system choose a free port, and then reads the port back as the
// target for the datagrams. The address 0x7F000001 is 127.0.0.1.
class MonitoringSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        registry.registerMessages(0, 0x020B06);
        ASSERT_EQ(0u, socket.connectTo(0));
        port = socket.udpSocket().boundPort();
        socket.setDeviceAddress(0x7F000001);
    }

    static Bytes systemMode(uint8_t value) { return frames::frame(107, 0, Bytes{value, 0, 0, 0}); }

    RecordingOwner owner;
    CMessageRegistry registry;
    CMessageSocketUDPMonitoring socket{owner, registry, fastTimings()};
    uint16_t port = 0;
};

}  // namespace

TEST_F(MonitoringSocketTest, TwoFramesInOneDatagram_GiveTwoMessagesInOrder) {
    Bytes both = systemMode(1);
    Bytes second = systemMode(2);
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, both));
    ASSERT_TRUE(owner.waitForMessages(2, 2000));
    EXPECT_EQ(1, owner.messages()[0].payload[0]);
    EXPECT_EQ(2, owner.messages()[1].payload[0]);
}

TEST_F(MonitoringSocketTest, FrameSplitOverTwoDatagrams_IsDecodedWithTheSecond) {
    Bytes frame = systemMode(5);
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, Bytes(frame.begin(), frame.begin() + 5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(owner.messages().empty());
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, Bytes(frame.begin() + 5, frame.end())));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    EXPECT_EQ(5, owner.messages()[0].payload[0]);
}

// The foreign datagram goes first and the accepted one serves as a marker: once message 2 has
// arrived, message 1 would have been there too had it been let through.
TEST_F(MonitoringSocketTest, DatagramsFromAnotherAddress_AreIgnored) {
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, systemMode(1), "127.0.0.9"));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, systemMode(2), "127.0.0.1"));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(1u, owner.messages().size());
    EXPECT_EQ(2, owner.messages()[0].payload[0]);
}

TEST_F(MonitoringSocketTest, DiscardPartialFrame_DropsTheHalfFrameOfTheLastSession) {
    Bytes frame = systemMode(5);
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, Bytes(frame.begin(), frame.begin() + 5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Without this call the five old bytes and the first three of the next frame would form a
    // false message with payload 5, 107, 0, 0.
    socket.discardPartialFrame();
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, systemMode(6)));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(1u, owner.messages().size());
    EXPECT_EQ(6, owner.messages()[0].payload[0]);
}

TEST_F(MonitoringSocketTest, AcknowledgementOnTheMonitoringPort_GoesToTheOwner) {
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, frames::ackFrame(34, 0, -12)));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    EXPECT_EQ(0, owner.messages()[0].id);
}

TEST_F(MonitoringSocketTest, OwnerThrows_BufferIsDroppedAndTheNextDatagramArrives) {
    std::atomic<bool> thrown{false};
    owner.setOnReceived([&](const CKivMessageInstance&) {
        // Only the first message throws. It is not recorded, so the single message awaited below
        // has to be the second.
        if (!thrown.exchange(true)) {
            throw std::runtime_error("owner fault");
        }
    });
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, systemMode(1)));
    ASSERT_TRUE(eventually([&] { return thrown.load(); }, 2000));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, systemMode(2)));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    EXPECT_EQ(2, owner.messages().back().payload[0]);
}

// The fixture has already connected the socket, and a further connect must report that instead of
// binding again.
TEST_F(MonitoringSocketTest, SecondConnect_IsRefused) {
    EXPECT_EQ(ResultCode::ERR_ALREADY_CONNECTED, socket.connectTo(0));
}
