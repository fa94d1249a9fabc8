#include "link/udp_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kivUtilities/result.h"
#include "link_test_util.h"
#include "platform/thread.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class DatagramSink {
public:
    CUdpSocket::ReceiveFunction function() {
        return [this](const ByteArray& data) {
            if (throwOnFirst && received().empty() && !thrown) {
                thrown = true;
                throw std::runtime_error("listener fault");
            }
            std::lock_guard<std::mutex> lock(mutex);
            datagrams.push_back(data);
        };
    }
    std::vector<ByteArray> received() const {
        std::lock_guard<std::mutex> lock(mutex);
        return datagrams;
    }
    bool waitFor(size_t count, int timeoutMs) const {
        return eventually([&] { return received().size() >= count; }, timeoutMs);
    }
    bool throwOnFirst = false;
    std::atomic<bool> thrown{false};

private:
    mutable std::mutex mutex;
    std::vector<ByteArray> datagrams;
};

class UdpSocketTest : public ::testing::Test {
protected:
    void SetUp() override { KIV_REQUIRE_PRIVATE_NETWORK(); }
};

ByteArray bytes(std::initializer_list<uint8_t> list) { return ByteArray(list); }

}  // namespace

TEST_F(UdpSocketTest, Connect_BindsAPortAndDeliversEachDatagram) {
    DatagramSink sink;
    CUdpSocket socket(sink.function(), fastTimings());
    ASSERT_EQ(0u, socket.connect(0));
    uint16_t port = socket.boundPort();
    ASSERT_NE(0, port);
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, {1, 2, 3}));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(port, {4}));
    ASSERT_TRUE(sink.waitFor(2, 2000));
    EXPECT_EQ(bytes({1, 2, 3}), sink.received()[0]);
    EXPECT_EQ(bytes({4}), sink.received()[1]);
}

TEST_F(UdpSocketTest, EmptyOversizeAndThrowingDatagrams_DoNotStopTheListener) {
    struct Case {
        const char* what;
        Bytes datagram;
        bool throws;
    };
    const Case cases[] = {
        {"an empty datagram", Bytes(), false},
        {"a datagram larger than the buffer", Bytes(9000, 7), false},
        {"a receive function that throws", Bytes{9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatagramSink sink;
        sink.throwOnFirst = c.throws;
        CUdpSocket socket(sink.function(), fastTimings());
        ASSERT_EQ(0u, socket.connect(0));
        ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), c.datagram));
        ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), {0xAA, 0xBB}));
        ASSERT_TRUE(sink.waitFor(1, 2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(1u, sink.received().size());
        EXPECT_EQ(bytes({0xAA, 0xBB}), sink.received()[0]);
        EXPECT_TRUE(socket.isConnected());
    }
}

TEST_F(UdpSocketTest, DatagramOfExactlyTheBufferSize_IsDelivered) {
    DatagramSink sink;
    CUdpSocket socket(sink.function(), fastTimings());
    ASSERT_EQ(0u, socket.connect(0));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), Bytes(8192, 3)));
    ASSERT_TRUE(sink.waitFor(1, 2000));
    EXPECT_EQ(8192u, sink.received()[0].size());
}

