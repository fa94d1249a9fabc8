#include "link/kiv_comm_stack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "kivUtilities/result.h"
#include "platform/thread.h"
#include "stack_test_util.h"
#include "trace_capture.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetMode = 35;
constexpr uint16_t kMode = 34;

class CommStackTest : public ::testing::Test {
protected:
    void SetUp() override { KIV_REQUIRE_PRIVATE_NETWORK(); }

    void connect(CKivCommStack& stack, SimulatedDevice& device, bool monitoring = false) {
        ASSERT_EQ(0u, stack.initialize(monitoring));
        ASSERT_EQ(0u, stack.connectTo("127.0.0.1", device.port(), 0));
    }
    static Bytes systemMode(uint8_t value) { return frames::frame(107, 0, Bytes{value, 0, 0, 0}); }
    // Makes the stack ready and leaves an 8 s command request unanswered on another thread,
    // returning once the device has received it.
    std::future<RequestResult> unansweredCommand(CKivCommStack& stack, SimulatedDevice& device) {
        device.always(kGetMode, 0, Action::silence());
        connect(stack, device);
        EXPECT_TRUE(waitReady(stack, 3000));
        auto waiting = std::async(std::launch::async, [&stack] {
            return stack.blockingTcpSend(CKivMessageInstance(kGetMode, 0, ByteArray()), 8000);
        });
        EXPECT_TRUE(device.waitForFramesOf(kGetMode, 1, 2000));
        return waiting;
    }
};

}  // namespace

TEST_F(CommStackTest, FreshStack_IsNeitherReadyNorFailedAndRefusesRequests) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    EXPECT_FALSE(stack.isReady());
    EXPECT_FALSE(stack.initializationFailed());
    EXPECT_EQ(ConnectionStatus::kNotConnected, stack.status());
    RequestResult r = stack.blockingTcpSend(CKivMessageInstance(kGetMode, 0, ByteArray()), 500);
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, r.resultCode);
    EXPECT_TRUE(r.response.isNone());
    EXPECT_EQ(CKivCommStack::VersionRecord{}, stack.version()) << "zero-filled before the first initialisation";
    EXPECT_EQ(0, device.connectionCount());
}

TEST_F(CommStackTest, StandardDevice_BecomesReadyWithItsVersionAndMessageSet) {
    DeviceIdentity identity;
    SimulatedDevice device(identity);
    CKivCommStack stack(fastTimings());
    connect(stack, device);
    ASSERT_TRUE(waitReady(stack, 3000));
    EXPECT_EQ(0u, stack.status());
    EXPECT_EQ(0, stack.versionType());
    EXPECT_EQ(0x010203u, stack.firmwareVersion());
    EXPECT_EQ(0x020B06u, stack.protocolVersion());
    EXPECT_EQ(identity.deviceType, stack.boardType());
    const CKivCommStack::VersionRecord record = stack.version();
    EXPECT_EQ(frames::versionRecord(identity), Bytes(record.begin(), record.end()));
    EXPECT_NE(nullptr, stack.registry().prototype(203)) << "the Standard set: measure stream";
    EXPECT_NE(nullptr, stack.registry().prototype(78)) << "protocol 2.x: packet version";
    EXPECT_TRUE(device.framesOf(74).empty()) << "no fieldbus state for a Standard device";
    // Commands now get through.
    device.always(kGetMode, 0, Action::record(kMode, 0, Bytes{2, 0, 0, 0}));
    RequestResult r = stack.blockingTcpSend(CKivMessageInstance(kGetMode, 0, ByteArray()), 2000);
    EXPECT_EQ(0u, r.resultCode);
    EXPECT_EQ(kMode, r.response.id);
}

TEST_F(CommStackTest, VersionAnsweredOnlyAfterThreeTimeOuts_BecomesReady) {
    SimulatedDevice device;
    device.on(3, 0, {Action::silence(), Action::silence(), Action::silence()},
              Action::record(2, 0, frames::versionRecord(DeviceIdentity())));
    auto timings = fastTimings();
    TraceCapture trace;
    CKivCommStack stack(timings);
    const auto start = Clock::now();
    connect(stack, device);
    ASSERT_TRUE(waitReady(stack, 4000));
    EXPECT_GE(msBetween(start, Clock::now()), 3 * timings.initAttemptTimeoutMs);
    EXPECT_EQ(4u, device.framesOf(3).size()) << "each attempt is a new request";
    EXPECT_EQ(3u, trace.count(kivUtilities::trace::kError, "Querying MSG_GET_VERSION.0 failed (time out)."));
}

