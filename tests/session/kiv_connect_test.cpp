// Connecting and closing a session against the simulated device: progress, timings from
// the probes, refusals, cancellation from the wait function, and closing from several
// threads at once.
#include "session/kiv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "link/stack_test_util.h"
#include "link/trace_capture.h"
#include "session/commands/kiv_cmd_connect_zj.h"
#include "session/kiv_comm_stack_view.h"
#include "session_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class SessionConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
        answerMode(device, 2);
        session.setProgressFunction(progress.function());
    }

    SimulatedDevice device;
    ProgressRecorder progress;
    CKiv session{fastSessionTimings()};
};

bool inRange(const std::vector<int>& values, int low, int high) {
    return std::all_of(values.begin(), values.end(), [&](int v) { return v >= low && v <= high; });
}

std::vector<int> between(const std::vector<int>& values, int low, int high) {
    std::vector<int> out;
    for (int v : values)
        if (v >= low && v <= high) out.push_back(v);
    return out;
}

}  // namespace

TEST_F(SessionConnectTest, Connect_ProgressSettleAndFastTimingsFromQuickProbes) {
    const auto start = Clock::now();
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    EXPECT_GE(msBetween(start, Clock::now()), 500) << "the link settles for half a second";
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(device.framesOf(kGetSystem).size(), 2u);
    EXPECT_EQ(session.networkTimings(), NetworkTimings::fastPreset());

    const std::vector<int> p = progress.get();
    ASSERT_GE(p.size(), 8u);
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{0, 2, 5, 7}));
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << ::testing::PrintToString(p);
    EXPECT_FALSE(between(p, 61, 90).empty()) << "the settle reports its own range";
    EXPECT_TRUE(inRange(p, 0, 100));
    EXPECT_NE(std::find(p.begin(), p.end(), 93), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), 95), p.end());
    EXPECT_EQ(std::vector<int>(p.end() - 2, p.end()), (std::vector<int>{100, 100}))
        << "the command's 100, then the run loop's";
}

TEST_F(SessionConnectTest, Connect_DeviceIgnoresProbes_MaximumTimingsAndStillConnected) {
    device.always(kGetSystem, 0, Action::silence());
    TraceCapture trace;
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.networkTimings(), NetworkTimings::slowPreset());
    EXPECT_EQ(device.framesOf(kGetSystem).size(), 1u) << "no second probe after a failed first";
    const std::vector<int> p = progress.get();
    EXPECT_NE(std::find(p.begin(), p.end(), 93), p.end());
    EXPECT_EQ(std::find(p.begin(), p.end(), 95), p.end());
    size_t warned = 0;
    for (const auto& line : trace.lines())
        warned += line.level == trace::kWarning && line.text.find("using the maximum network timings") != std::string::npos;
    EXPECT_EQ(warned, 1u);
}

TEST_F(SessionConnectTest, Connect_LinkGoneDuringTheProbes_Fails) {
    device.on(kGetSystem, 0, {Action::close()}, Action::record(kSystem, 0, Bytes(108, 0)));
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(ResultCode::ERR_CONNECTION_LOST));
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.commStack().tcpSocket().isActive()) << "the failed connect closed the stack";
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0)) << "and a new one starts afresh";
}

TEST_F(SessionConnectTest, SecondConnect_AlreadyConnectedAndTheFirstStaysUp) {
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    progress.clear();
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(ResultCode::ERR_ALREADY_CONNECTED));
    EXPECT_TRUE(progress.get().empty());
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(device.connectionCount(), 1);
    EXPECT_EQ(session.systemMode(WaitFunction()), std::make_pair(Result(0), uint8_t{2}));
}

TEST_F(SessionConnectTest, ClosedPort_FailsAfterTheLimitAndTheSessionStaysUsable) {
    device.refuse();
    const auto start = Clock::now();
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(ResultCode::ERR_TIME_OUT));
    const long long took = msBetween(start, Clock::now());
    EXPECT_GE(took, fastSessionTimings().firstConnectionTimeoutMs);
    EXPECT_LT(took, fastSessionTimings().firstConnectionTimeoutMs + 3000);
    EXPECT_FALSE(session.commStack().tcpSocket().isActive());
    device.listenAgain();
    EXPECT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    EXPECT_TRUE(session.isConnected());
}

TEST_F(SessionConnectTest, UdpMonitoringPortOnlyWhenConnectedWithMonitoring) {
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    EXPECT_EQ(session.udpMonitoringPort(), 0);
    ASSERT_EQ(session.disconnect(), Result(0));
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), true, WaitFunction()), Result(0));
    EXPECT_NE(session.udpMonitoringPort(), 0);
    session.disconnect();
    EXPECT_EQ(session.udpMonitoringPort(), 0);
}

TEST_F(SessionConnectTest, DisconnectFromTheWaitFunction_WaitingOperationIsCancelled) {
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    device.always(kGetMode, 0, Action::silence());
    ASSERT_TRUE(device.waitForFramesOf(kGetSystem, 2, 1000));
    const size_t before = device.framesOf(kGetMode).size();
    int waits = 0;
    const auto start = Clock::now();
    const auto r = session.systemMode([&] {
        if (device.framesOf(kGetMode).size() > before && ++waits == 1) session.disconnect();
    });
    EXPECT_EQ(r, std::make_pair(Result(ResultCode::CANCEL), uint8_t{0xFF}));
    EXPECT_LT(msBetween(start, Clock::now()), 3000) << "not the request's time-out";
    EXPECT_FALSE(session.isConnected());
    EXPECT_TRUE(device.waitForClientClosed(1000));
}

