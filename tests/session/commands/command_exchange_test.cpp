// Commands against the simulated device: retries, Busy, time-outs, statistics,
// terminate, the connection waits and the refusal of requests the device lacks.
#include <gtest/gtest.h>

#include "command_test_util.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"
#include "session/commands/kiv_cmd_runner.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetMode = 35;
constexpr uint16_t kMode = 34;
const Bytes kSetupMode = {2, 0, 0, 0};

class CommandExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(connectStack(stack, device));
    }
    void wire(CAbstractKivCmd& cmd) {
        cmd.responseStatistics = &stats;
        cmd.networkTimings = &timings;
    }
    // Runs `body` as a command on a pool task and returns its result.
    uint32_t run(ScriptedCmd::Body body, std::shared_ptr<ScriptedCmd>* keep = nullptr) {
        auto cmd = std::make_shared<ScriptedCmd>(&stack, std::move(body));
        wire(*cmd);
        if (keep) *keep = cmd;
        CompletionProbe probe;
        cmd->executeAsync(probe.function());
        EXPECT_TRUE(probe.waitDone(20000));
        cmd->terminate();
        EXPECT_EQ(1, probe.calls.load());
        return probe.code.load();
    }

    SimulatedDevice device;
    CKivCommStack stack{fastTimings()};
    CResponseStatistics stats;
    NetworkTimings timings;
};

}  // namespace

TEST_F(CommandExchangeTest, BusyBusyThenAck_ThreeFramesApartAndCountedAsRetried) {
    device.on(kMode, 0, {Action::ack(kMode, 0, -12), Action::ack(kMode, 0, -12), Action::ack(kMode, 0, 0)});
    TraceCapture trace;
    const uint32_t r = run([](ScriptedCmd& c) { return c.setSystemMode(CAbstractKivCmd::kModeSetup); });
    EXPECT_EQ(0u, r);
    const auto sent = device.framesOf(kMode);
    ASSERT_EQ(3u, sent.size());
    for (const auto& f : sent) EXPECT_EQ(kSetupMode, f.payload);
    EXPECT_GE(msBetween(sent[0].time, sent[1].time), 10);
    EXPECT_GE(msBetween(sent[1].time, sent[2].time), 10);
    const auto v = stats.values();
    EXPECT_EQ(1, v.requestCount);
    EXPECT_EQ(1, v.retriedCount);
    EXPECT_EQ(3, v.maxAttempts);
    EXPECT_EQ(0, v.mean) << "a retried request adds no sample";
    EXPECT_EQ(1u, trace.count(1, ") -  - retry #1 of 5 for MSG_SET_MODE.0 "));
    EXPECT_EQ(1u, trace.count(1, ") -  - retry #2 of 5 for MSG_SET_MODE.0 "));
}

TEST_F(CommandExchangeTest, BusyOnTheLastAttempt_ExchangeSucceedsEvaluationSaysBusy) {
    device.always(kMode, 0, Action::ack(kMode, 0, -12));
    CAbstractKivCmd::ExchangeResult exchange;
    uint32_t evaluated = 0;
    run([&](ScriptedCmd& c) {
        exchange = c.sendAndWaitForMatchingResponse(RawMessage(kMode, 0, ByteArray(kSetupMode)), 1, true, 1000);
        evaluated = c.evaluateResult_onlyAckAccepted(exchange);
        return 0u;
    });
    EXPECT_EQ(0u, exchange.second);
    EXPECT_EQ(0, exchange.first.id);
    EXPECT_EQ(-12, exchange.first.ackCode());
    EXPECT_EQ(ResultCode::ERR_BUSY, evaluated);
    EXPECT_EQ(2u, device.framesOf(kMode).size());
    EXPECT_EQ(1, stats.values().retriedCount);
}

