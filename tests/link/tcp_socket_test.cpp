#include "link/tcp_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivUtilities/result.h"
#include "link_test_util.h"
#include "platform/thread.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

struct SocketEvent {
    enum Kind { connected, lost, data } kind;
    uint32_t code = 0;
    std::string bytes;
    Clock::time_point time;
};

class RecordingListener : public CTcpSocket::IListener {
public:
    void stateChanged(bool connected, uint32_t error) override {
        if (onState) onState(connected, error);
        add({connected ? SocketEvent::connected : SocketEvent::lost, error, std::string(), Clock::now()});
    }
    void onReceived(const std::string& bytes) override {
        if (onBytes) onBytes(bytes);
        if (!bytes.empty()) add({SocketEvent::data, 0, bytes, Clock::now()});
    }

    std::vector<SocketEvent> events() const {
        std::lock_guard<std::mutex> lock(mutex);
        return recorded;
    }
    std::vector<SocketEvent> eventsOf(SocketEvent::Kind kind) const {
        std::vector<SocketEvent> out;
        for (const auto& e : events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    std::string received() const {
        std::string all;
        for (const auto& e : eventsOf(SocketEvent::data)) all += e.bytes;
        return all;
    }
    bool waitFor(SocketEvent::Kind kind, size_t count, int timeoutMs) const {
        return eventually([&] { return eventsOf(kind).size() >= count; }, timeoutMs);
    }

    std::function<void(bool, uint32_t)> onState;
    std::function<void(const std::string&)> onBytes;

private:
    void add(SocketEvent e) {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(std::move(e));
    }
    mutable std::mutex mutex;
    std::vector<SocketEvent> recorded;
};

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class TcpSocketTest : public ::testing::Test {
protected:
    void SetUp() override { KIV_REQUIRE_PRIVATE_NETWORK(); }
};

}  // namespace

TEST_F(TcpSocketTest, Connect_ReportsConnectedAndDeliversDeviceBytes) {
    SimulatedDevice device;
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    EXPECT_FALSE(socket.isActive());
    EXPECT_EQ(0u, socket.connectTo("127.0.0.1", device.port()));
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    EXPECT_TRUE(socket.isActive());
    EXPECT_EQ(0x7F000001u, socket.peerAddress());
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    device.sendToClient({'h', 'e', 'l', 'l', 'o'});
    ASSERT_TRUE(eventually([&] { return listener.received() == "hello"; }, 2000));
    EXPECT_EQ(0u, socket.closeConnection());
    EXPECT_TRUE(listener.eventsOf(SocketEvent::lost).empty()) << "a requested close reports nothing";
}

TEST_F(TcpSocketTest, DataArrivingWithTheConnect_IsDelivered) {
    SimulatedDevice device;
    device.setGreeting({'g', 'r', 'e', 'e', 't'});
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(eventually([&] { return listener.received() == "greet"; }, 2000));
    auto events = listener.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(SocketEvent::connected, events.front().kind) << "the connect is reported before its bytes";
}

TEST_F(TcpSocketTest, DataSentWithTheClose_IsReadBeforeTheLoss) {
    SimulatedDevice device;
    Bytes last(20000, 'x');
    device.always(7, 0, Action::send(last));
    device.on(7, 1, {Action::close()});
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    // The device sends 20000 bytes and closes right after, in one go.
    Bytes both = frames::frame(7, 0);
    Bytes second = frames::frame(7, 1);
    both.insert(both.end(), second.begin(), second.end());
    std::string wire(both.begin(), both.end());
    ASSERT_EQ(0u, socket.write(wire.data(), static_cast<int>(wire.size())));
    ASSERT_TRUE(listener.waitFor(SocketEvent::lost, 1, 3000));
    auto events = listener.events();
    std::string before;
    for (const auto& e : events) {
        if (e.kind == SocketEvent::lost) break;
        if (e.kind == SocketEvent::data) before += e.bytes;
    }
    EXPECT_EQ(text(last), before);
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, listener.eventsOf(SocketEvent::lost).front().code);
}

TEST_F(TcpSocketTest, DeviceClose_ReportsLossAfterThePauseAndReconnects) {
    SimulatedDevice device;
    RecordingListener listener;
    auto timings = fastTimings();
    timings.closePauseMs = 300;
    timings.reconnectPauseMs = 200;
    CTcpSocket socket(&listener, timings);
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    const auto closedAt = Clock::now();
    device.closeClient();
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 2, 3000));
    auto lost = listener.eventsOf(SocketEvent::lost);
    ASSERT_EQ(1u, lost.size());
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, lost[0].code);
    EXPECT_GE(msBetween(closedAt, lost[0].time), 290);
    EXPECT_LT(msBetween(closedAt, lost[0].time), 900);
    ASSERT_TRUE(device.waitForConnections(2, 2000));
    auto accepts = device.acceptTimes();
    ASSERT_EQ(2u, accepts.size());
    EXPECT_GE(msBetween(lost[0].time, accepts[1]), 190);
    EXPECT_LT(msBetween(lost[0].time, accepts[1]), 800);
}