TEST_F(SessionConnectTest, DisconnectFromTheWaitFunctionDuringConnect_ConnectIsCancelled) {
    device.always(kGetSystem, 0, Action::silence());
    int waits = 0;
    const Result r = session.connect("127.0.0.1", device.port(), [&] {
        if (device.framesOf(kGetSystem).size() == 1 && ++waits == 1) session.disconnect();
    });
    EXPECT_EQ(r, Result(ResultCode::CANCEL)) << "never a successful connect of a closed session";
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.commStack().tcpSocket().isActive());
}

TEST_F(SessionConnectTest, DisconnectEndsALinkThatIsLostAndReconnecting) {
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    device.refuse();
    device.closeClient();
    ASSERT_TRUE(eventually([&] { return !session.isConnected(); }, 2000));
    EXPECT_EQ(session.disconnect(), Result(0));
    EXPECT_FALSE(session.commStack().tcpSocket().isActive());
    device.listenAgain();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * fastTimings().reconnectPauseMs));
    EXPECT_EQ(device.connectionCount(), 1) << "nothing reconnects after the disconnect";
}

TEST_F(SessionConnectTest, DestroyedFromAnotherThreadDuringConnect_IsClean) {
    device.becomeSilent();
    auto* doomed = new CKiv(fastSessionTimings());
    std::atomic<bool> entered{false};
    Result outcome(0xDEADBEEF);
    std::thread host([&] {
        outcome = doomed->connect("127.0.0.1", device.port(), [&] { entered.store(true); });
    });
    ASSERT_TRUE(eventually([&] { return entered.load(); }, 2000));
    delete doomed;
    host.join();
    EXPECT_NE(outcome.code(), 0u);
}

TEST_F(SessionConnectTest, DestroyedWhileReconnecting_IsClean) {
    auto* doomed = new CKiv(fastSessionTimings());
    ASSERT_EQ(doomed->connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    device.closeClient();
    ASSERT_TRUE(eventually([&] { return !doomed->isConnected(); }, 2000));
    delete doomed;
}

// A dispatcher listener that closes the session on a receive thread while the host closes
// it too: the two closes run one after the other, and both return.
TEST_F(SessionConnectTest, HostAndListenerCloseAtOnce_BothReturnAndTheStackIsClosed) {
    for (int round = 0; round < 5; ++round) {
        struct Closer : CKivMessageDispatcher::AbstractListener {
            CKiv* session = nullptr;
            std::atomic<bool> entered{false};
            std::atomic<uint32_t> result{0xDEADBEEF};
            bool accepts(const CKivMessageInstance& m) override { return m.id == 107; }
            void handle(const CKivMessageInstance&) override {
                entered.store(true);
                result.store(session->disconnect().code());
            }
        } closer;
        CKiv kiv(fastSessionTimings());
        closer.session = &kiv;
        ASSERT_EQ(kiv.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
        kiv.commStack().dispatcher().addListener(&closer);
        device.sendToClient(frames::frame(107, 0, Bytes{1, 0, 0, 0}));
        ASSERT_TRUE(eventually([&] { return closer.entered.load(); }, 2000));
        EXPECT_EQ(kiv.disconnect(), Result(0));
        ASSERT_TRUE(eventually([&] { return closer.result.load() != 0xDEADBEEF; }, 2000));
        EXPECT_EQ(closer.result.load(), 0u);
        EXPECT_FALSE(kiv.isConnected());
        EXPECT_FALSE(kiv.commStack().tcpSocket().isActive());
        kiv.commStack().dispatcher().removeListener(&closer);
    }
}

TEST_F(SessionConnectTest, ConnectionViewGivesTheStacksFacts) {
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    CKivCommStackView view(session.commStack());
    const DeviceIdentity identity;
    EXPECT_TRUE(view.isReady());
    EXPECT_EQ(Bytes(view.version()), frames::versionRecord(identity));
    EXPECT_EQ(view.versionType(), identity.programType);
    EXPECT_EQ(view.firmwareVersion(), 0x010203u) << "record bytes 2, 1, 0";
    EXPECT_EQ(view.protocolVersion(), 0x020B06u) << "record bytes 6, 5, 4";
    EXPECT_EQ(view.boardType(), identity.deviceType);
    EXPECT_EQ(view.ieProtocolVersion(), 0u);
    session.disconnect();
    EXPECT_FALSE(view.isReady());
}

TEST_F(SessionConnectTest, SystemModeValuesAndFailure) {
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    struct Case {
        uint16_t word;
        uint8_t expected;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0x0102, 2}, Case{7, 7}}) {
        answerMode(device, c.word);
        progress.clear();
        EXPECT_EQ(session.systemMode(WaitFunction()), std::make_pair(Result(0), c.expected)) << c.word;
        EXPECT_EQ(progress.get(), (std::vector<int>{100, 100})) << c.word;
    }
    device.always(kGetMode, 0, Action::ack(kGetMode, 0, -3));
    progress.clear();
    EXPECT_EQ(session.systemMode(WaitFunction()), std::make_pair(Result(0x80000028), uint8_t{0xFF}));
    EXPECT_EQ(progress.get(), (std::vector<int>{100, 100})) << "progress reaches 100 before the answer is judged";
    struct Waiter : IWaiter {
        int calls = 0;
        void wait() override { ++calls; }
    } waiter;
    answerMode(device, 1);
    EXPECT_EQ(session.systemMode(&waiter), std::make_pair(Result(0), uint8_t{1}));
}