TEST_F(CommandExchangeTest, SilentDeviceWithTwoRetries_ThreeFramesThenTimeOutAndNewTimings) {
    device.always(kGetMode, 0, Action::silence());
    constexpr int64_t kTimeout = 300;
    CAbstractKivCmd::ExchangeResult exchange;
    int64_t commandTimeoutAfter = 0;
    const auto start = Clock::now();
    run([&](ScriptedCmd& c) {
        exchange = c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 2, true, kTimeout);
        commandTimeoutAfter = c.responseTimeout;
        return exchange.second;
    });
    const long long elapsed = msBetween(start, Clock::now());
    EXPECT_TRUE(exchange.first.isNone());
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, exchange.second);
    const auto sent = device.framesOf(kGetMode);
    ASSERT_EQ(3u, sent.size());
    EXPECT_GE(msBetween(sent[0].time, sent[1].time), kTimeout - 20);
    EXPECT_GE(msBetween(sent[1].time, sent[2].time), kTimeout - 20);
    EXPECT_GE(elapsed, 3 * kTimeout - 20);
    EXPECT_LT(elapsed, 3 * kTimeout + 1500);
    // Each time-out of 300 ms recomputes the record: a response time of 0.3 s selects the fast set.
    EXPECT_TRUE(NetworkTimings::fastPreset() == timings);
    EXPECT_EQ(NetworkTimings::fastPreset().responseTimeout, commandTimeoutAfter);
    const auto v = stats.values();
    EXPECT_EQ(1, v.requestCount);
    EXPECT_EQ(1, v.timeoutCount);
}

TEST_F(CommandExchangeTest, FirstAttemptAnswerAddsOneSample_NoStatisticsWhenNotCollected) {
    device.always(kGetMode, 0, Action::record(kMode, 0, kSetupMode));
    uint32_t r1 = 0, r2 = 0;
    run([&](ScriptedCmd& c) {
        auto a = c.requestMessage(kGetMode, 0);
        r1 = c.evaluateResult_onlyResponseAccepted(kMode, 0, a);
        auto b = c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 0, false, 1000);
        r2 = c.evaluateResult_onlyResponseAccepted(kMode, 0, b);
        return 0u;
    });
    EXPECT_EQ(0u, r1);
    EXPECT_EQ(0u, r2);
    const auto v = stats.values();
    EXPECT_EQ(1, v.requestCount);
    EXPECT_GT(v.mean, 0);
    EXPECT_EQ(v.minimum, v.maximum);
}

TEST_F(CommandExchangeTest, RealResponseWhereOnlyAnAckIsAccepted_InvalidData) {
    device.always(kGetMode, 0, Action::record(kMode, 0, kSetupMode));
    EXPECT_EQ(ResultCode::ERR_INVALID_DATA,
              run([](ScriptedCmd& c) { return c.evaluateResult_onlyAckAccepted(c.requestMessage(kGetMode, 0)); }));
}

TEST_F(CommandExchangeTest, AnswersThatDoNotMatchAreNotTakenForTheAnswer) {
    // A wrong index, an ACK echoing another id: neither answers the request, which times out.
    device.on(kGetMode, 0, {Action::send(frames::frame(kMode, 1, kSetupMode))});
    device.on(kMode, 0, {Action::ack(kGetMode, 0, 0)});
    uint32_t r1 = 0, r2 = 0;
    run([&](ScriptedCmd& c) {
        r1 = c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 0, true, 200).second;
        r2 = c.sendAndWaitForMatchingResponse(RawMessage(kMode, 0, ByteArray(kSetupMode)), 0, true, 200).second;
        return 0u;
    });
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, r1);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, r2);
}

TEST_F(CommandExchangeTest, RequestTheDeviceLacksIsRefusedBeforeSending) {
    const size_t before = device.frames().size();
    uint32_t exchange = 0, queued = 0;
    run([&](ScriptedCmd& c) {
        exchange = c.requestMessage(0x7FF0, 0).second;  // nothing registered under that id
        queued = c.sendWithoutWaiting(RawMessage());
        return 0u;
    });
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, exchange);
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, queued);
    platform::sleepFor(50);
    EXPECT_EQ(before, device.frames().size()) << "no 0xFFFF frame went out";
    EXPECT_EQ(0, stats.values().requestCount);
}