// The real 1000 ms per attempt.
TEST_F(CommStackTest, VersionAttempt_WaitsTheRealSecondBeforeTheNextTry) {
    SimulatedDevice device;
    device.on(3, 0, {Action::silence()}, Action::record(2, 0, frames::versionRecord(DeviceIdentity())));
    CKivCommStack stack;
    connect(stack, device);
    ASSERT_TRUE(device.waitForFramesOf(3, 2, 3000));
    auto versions = device.framesOf(3);
    EXPECT_GE(msBetween(versions[0].time, versions[1].time), 990);
    EXPECT_LT(msBetween(versions[0].time, versions[1].time), 1400);
    ASSERT_TRUE(waitReady(stack, 2000));
}

TEST_F(CommStackTest, FieldbusState_DecidesReadiness) {
    struct Case {
        uint32_t ieVersion;
        bool ready;
        uint32_t status;
    };
    const Case cases[] = {
        {0x100, true, 0}, {0x200, true, 0}, {0x300, true, 0}, {0x400, false, ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ieVersion);
        DeviceIdentity identity;
        identity.programType = 6;
        SimulatedDevice device(identity);
        device.setIdentity(identity, c.ieVersion);
        CKivCommStack stack(fastTimings());
        connect(stack, device);
        ASSERT_TRUE(eventually([&] { return stack.isReady() || stack.initializationFailed(); }, 3000));
        EXPECT_EQ(c.ready, stack.isReady());
        EXPECT_EQ(c.status, stack.status());
        EXPECT_EQ(c.ieVersion, stack.ieProtocolVersion());
        ASSERT_EQ(1u, device.framesOf(74).size());
        EXPECT_EQ(5000, device.framesOf(74)[0].index);
    }
}

TEST_F(CommStackTest, FieldbusStateNeverAnswered_FailsAfterFifteenAttempts) {
    DeviceIdentity identity;
    identity.programType = 6;
    SimulatedDevice device(identity);
    device.always(74, 5000, Action::silence());
    auto timings = fastTimings();
    timings.initAttemptTimeoutMs = 30;
    TraceCapture trace;
    CKivCommStack stack(timings);
    connect(stack, device);
    ASSERT_TRUE(waitFailed(stack, 5000));
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, stack.status());
    EXPECT_EQ(15u, device.framesOf(74).size());
    EXPECT_EQ(14u, trace.count(kivUtilities::trace::kInformation, "Querying MSG_GET_FIELDBUS.5000 timed out. Next try..."));
    EXPECT_EQ(1u, trace.count(kivUtilities::trace::kError, "Querying MSG_GET_FIELDBUS.5000 failed (time out)."));
}

TEST_F(CommStackTest, AcknowledgementToTheVersionRequest_FailsTheInitialisation) {
    struct Case {
        int16_t ackCode;
        uint32_t status;
    };
    const Case cases[] = {{0, ResultCode::ERR_INVALID_DATA}, {-12, ResultCode::ERR_BUSY}, {-1, ResultCode::ERR_ACCESS_RIGHTS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ackCode);
        SimulatedDevice device;
        device.always(3, 0, Action::ack(3, 0, c.ackCode));
        CKivCommStack stack(fastTimings());
        connect(stack, device);
        ASSERT_TRUE(waitFailed(stack, 3000));
        EXPECT_EQ(c.status, stack.status());
        EXPECT_FALSE(stack.isReady());
        EXPECT_EQ(CKivCommStack::VersionRecord{}, stack.version()) << "an ACK is never read as the record";
    }
}

TEST_F(CommStackTest, AnswerForAnotherRequest_IsNotTakenForTheVersion) {
    SimulatedDevice device;
    device.on(3, 0, {Action::record(2, 1, frames::versionRecord(DeviceIdentity()))},
              Action::record(2, 0, frames::versionRecord(DeviceIdentity())));
    auto timings = fastTimings();
    CKivCommStack stack(timings);
    connect(stack, device);
    ASSERT_TRUE(waitReady(stack, 3000)) << "a wrong index is no answer: the next attempt succeeds";
    EXPECT_EQ(2u, device.framesOf(3).size());
}