// Runs with the real pauses: 1000 ms before the loss is reported, 1000 ms more before the
// next attempt.
TEST_F(TcpSocketTest, DeviceClose_WithTheRealPauses_ReconnectsAboutTwoSecondsLater) {
    SimulatedDevice device;
    RecordingListener listener;
    CTcpSocket socket(&listener);
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    const auto closedAt = Clock::now();
    device.closeClient();
    ASSERT_TRUE(device.waitForConnections(2, 4000));
    auto lost = listener.eventsOf(SocketEvent::lost);
    ASSERT_EQ(1u, lost.size());
    EXPECT_GE(msBetween(closedAt, lost[0].time), 990);
    EXPECT_LT(msBetween(closedAt, lost[0].time), 1300);
    EXPECT_GE(msBetween(closedAt, device.acceptTimes()[1]), 1990);
    EXPECT_LT(msBetween(closedAt, device.acceptTimes()[1]), 2500);
}

TEST_F(TcpSocketTest, DeviceThatComesBack_IsReconnectedWithoutHelp) {
    SimulatedDevice device;
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    device.comeBackAfter(500);
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 2, 3000));
    auto lost = listener.eventsOf(SocketEvent::lost);
    ASSERT_GE(lost.size(), 2u);
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, lost[0].code);
    EXPECT_EQ(ResultCode::ERR_CONNECT, lost[1].code) << "refused while the device is away";
    // The kernel completes the handshake before the device's thread takes the connection.
    EXPECT_TRUE(device.waitForConnections(2, 1000));
    EXPECT_EQ(2, device.connectionCount());
}

// Runs with the real 1000 ms pause.
TEST_F(TcpSocketTest, RefusedPort_ReportsConnectFailureAboutOncePerSecond) {
    SimulatedDevice device;
    device.refuse();
    RecordingListener listener;
    CTcpSocket socket(&listener);
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::lost, 3, 4000));
    auto lost = listener.eventsOf(SocketEvent::lost);
    for (const auto& e : lost) EXPECT_EQ(ResultCode::ERR_CONNECT, e.code);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_GE(msBetween(lost[i - 1].time, lost[i].time), 950);
        EXPECT_LT(msBetween(lost[i - 1].time, lost[i].time), 1400);
    }
    EXPECT_TRUE(listener.eventsOf(SocketEvent::connected).empty());
    EXPECT_FALSE(socket.isActive()) << "not active during the pause";
}

// Runs with the real 3000 ms connect limit and 100 ms slices.
TEST_F(TcpSocketTest, SilentPeer_TimesOutAfterTheConnectLimit) {
    SimulatedDevice device;
    device.becomeSilent();
    RecordingListener listener;
    CTcpSocket socket(&listener);
    const auto start = Clock::now();
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(eventually([&] { return socket.isActive(); }, 500));
    ASSERT_TRUE(listener.waitFor(SocketEvent::lost, 1, 5000));
    auto lost = listener.eventsOf(SocketEvent::lost);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, lost[0].code);
    EXPECT_GE(msBetween(start, lost[0].time), 2990);
    EXPECT_LT(msBetween(start, lost[0].time), 3300);
    const auto closing = Clock::now();
    EXPECT_EQ(0u, socket.closeConnection());
    EXPECT_LT(msBetween(closing, Clock::now()), 300) << "a close during the pause ends it at once";
}

TEST_F(TcpSocketTest, UnresolvableHost_ReportsNoHost) {
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    // A name the resolver rejects without asking any server.
    socket.connectTo("no such host", 5555);
    ASSERT_TRUE(listener.waitFor(SocketEvent::lost, 1, 3000));
    EXPECT_EQ(ResultCode::ERR_CONNECT_NO_HOST, listener.eventsOf(SocketEvent::lost)[0].code);
}

