#include "platform/tcp_stream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "platform/wake_event.h"
#include "support/simulated_device.h"

using namespace kivUtilities::platform;
using namespace kivtest;

namespace {

class TcpStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!insidePrivateNetwork()) GTEST_SKIP() << "opens sockets: runs only inside the private network namespace";
    }

    // Opens and connects a stream to the device; fails the test when that does not work.
    void connect(CTcpStream& stream, uint16_t port) {
        int error = 0;
        ASSERT_TRUE(stream.open(error));
        auto started = stream.startConnect(Ipv4Endpoint{0x7F000001, port}, error);
        ASSERT_NE(CTcpStream::ConnectStart::failed, started);
        ASSERT_EQ(CTcpStream::WaitResult::ready, stream.wait(true, 2000, nullptr, error));
        ASSERT_EQ(0, stream.pendingError());
    }

    long long msSince(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
};

}  // namespace

TEST_F(TcpStreamTest, Open_IsCloseOnExec) {
    CTcpStream stream;
    int error = 0;
    ASSERT_TRUE(stream.open(error));
    EXPECT_TRUE(stream.closeOnExec());
}

TEST_F(TcpStreamTest, Connect_ToARefusingPort_ReportsTheError) {
    SimulatedDevice device;
    device.refuse();
    CTcpStream stream;
    int error = 0;
    ASSERT_TRUE(stream.open(error));
    auto started = stream.startConnect(Ipv4Endpoint{0x7F000001, device.port()}, error);
    if (started == CTcpStream::ConnectStart::failed) {
        EXPECT_EQ(ECONNREFUSED, error);
    } else {
        ASSERT_EQ(CTcpStream::WaitResult::ready, stream.wait(true, 2000, nullptr, error));
        EXPECT_EQ(ECONNREFUSED, stream.pendingError());
    }
}

TEST_F(TcpStreamTest, StopEvent_EndsAWaitAtOnce) {
    SimulatedDevice device;
    CTcpStream stream;
    connect(stream, device.port());
    CWakeEvent stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop.signal();
    });
    const auto start = Clock::now();
    int error = 0;
    EXPECT_EQ(CTcpStream::WaitResult::stopped, stream.wait(false, 5000, &stop, error));
    EXPECT_LT(msSince(start), 1000);
    stopper.join();
}

TEST_F(TcpStreamTest, ShutdownFromAnotherThread_WakesAWaitingReader) {
    SimulatedDevice device;
    CTcpStream stream;
    connect(stream, device.port());
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stream.shutdownBoth();
    });
    int error = 0;
    const auto start = Clock::now();
    EXPECT_EQ(CTcpStream::WaitResult::ready, stream.wait(false, 5000, nullptr, error));
    EXPECT_LT(msSince(start), 1000);
    char buffer[16];
    EXPECT_EQ(CTcpStream::ReceiveStatus::closed, stream.receive(buffer, sizeof buffer).status);
    closer.join();
}

TEST_F(TcpStreamTest, Receive_ReturnsDataThenTheClose) {
    SimulatedDevice device;
    CTcpStream stream;
    connect(stream, device.port());
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    device.sendToClient({1, 2, 3});
    device.closeClient();
    int error = 0;
    char buffer[16];
    ASSERT_EQ(CTcpStream::WaitResult::ready, stream.wait(false, 2000, nullptr, error));
    auto first = stream.receive(buffer, sizeof buffer);
    ASSERT_EQ(CTcpStream::ReceiveStatus::data, first.status);
    EXPECT_EQ(3u, first.count);
    ASSERT_EQ(CTcpStream::WaitResult::ready, stream.wait(false, 2000, nullptr, error));
    EXPECT_EQ(CTcpStream::ReceiveStatus::closed, stream.receive(buffer, sizeof buffer).status);
}

TEST_F(TcpStreamTest, SendAll_ToAPeerThatDoesNotRead_StopsAtTheBoundWithAPartialSend) {
    SimulatedDevice device;
    device.setReading(false);
    CTcpStream stream;
    connect(stream, device.port());
    std::vector<char> huge(64 * 1024 * 1024, 'q');
    const auto start = Clock::now();
    auto sent = stream.sendAll(huge.data(), huge.size(), 150, nullptr);
    EXPECT_EQ(CTcpStream::SendStatus::partial, sent.status);
    EXPECT_GT(sent.sent, 0u);
    EXPECT_LT(sent.sent, huge.size());
    EXPECT_GE(msSince(start), 140);
    EXPECT_LT(msSince(start), 2000);
}

TEST_F(TcpStreamTest, SendAll_AfterThePeerReset_FailsWithoutSignal) {
    SimulatedDevice device;
    CTcpStream stream;
    connect(stream, device.port());
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    device.closeClient();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Without MSG_NOSIGNAL the second send to the dead peer raises SIGPIPE and ends the
    // test program.
    char byte = 1;
    CTcpStream::SendStatus last = CTcpStream::SendStatus::complete;
    for (int i = 0; i < 5 && last == CTcpStream::SendStatus::complete; ++i) {
        last = stream.sendAll(&byte, 1, 100, nullptr).status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(CTcpStream::SendStatus::nothingSent, last);
}