TEST_F(CommStackTest, PacketVersionAcknowledged_TriggersOneVersionReRead) {
    DeviceIdentity identity;
    SimulatedDevice device(identity);
    CKivCommStack stack(fastTimings());
    connect(stack, device);
    ASSERT_TRUE(waitReady(stack, 3000));
    DeviceIdentity updated = identity;
    updated.firmware = {9, 9, 9};
    device.setIdentity(updated);
    device.always(78, 0, Action::ack(78, 0, 0));
    RequestResult r = stack.blockingTcpSend(CKivMessageInstance(78, 0, ByteArray{1, 0, 0, 0}), 2000);
    EXPECT_EQ(0u, r.resultCode);
    EXPECT_EQ(0, r.response.id) << "the caller gets the ACK of its own request";
    auto all = device.frames();
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(78, all[1].id);
    EXPECT_EQ(3, all[2].id);
    EXPECT_EQ(0x090909u, stack.firmwareVersion());
    // A refused packet version reads nothing.
    device.always(78, 0, Action::ack(78, 0, -4));
    stack.blockingTcpSend(CKivMessageInstance(78, 0, ByteArray{1, 0, 0, 0}), 2000);
    EXPECT_EQ(4u, device.frames().size());
}

TEST_F(CommStackTest, ConnectTwice_IsRefusedAndTheStatusStays) {
    SimulatedDevice device;
    device.always(3, 0, Action::silence());
    CKivCommStack stack(fastTimings());
    connect(stack, device);
    ASSERT_TRUE(device.waitForConnections(1, 2000));
    EXPECT_EQ(ResultCode::ERR_ALREADY_CONNECTED, stack.connectTo("127.0.0.1", device.port(), 0));
    EXPECT_EQ(ConnectionStatus::kBusy, stack.status());
}

TEST_F(CommStackTest, MonitoringPortInUse_ReturnsItsErrorAndStartsNoConnection) {
    SimulatedDevice device;
    CKivCommStack holder(fastTimings());
    ASSERT_EQ(0u, holder.initialize(true));
    ASSERT_EQ(0u, holder.monitoringSocket().connectTo(0));
    uint16_t taken = holder.monitoringSocket().udpSocket().boundPort();
    CKivCommStack stack(fastTimings());
    ASSERT_EQ(0u, stack.initialize(true));
    EXPECT_EQ(ResultCode::ERR_ADDRESS_ALREADY_IN_USE, stack.connectTo("127.0.0.1", device.port(), taken));
    EXPECT_EQ(ConnectionStatus::kNotConnected, stack.status());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, device.connectionCount());
}

TEST_F(CommStackTest, Reconnect_KeepsTheDispatcherListenersAndBecomesReadyAgain) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    RecordingDispatchListener listener({107});
    stack.dispatcher().addListener(&listener);
    connect(stack, device);
    ASSERT_TRUE(waitReady(stack, 3000));
    device.sendToClient(systemMode(1));
    ASSERT_TRUE(listener.waitFor(1, 2000));
    device.closeClient();
    ASSERT_TRUE(eventually([&] { return !stack.isReady(); }, 2000));
    ASSERT_TRUE(eventually([&] { return stack.status() == ConnectionStatus::kNotConnected; }, 2000));
    ASSERT_TRUE(waitReady(stack, 3000));
    EXPECT_EQ(2, device.connectionCount());
    device.sendToClient(systemMode(2));
    ASSERT_TRUE(listener.waitFor(2, 2000));
    EXPECT_EQ(2, listener.messages()[1].payload[0]);
    stack.dispatcher().removeListener(&listener);
}