TEST_F(UdpSocketTest, AcceptedSender_DropsDatagramsFromOtherAddresses) {
    DatagramSink sink;
    CUdpSocket socket(sink.function(), fastTimings());
    ASSERT_EQ(0u, socket.connect(0));
    socket.setAcceptedSender(0x7F000001);
    ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), {1}, "127.0.0.2"));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), {2}, "127.0.0.1"));
    ASSERT_TRUE(sink.waitFor(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(1u, sink.received().size());
    EXPECT_EQ(bytes({2}), sink.received()[0]);
}

TEST_F(UdpSocketTest, Write_GoesToPortOneAndTheAnswerReturnsToTheBoundPort) {
    SimulatedDevice device;
    ASSERT_TRUE(device.startUdpResponder({0xCE, 0xEF}));
    DatagramSink sink;
    CUdpSocket socket(sink.function(), fastTimings());
    ASSERT_EQ(0u, socket.connect(0));
    EXPECT_EQ(0u, socket.write("127.0.0.1", bytes({0xCF, 0xEF, 0x20, 0x10})));
    ASSERT_TRUE(device.waitForUdp(1, 2000));
    EXPECT_EQ((Bytes{0xCF, 0xEF, 0x20, 0x10}), device.udpReceived()[0]);
    ASSERT_TRUE(sink.waitFor(1, 2000));
    EXPECT_EQ(bytes({0xCE, 0xEF}), sink.received()[0]);
}

TEST_F(UdpSocketTest, Write_EmptyDataOrNoSocketOrBadHost) {
    DatagramSink sink;
    CUdpSocket socket(sink.function(), fastTimings());
    EXPECT_EQ(0u, socket.write("127.0.0.1", ByteArray())) << "empty data is a no-op even unconnected";
    EXPECT_EQ(ResultCode::ERR_WRITE_DATA, socket.write("127.0.0.1", bytes({1})));
    ASSERT_EQ(0u, socket.connect(0));
    EXPECT_EQ(ResultCode::ERR_WRITE_DATA, socket.write("no such host", bytes({1})));
}

TEST_F(UdpSocketTest, Connect_PortInUseOrTwice) {
    DatagramSink sink;
    CUdpSocket first(sink.function(), fastTimings());
    ASSERT_EQ(0u, first.connect(0));
    EXPECT_EQ(ResultCode::ERR_ALREADY_CONNECTED, first.connect(0));
    CUdpSocket second(sink.function(), fastTimings());
    EXPECT_EQ(ResultCode::ERR_ADDRESS_ALREADY_IN_USE, second.connect(first.boundPort()));
    EXPECT_EQ(0u, second.boundPort());
    EXPECT_EQ(0u, second.connect(0)) << "a failed connect leaves the socket idle";
}

TEST_F(UdpSocketTest, Disconnect_IsPromptAndTheSocketConnectsAgain) {
    const int threadsBefore = platform::CThread::liveCount();
    DatagramSink sink;
    CUdpSocket socket(sink.function());
    socket.disconnect();
    ASSERT_EQ(0u, socket.connect(0));
    const auto start = Clock::now();
    socket.disconnect();
    EXPECT_LT(msBetween(start, Clock::now()), 300);
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount());
    EXPECT_EQ(0u, socket.boundPort());
    ASSERT_EQ(0u, socket.connect(0));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), {5}));
    ASSERT_TRUE(sink.waitFor(1, 2000));
}

TEST_F(UdpSocketTest, DisconnectFromTheReceiveFunction_StopsTheListenerAndTheOwnerConnectsAgain) {
    const int threadsBefore = platform::CThread::liveCount();
    DatagramSink sink;
    std::atomic<long long> disconnectMs{-1};
    CUdpSocket* self = nullptr;
    CUdpSocket socket(
        [&](const ByteArray&) {
            const auto start = Clock::now();
            self->disconnect();
            disconnectMs = msBetween(start, Clock::now());
        },
        fastTimings());
    self = &socket;
    ASSERT_EQ(0u, socket.connect(0));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(socket.boundPort(), {1}));
    ASSERT_TRUE(eventually([&] { return disconnectMs.load() >= 0; }, 2000));
    EXPECT_LT(disconnectMs.load(), 100) << "the listener does not wait for itself";
    EXPECT_TRUE(eventually([&] { return !socket.isConnected(); }, 1000));
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount());
    // The owner's connect completes the disconnect and starts a new listener.
    ASSERT_EQ(0u, socket.connect(0));
    EXPECT_TRUE(socket.isConnected());
    socket.disconnect();
    EXPECT_FALSE(socket.isConnected());
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount());
}