TEST_F(TcpSocketTest, HostWithLeadingZeros_ConnectsToTheNormalisedAddress) {
    SimulatedDevice device;
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    socket.connectTo("127.000.000.001", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    EXPECT_EQ("127.000.000.001", socket.remoteHost());
}

TEST_F(TcpSocketTest, SecondConnectTo_KeepsTheConnectionAndUsesTheNewTargetNextTime) {
    SimulatedDevice first, second;
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    socket.connectTo("127.0.0.1", first.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    ASSERT_TRUE(first.waitForConnections(1, 2000));
    int threadsBefore = platform::CThread::liveCount();
    socket.connectTo("127.0.0.1", second.port());
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount()) << "no second worker thread";
    EXPECT_EQ(1, first.connectionCount());
    EXPECT_TRUE(first.clientConnected());
    first.closeClient();
    ASSERT_TRUE(second.waitForConnections(1, 3000));
    EXPECT_EQ(1, first.connectionCount());
}

TEST_F(TcpSocketTest, CloseConnection_IsIdempotentAndLeavesNoThread) {
    const int threadsBefore = platform::CThread::liveCount();
    SimulatedDevice device;
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    EXPECT_EQ(0u, socket.closeConnection()) << "nothing started yet";
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    const auto start = Clock::now();
    EXPECT_EQ(0u, socket.closeConnection());
    EXPECT_LT(msBetween(start, Clock::now()), 300);
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount());
    EXPECT_EQ(0u, socket.closeConnection());
    EXPECT_FALSE(socket.isActive());
    EXPECT_TRUE(device.waitForClientClosed(1000));
    EXPECT_EQ(ResultCode::ERR_WRITE_DATA, socket.write("ab", 2));
}

TEST_F(TcpSocketTest, CloseConnection_FromTheWorkerThread_IsDeferredToTheOwner) {
    const int threadsBefore = platform::CThread::liveCount();
    SimulatedDevice device;
    RecordingListener listener;
    {
        CTcpSocket socket(&listener, fastTimings());
        std::atomic<uint32_t> fromWorker{0xFFFFFFFF};
        listener.onState = [&](bool connected, uint32_t) {
            if (connected) fromWorker = socket.closeConnection();
        };
        socket.connectTo("127.0.0.1", device.port());
        ASSERT_TRUE(eventually([&] { return fromWorker.load() == 0; }, 2000));
        ASSERT_TRUE(device.waitForConnections(1, 2000));
        ASSERT_TRUE(device.waitForClientClosed(2000)) << "the worker ends the connection";
        // Well past the reconnect pause, while the socket still lives.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * fastTimings().reconnectPauseMs));
        EXPECT_EQ(1, device.connectionCount()) << "no reconnection after the close";
        EXPECT_EQ(0u, socket.closeConnection());
    }
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount());
}

TEST_F(TcpSocketTest, CloseConnection_ListenerSlowerThanTheCloseWait_TimesOutButJoins) {
    const int threadsBefore = platform::CThread::liveCount();
    SimulatedDevice device;
    RecordingListener listener;
    auto timings = fastTimings();
    timings.closeWaitMs = 200;
    CTcpSocket socket(&listener, timings);
    std::atomic<bool> inside{false};
    listener.onBytes = [&](const std::string& bytes) {
        if (bytes.empty()) return;
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    };
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    device.sendToClient({1});
    ASSERT_TRUE(eventually([&] { return inside.load(); }, 2000));
    const auto start = Clock::now();
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, socket.closeConnection());
    EXPECT_GE(msBetween(start, Clock::now()), 190);
    EXPECT_EQ(threadsBefore, platform::CThread::liveCount()) << "the worker is joined all the same";
}

TEST_F(TcpSocketTest, Write_SendsLargeFramesWhole) {
    SimulatedDevice device;
    device.setPayloadSize(9, 3 * 1024 * 1024);
    RecordingListener listener;
    // The bound covers the whole frame: leave a busy machine time to drain 3 MB.
    auto timings = fastTimings();
    timings.writeTimeoutMs = 5000;
    CTcpSocket socket(&listener, timings);
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    Bytes big = frames::frame(9, 0, Bytes(3 * 1024 * 1024, 0x5A));
    ASSERT_EQ(0u, socket.write(reinterpret_cast<const char*>(big.data()), static_cast<int>(big.size())));
    ASSERT_TRUE(device.waitForFrames(1, 5000));
    EXPECT_EQ(big.size(), device.rawBytes().size());
}

TEST_F(TcpSocketTest, Write_ThatCannotFinish_TakesTheConnectionDown) {
    SimulatedDevice device;
    device.setReading(false);
    RecordingListener listener;
    auto timings = fastTimings();
    timings.writeTimeoutMs = 200;
    CTcpSocket socket(&listener, timings);
    socket.connectTo("127.0.0.1", device.port());
    ASSERT_TRUE(listener.waitFor(SocketEvent::connected, 1, 2000));
    std::string huge(64 * 1024 * 1024, 'z');
    const auto start = Clock::now();
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, socket.write(huge.data(), static_cast<int>(huge.size())));
    EXPECT_LT(msBetween(start, Clock::now()), 2000);
    ASSERT_TRUE(listener.waitFor(SocketEvent::lost, 1, 3000)) << "half a frame ends the session";
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, listener.eventsOf(SocketEvent::lost)[0].code);
}

TEST_F(TcpSocketTest, Write_WithoutConnection_FailsWithWriteData) {
    RecordingListener listener;
    CTcpSocket socket(&listener, fastTimings());
    EXPECT_EQ(ResultCode::ERR_WRITE_DATA, socket.write("abc", 3));
}