TEST_F(CommStackTest, MessagesBeforeTheInitialisation_AreDropped) {
    SimulatedDevice device;
    auto timings = fastTimings();
    timings.initAttemptTimeoutMs = 1000;
    device.always(3, 0, Action::record(2, 0, frames::versionRecord(DeviceIdentity()), 300));
    CKivCommStack stack(timings);
    RecordingDispatchListener listener;
    stack.dispatcher().addListener(&listener);
    connect(stack, device, true);
    ASSERT_TRUE(device.waitForFramesOf(3, 1, 2000));
    uint16_t udpPort = stack.monitoringSocket().udpSocket().boundPort();
    ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, systemMode(1)));
    ASSERT_TRUE(waitReady(stack, 3000));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, systemMode(2)));
    ASSERT_TRUE(listener.waitFor(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(1u, listener.messages().size());
    EXPECT_EQ(2, listener.messages()[0].payload[0]);
    stack.dispatcher().removeListener(&listener);
}

TEST_F(CommStackTest, Monitoring_TwoFramesInADatagramAndOnlyFromTheDevice) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    RecordingDispatchListener listener({107});
    stack.dispatcher().addListener(&listener);
    connect(stack, device, true);
    ASSERT_TRUE(waitReady(stack, 3000));
    uint16_t udpPort = stack.monitoringSocket().udpSocket().boundPort();
    Bytes both = systemMode(1);
    Bytes second = systemMode(2);
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, systemMode(9), "127.0.0.5"));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, Bytes()));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, Bytes(9000, 1)));
    ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, both));
    ASSERT_TRUE(listener.waitFor(2, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto got = listener.messages();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(1, got[0].payload[0]);
    EXPECT_EQ(2, got[1].payload[0]);
    stack.dispatcher().removeListener(&listener);
}

TEST_F(CommStackTest, SpectrumFragments_ReachListenersOnlyAsTheAssembledSpectrum) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    RecordingDispatchListener listener;
    stack.dispatcher().addListener(&listener);
    connect(stack, device, true);
    ASSERT_TRUE(waitReady(stack, 3000));
    uint16_t udpPort = stack.monitoringSocket().udpSocket().boundPort();
    const uint16_t counts[3] = {400, 400, 200};
    for (uint8_t n = 0; n < 3; ++n) {
        std::vector<float> values(counts[n], static_cast<float>(n));
        ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, frames::frame(201, 2, frames::spectrumFragment(n, 3, values))));
    }
    ASSERT_TRUE(listener.waitFor(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto got = listener.messages();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(1024, got[0].id);
    EXPECT_EQ(2, got[0].index);
    ASSERT_EQ(4108u, got[0].payload.size());
    EXPECT_EQ(1000, got[0].payload[2] | (got[0].payload[3] << 8));
    stack.dispatcher().removeListener(&listener);
}

TEST_F(CommStackTest, Finalize_ReturnsPromptlyAndLeavesNoLibraryThread) {
    const int threads = platform::CThread::liveCount();
    SimulatedDevice device;
    {
        CKivCommStack stack;
        connect(stack, device, true);
        ASSERT_TRUE(waitReady(stack, 3000));
        EXPECT_GT(platform::CThread::liveCount(), threads);
        const auto start = Clock::now();
        EXPECT_EQ(0u, stack.finalize());
        EXPECT_LT(msBetween(start, Clock::now()), 500);
        EXPECT_EQ(threads, platform::CThread::liveCount());
        EXPECT_FALSE(stack.isReady());
        EXPECT_EQ(ConnectionStatus::kNotConnected, stack.status());
        EXPECT_TRUE(device.waitForClientClosed(1000));
        // The stack may be used again.
        connect(stack, device, true);
        ASSERT_TRUE(waitReady(stack, 3000));
    }
    EXPECT_EQ(threads, platform::CThread::liveCount());
}

TEST_F(CommStackTest, Finalize_WhileTheVersionRequestWaits_CancelsItPromptly) {
    const int threads = platform::CThread::liveCount();
    SimulatedDevice device;
    device.always(3, 0, Action::silence());
    CKivCommStack stack;  // real 1000 ms attempts
    connect(stack, device);
    ASSERT_TRUE(device.waitForFramesOf(3, 1, 2000));
    const auto start = Clock::now();
    stack.finalize();
    EXPECT_LT(msBetween(start, Clock::now()), 500);
    EXPECT_EQ(threads, platform::CThread::liveCount());
    EXPECT_EQ(1u, device.framesOf(3).size());
}

TEST_F(CommStackTest, FinalizeFromAnotherThread_EndsAWaitingCommandRequestWithCancel) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    auto waiting = unansweredCommand(stack, device);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(std::future_status::timeout, waiting.wait_for(std::chrono::milliseconds(0)));
    const auto start = Clock::now();
    EXPECT_EQ(0u, stack.finalize());
    EXPECT_LT(msBetween(start, Clock::now()), 1000);
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(std::chrono::milliseconds(1000)))
        << "the request still waits after finalize returned";
    EXPECT_LT(msBetween(start, Clock::now()), 1000) << "far from the 8 s time-out";
    RequestResult r = waiting.get();
    EXPECT_EQ(ResultCode::CANCEL, r.resultCode);
    EXPECT_TRUE(r.response.isNone());
}