TEST_F(CommandExchangeTest, TerminateWhilePending_ReturnsAtOnceWithoutRetryAndDropsProgress) {
    device.always(kGetMode, 0, Action::silence());
    auto cmd = std::make_shared<ScriptedCmd>(&stack, [](ScriptedCmd& c) {
        auto a = c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 5, true, 5000);
        c.reportProgress(50u);
        return a.second;
    });
    wire(*cmd);
    ProgressLog progress;
    cmd->progressFunction = progress.function();
    CompletionProbe probe;
    cmd->executeAsync(probe.function());
    ASSERT_TRUE(device.waitForFramesOf(kGetMode, 1, 2000));
    const auto start = Clock::now();
    cmd->terminate();
    const long long took = msBetween(start, Clock::now());
    EXPECT_LT(took, 200) << "terminate waits only for the cancelled request";
    EXPECT_EQ(1, probe.calls.load());
    EXPECT_EQ(ResultCode::CANCEL, probe.code.load());
    platform::sleepFor(100);
    EXPECT_EQ(1u, device.framesOf(kGetMode).size()) << "no retry after a cancel";
    EXPECT_TRUE(progress.get().empty());
    EXPECT_EQ(1, stats.values().errorCount);
}

TEST_F(CommandExchangeTest, TerminateBeforeTheRequestIsRegistered_RequestNeverWaits) {
    // The cancel of a terminate that comes between two requests must not be lost when
    // the next request clears the socket's cancel mark.
    device.always(kGetMode, 0, Action::silence());
    std::atomic<bool> terminatedSeen{false};
    auto cmd = std::make_shared<ScriptedCmd>(&stack, [&](ScriptedCmd& c) {
        while (!c.terminated.load()) platform::sleepFor(1);
        terminatedSeen.store(true);
        return c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 5, true, 5000).second;
    });
    wire(*cmd);
    CompletionProbe probe;
    const size_t before = device.frames().size();
    cmd->executeAsync(probe.function());
    const auto start = Clock::now();
    cmd->terminate();
    EXPECT_LT(msBetween(start, Clock::now()), 500);
    EXPECT_TRUE(terminatedSeen.load());
    EXPECT_EQ(ResultCode::CANCEL, probe.code.load());
    platform::sleepFor(50);
    EXPECT_EQ(before, device.frames().size()) << "nothing is sent after terminate";
}

TEST_F(CommandExchangeTest, TerminateFromAListenerOnTheReceiveThread_DoesNotDeadlock) {
    device.always(kGetMode, 0, Action::silence());
    CKivCmdRunner runner;
    std::shared_ptr<CAbstractKivCmd> cmd = std::make_shared<ScriptedCmd>(&stack, [](ScriptedCmd& c) {
        return c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 5, true, 5000).second;
    });
    wire(*cmd);
    CompletionProbe probe;
    ASSERT_EQ(0u, runner.executeCommandAsync(cmd, probe.function()));
    ASSERT_TRUE(device.waitForFramesOf(kGetMode, 1, 2000));

    struct Terminator : CKivMessageDispatcher::AbstractListener {
        CKivCmdRunner& runner;
        std::atomic<bool> returned{false};
        explicit Terminator(CKivCmdRunner& r) : runner(r) {}
        bool accepts(const CKivMessageInstance& m) override { return m.id == 107; }
        void handle(const CKivMessageInstance&) override {
            runner.terminateAsyncCommand();
            returned.store(true);
        }
    } listener(runner);
    stack.dispatcher().addListener(&listener);
    const auto start = Clock::now();
    device.sendToClient(frames::frame(107, 0, Bytes{2, 0, 0, 0}));  // unsolicited system mode
    EXPECT_TRUE(eventually([&] { return listener.returned.load(); }, 2000)) << "the listener returned";
    EXPECT_TRUE(probe.waitDone(2000));
    EXPECT_LT(msBetween(start, Clock::now()), 1000) << "ended well before the 5 s time-out";
    stack.dispatcher().removeListener(&listener);
    EXPECT_EQ(ResultCode::CANCEL, probe.code.load());
    EXPECT_EQ(1u, device.framesOf(kGetMode).size());
    runner.terminateAsyncCommand();  // from the owner's thread: waits and releases
    EXPECT_FALSE(cmd->isRunning());
}

