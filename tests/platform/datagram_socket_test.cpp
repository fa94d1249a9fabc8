#include "platform/datagram_socket.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/wake_event.h"
#include "support/simulated_device.h"

using namespace kivUtilities::platform;
using namespace kivtest;

namespace {

class DatagramSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!insidePrivateNetwork()) GTEST_SKIP() << "opens sockets: runs only inside the private network namespace";
        int error = 0;
        ASSERT_TRUE(socket.open(error));
        ASSERT_EQ(CDatagramSocket::BindStatus::ok, socket.bind(0, error));
        port = socket.localPort(error);
        ASSERT_NE(0, port);
    }
    CDatagramSocket socket;
    uint16_t port = 0;
    uint8_t buffer[64];
};

}  // namespace

TEST_F(DatagramSocketTest, Open_IsCloseOnExec) { EXPECT_TRUE(socket.closeOnExec()); }

TEST_F(DatagramSocketTest, Receive_ReportsLengthSenderAndTruncation) {
    struct Case {
        Bytes datagram;
        const char* from;
        CDatagramSocket::ReceiveStatus status;
    };
    const Case cases[] = {
        {Bytes{1, 2, 3}, "127.0.0.1", CDatagramSocket::ReceiveStatus::datagram},
        {Bytes(), "127.0.0.3", CDatagramSocket::ReceiveStatus::datagram},
        {Bytes(64, 9), "127.0.0.1", CDatagramSocket::ReceiveStatus::datagram},
        {Bytes(65, 9), "127.0.0.2", CDatagramSocket::ReceiveStatus::truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datagram.size());
        ASSERT_TRUE(SimulatedDevice::sendDatagram(port, c.datagram, c.from));
        auto received = socket.receive(buffer, sizeof buffer, 2000, nullptr);
        EXPECT_EQ(c.status, received.status);
        EXPECT_EQ(c.datagram.size(), received.count);
        uint32_t expectedSender = 0;
        ASSERT_TRUE(parseIPv4(c.from, expectedSender));
        EXPECT_EQ(expectedSender, received.sender.address);
    }
}

TEST_F(DatagramSocketTest, Receive_EndsOnTheStopEventOrTheTimeout) {
    CWakeEvent stop;
    EXPECT_EQ(CDatagramSocket::ReceiveStatus::timeout, socket.receive(buffer, sizeof buffer, 30, &stop).status);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop.signal();
    });
    const auto start = Clock::now();
    EXPECT_EQ(CDatagramSocket::ReceiveStatus::stopped, socket.receive(buffer, sizeof buffer, -1, &stop).status);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
    stopper.join();
}

TEST_F(DatagramSocketTest, Bind_APortInUse_ReportsAddressInUse) {
    CDatagramSocket other;
    int error = 0;
    ASSERT_TRUE(other.open(error));
    EXPECT_EQ(CDatagramSocket::BindStatus::addressInUse, other.bind(port, error));
}