TEST_F(CommStackTest, ConnectionLossDuringACommandRequest_EndsItWithTheConnectionError) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    auto waiting = unansweredCommand(stack, device);
    device.closeClient();
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(std::chrono::milliseconds(3000)));
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, waiting.get().resultCode)
        << "the cancel that follows the loss does not hide why the request ended";
    ASSERT_TRUE(waitReady(stack, 3000));
}

TEST_F(CommStackTest, TwoStacks_AreIndependent) {
    DeviceIdentity a;
    DeviceIdentity b;
    b.programType = 2;
    b.firmware = {5, 5, 5};
    SimulatedDevice deviceA(a), deviceB(b);
    CKivCommStack stackA(fastTimings()), stackB(fastTimings());
    connect(stackA, deviceA, true);
    connect(stackB, deviceB, true);
    ASSERT_TRUE(waitReady(stackA, 3000));
    ASSERT_TRUE(waitReady(stackB, 3000));
    EXPECT_EQ(0, stackA.versionType());
    EXPECT_EQ(2, stackB.versionType());
    EXPECT_EQ(0x050505u, stackB.firmwareVersion());
    EXPECT_NE(stackA.monitoringSocket().udpSocket().boundPort(), stackB.monitoringSocket().udpSocket().boundPort());
    EXPECT_EQ(0u, stackA.finalize());
    EXPECT_TRUE(stackB.isReady());
    deviceB.always(kGetMode, 0, Action::record(kMode, 0, Bytes{1, 0, 0, 0}));
    EXPECT_EQ(0u, stackB.blockingTcpSend(CKivMessageInstance(kGetMode, 0, ByteArray()), 2000).resultCode);
}

namespace {

// A listener that finalizes the stack from inside its call for one marked message, on
// whichever receive path that message arrives.
class FinalizingListener : public CKivMessageDispatcher::AbstractListener {
public:
    FinalizingListener(CKivCommStack& stack, uint8_t marker, std::function<void()> before = nullptr)
        : stack(stack), marker(marker), before(std::move(before)) {}
    bool accepts(const CKivMessageInstance& message) override { return message.id == 107; }
    void handle(const CKivMessageInstance& message) override {
        if (message.payload.empty() || message.payload[0] != marker || called.exchange(true)) return;
        if (before) before();
        const auto start = Clock::now();
        result = stack.finalize();
        tookMs = msBetween(start, Clock::now());
        done = true;
    }
    CKivCommStack& stack;
    const uint8_t marker;
    std::function<void()> before;
    std::atomic<bool> called{false};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> result{0xFFFFFFFF};
    std::atomic<long long> tookMs{-1};
};

}  // namespace

TEST_F(CommStackTest, FinalizeFromAListenerOnTheTcpPath_EndsAWaitingCommandRequestWithCancel) {
    SimulatedDevice device;
    CKivCommStack stack(fastTimings());
    FinalizingListener finalizer(stack, 1);
    stack.dispatcher().addListener(&finalizer);
    auto waiting = unansweredCommand(stack, device);
    device.sendToClient(systemMode(1));
    ASSERT_TRUE(eventually([&] { return finalizer.done.load(); }, 3000)) << "finalize hangs";
    const auto finalized = Clock::now();
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(std::chrono::milliseconds(1000)));
    EXPECT_LT(msBetween(finalized, Clock::now()), 1000) << "far from the 8 s time-out";
    EXPECT_EQ(ResultCode::CANCEL, waiting.get().resultCode);
    EXPECT_EQ(0u, finalizer.result.load());
    stack.dispatcher().removeListener(&finalizer);
}