TEST_F(CommandExchangeTest, ConnectionLostWhilePending_NoRetry) {
    device.on(kGetMode, 0, {Action::close()});
    uint32_t r = 0;
    run([&](ScriptedCmd& c) {
        r = c.sendAndWaitForMatchingResponse(RawMessage(kGetMode, ByteArray()), 5, true, 3000).second;
        return r;
    });
    EXPECT_NE(0u, r);
    EXPECT_NE(ResultCode::ERR_TIME_OUT, r);
    EXPECT_EQ(1u, device.framesOf(kGetMode).size());
}

TEST_F(CommandExchangeTest, ConnectionWaits) {
    TraceCapture trace;
    ProgressLog progress;
    uint32_t connected = 0;
    auto cmd = std::make_shared<ScriptedCmd>(&stack, [&](ScriptedCmd& c) {
        connected = c.waitUntilConnected(1000, true);
        return 0u;
    });
    cmd->progressFunction = progress.function();
    CompletionProbe probe;
    cmd->executeAsync(probe.function());
    ASSERT_TRUE(probe.waitDone(2000));
    cmd->terminate();
    EXPECT_EQ(0u, connected);
    EXPECT_EQ((std::vector<uint32_t>{0}), progress.get());
    EXPECT_EQ(1u, trace.count(2, "async command 'ScriptedCmd': 'waiting for connected' finished with OK"));

    // Still connected: waiting for the drop times out.
    uint32_t unconnected = 0;
    const auto start = Clock::now();
    run([&](ScriptedCmd& c) {
        unconnected = c.waitUntilUnconnected(150);
        return 0u;
    });
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, unconnected);
    EXPECT_GE(msBetween(start, Clock::now()), 150);
    EXPECT_EQ(1u, trace.count(0, "Access rights might be insufficient."));

    // Terminated during the wait: CANCEL within a few polls.
    std::atomic<uint32_t> waited{0};
    auto waiting = std::make_shared<ScriptedCmd>(&stack, [&](ScriptedCmd& c) {
        waited.store(c.waitUntilUnconnected(5000));
        return 0u;
    });
    CompletionProbe p2;
    waiting->executeAsync(p2.function());
    platform::sleepFor(30);
    const auto t0 = Clock::now();
    waiting->terminate();
    EXPECT_LT(msBetween(t0, Clock::now()), 200);
    EXPECT_EQ(ResultCode::CANCEL, waited.load());

    // After a finalize the stack counts as unconnected.
    stack.finalize();
    run([&](ScriptedCmd& c) {
        unconnected = c.waitUntilUnconnected(1000);
        return 0u;
    });
    EXPECT_EQ(0u, unconnected);
}

TEST(CommandReconnectTimeout, FieldbusDevicesGetTenSecondsMore) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    for (uint8_t programType : {uint8_t(0), uint8_t(6)}) {
        DeviceIdentity identity;
        identity.programType = programType;
        SimulatedDevice device(identity);
        CKivCommStack stack(fastTimings());
        ASSERT_TRUE(connectStack(stack, device));
        ScriptedCmd cmd(&stack, [](ScriptedCmd&) { return 0u; });
        EXPECT_EQ(programType == 6 ? 20000 : 10000, cmd.reconnectTimeout());
    }
}