TEST_F(CommStackTest, FinalizeFromAListenerOnTheTcpPath_WhileADatagramWaits_ReturnsPromptly) {
    const int threads = platform::CThread::liveCount();
    SimulatedDevice device;
    {
        CKivCommStack stack(fastTimings());
        uint16_t udpPort = 0;
        // The datagram's delivery waits for the receive lock that this TCP delivery holds.
        FinalizingListener finalizer(stack, 1, [&] {
            SimulatedDevice::sendDatagram(udpPort, systemMode(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        stack.dispatcher().addListener(&finalizer);
        connect(stack, device, true);
        ASSERT_TRUE(waitReady(stack, 3000));
        udpPort = stack.monitoringSocket().udpSocket().boundPort();
        device.sendToClient(systemMode(1));
        ASSERT_TRUE(eventually([&] { return finalizer.done.load(); }, 3000)) << "finalize hangs";
        EXPECT_EQ(0u, finalizer.result.load());
        EXPECT_LT(finalizer.tookMs.load(), 500);
        EXPECT_FALSE(stack.isReady());
        EXPECT_EQ(ConnectionStatus::kNotConnected, stack.status());
        ASSERT_TRUE(device.waitForClientClosed(2000));
        // The stack connects again, monitoring included.
        finalizer.called = true;
        connect(stack, device, true);
        ASSERT_TRUE(waitReady(stack, 3000));
        // The initialisation task may still be on its way out once the stack is ready.
        EXPECT_TRUE(eventually([&] { return platform::CThread::liveCount() == threads + 2; }, 2000))
            << "the old worker and listener are gone";
        stack.dispatcher().removeListener(&finalizer);
    }
    EXPECT_EQ(threads, platform::CThread::liveCount());
}

TEST_F(CommStackTest, FinalizeFromAListenerOnTheUdpPath_WhileATcpMessageWaits_ReturnsPromptly) {
    const int threads = platform::CThread::liveCount();
    SimulatedDevice device;
    {
        CKivCommStack stack(fastTimings());
        // The TCP delivery waits for the receive lock that this datagram's delivery holds.
        FinalizingListener finalizer(stack, 2, [&] {
            device.sendToClient(systemMode(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        stack.dispatcher().addListener(&finalizer);
        connect(stack, device, true);
        ASSERT_TRUE(waitReady(stack, 3000));
        ASSERT_TRUE(SimulatedDevice::sendDatagram(stack.monitoringSocket().udpSocket().boundPort(), systemMode(2)));
        ASSERT_TRUE(eventually([&] { return finalizer.done.load(); }, 3000)) << "finalize hangs";
        EXPECT_EQ(0u, finalizer.result.load());
        EXPECT_LT(finalizer.tookMs.load(), 500);
        EXPECT_FALSE(stack.isReady());
        EXPECT_EQ(ConnectionStatus::kNotConnected, stack.status());
        ASSERT_TRUE(device.waitForClientClosed(2000));
        finalizer.called = true;
        connect(stack, device, true);
        ASSERT_TRUE(waitReady(stack, 3000));
        const uint16_t udpPort = stack.monitoringSocket().udpSocket().boundPort();
        RecordingDispatchListener listener({107});
        stack.dispatcher().addListener(&listener);
        ASSERT_TRUE(SimulatedDevice::sendDatagram(udpPort, systemMode(3)));
        EXPECT_TRUE(listener.waitFor(1, 2000)) << "datagrams arrive again";
        stack.dispatcher().removeListener(&listener);
        // The initialisation task may still be on its way out once the stack is ready.
        EXPECT_TRUE(eventually([&] { return platform::CThread::liveCount() == threads + 2; }, 2000))
            << "the old worker and listener are gone";
        stack.dispatcher().removeListener(&finalizer);
    }
    EXPECT_EQ(threads, platform::CThread::liveCount());
}

TEST_F(CommStackTest, DestroyedRightAfterAFinalizeFromTheTcpPath_WaitsForTheWorkerToLeave) {
    const int threads = platform::CThread::liveCount();
    SimulatedDevice device;
    auto stack = std::make_unique<CKivCommStack>(fastTimings());
    std::atomic<bool> finalized{false};
    // The worker is still inside the dispatch when the owner destroys the stack.
    FinalizingListener finalizer(*stack, 1);
    struct Linger : CKivMessageDispatcher::AbstractListener {
        std::atomic<bool>& finalized;
        explicit Linger(std::atomic<bool>& finalized) : finalized(finalized) {}
        bool accepts(const CKivMessageInstance& message) override { return message.id == 107; }
        void handle(const CKivMessageInstance&) override {
            finalized = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } linger(finalized);
    stack->dispatcher().addListener(&finalizer);
    stack->dispatcher().addListener(&linger);
    connect(*stack, device, true);
    ASSERT_TRUE(waitReady(*stack, 3000));
    device.sendToClient(systemMode(1));
    ASSERT_TRUE(eventually([&] { return finalized.load(); }, 3000));
    stack.reset();
    EXPECT_EQ(threads, platform::CThread::liveCount());
}
