#include "session/commands/abstract_kiv_cmd.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "command_test_util.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"
#include "support/device_frames.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

ScriptedCmd::Body returning(uint32_t code) {
    return [code](ScriptedCmd&) { return code; };
}

RawMessage ack(int16_t code, uint16_t id = 35, uint16_t index = 0) {
    return RawMessage(0, 0, ByteArray(frames::ackPayload(id, index, code)));
}

}  // namespace

TEST(CommandRun, CompletionOnceWithTheResultAfterNotifyDSResult) {
    ScriptedCmd cmd(nullptr, returning(ResultCode::ERR_INVALID_DATA));
    std::vector<std::string> order;
    std::mutex m;
    cmd.dsResultFunction = [&](uint32_t r, int32_t v) {
        std::lock_guard<std::mutex> lock(m);
        order.push_back("ds " + std::to_string(r) + " " + std::to_string(v));
    };
    CompletionProbe probe;
    EXPECT_EQ(0u, cmd.executeAsync([&](uint32_t r) {
        {
            std::lock_guard<std::mutex> lock(m);
            order.push_back("done " + std::to_string(r));
        }
        probe.function()(r);
    }));
    ASSERT_TRUE(probe.waitDone(2000));
    cmd.terminate();
    EXPECT_EQ(1, probe.calls.load());
    const std::string code = std::to_string(ResultCode::ERR_INVALID_DATA);
    EXPECT_EQ((std::vector<std::string>{"ds " + code + " 0", "done " + code}), order);
}

TEST(CommandRun, ThrowingExecuteStillCompletesOnceWithInternalError) {
    for (bool standardException : {true, false}) {
        ScriptedCmd cmd(nullptr, [standardException](ScriptedCmd&) -> uint32_t {
            if (standardException) throw std::runtime_error("boom");
            throw 42;
        });
        CompletionProbe probe;
        cmd.executeAsync(probe.function());
        ASSERT_TRUE(probe.waitDone(2000));
        cmd.terminate();
        EXPECT_EQ(1, probe.calls.load());
        EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, probe.code.load());
    }
}

TEST(CommandRun, EmptyNotifyDSResultStillCompletes) {
    struct Quiet : ScriptedCmd {
        using ScriptedCmd::ScriptedCmd;
        void notifyDSResult(uint32_t) override {}
    } cmd(nullptr, returning(0));
    CompletionProbe probe;
    cmd.executeAsync(probe.function());
    ASSERT_TRUE(probe.waitDone(2000));
    EXPECT_EQ(0u, probe.code.load());
}

TEST(CommandRun, BaseExecuteIsNotImplemented) {
    struct Bare : CAbstractKivCmd {
        Bare() : CAbstractKivCmd(nullptr) {}
    } cmd;
    EXPECT_EQ("CAbstractKivCmd", cmd.name());
    EXPECT_TRUE(cmd.requiresConnection());
    CompletionProbe probe;
    cmd.executeAsync(probe.function());
    ASSERT_TRUE(probe.waitDone(2000));
    EXPECT_EQ(ResultCode::ERR_NOT_IMPLEMENTED, probe.code.load());
}

TEST(CommandRun, TerminateWithoutRunOnlySetsTheFlags) {
    ScriptedCmd cmd(nullptr, returning(0));
    EXPECT_FALSE(cmd.isRunning());
    cmd.terminate();
    EXPECT_FALSE(cmd.keepRunning.load());
    EXPECT_TRUE(cmd.terminated.load());
    ProgressLog log;
    cmd.progressFunction = log.function();
    bool dsCalled = false;
    cmd.dsResultFunction = [&](uint32_t, int32_t) { dsCalled = true; };
    cmd.reportProgress(50u);
    cmd.notifyDSResult(0);
    EXPECT_TRUE(log.get().empty()) << "no progress after terminate";
    EXPECT_FALSE(dsCalled) << "no result after terminate";
}

TEST(CommandRun, IsRunningUntilTheTaskEnds) {
    std::atomic<bool> release{false};
    ScriptedCmd cmd(nullptr, [&](ScriptedCmd&) {
        while (!release.load()) platform::sleepFor(1);
        return 0u;
    });
    CompletionProbe probe;
    cmd.executeAsync(probe.function());
    EXPECT_TRUE(cmd.isRunning());
    release.store(true);
    ASSERT_TRUE(probe.waitDone(2000));
    EXPECT_TRUE(eventually([&] { return !cmd.isRunning(); }, 1000));
}

TEST(CommandProgress, MappingIntoTheRange) {
    struct Case {
        int32_t start, end;
        std::vector<uint32_t> calls;
        std::vector<uint32_t> reported;
    };
    const Case cases[] = {
        {7, 60, {0, 50, 100, 100}, {7, 33, 60}},
        {0, 100, {0, 50, 50, 100}, {0, 50, 100}},
        {51, 90, {50}, {70}},
    };
    for (const Case& c : cases) {
        ScriptedCmd cmd(nullptr, returning(0));
        ProgressLog log;
        cmd.progressFunction = log.function();
        cmd.progressStart = c.start;
        cmd.progressEnd = c.end;
        for (uint32_t p : c.calls) cmd.reportProgress(p);
        EXPECT_EQ(c.reported, log.get()) << c.start << ".." << c.end;
    }
}

TEST(CommandProgress, DoneOfTotalAndNoFunction) {
    ScriptedCmd cmd(nullptr, returning(0));
    cmd.reportProgress(50u);
    EXPECT_EQ(-1, cmd.lastProgress) << "nothing is reported without a function";
    ProgressLog log;
    cmd.progressFunction = log.function();
    cmd.reportProgress(3, 0);
    cmd.reportProgress(1, 3);
    EXPECT_EQ((std::vector<uint32_t>{100, 33}), log.get());
}

TEST(CommandProgress, SubCommandForwardsThroughTheParentsRange) {
    ScriptedCmd parent(nullptr, returning(0));
    ScriptedCmd sub(nullptr, returning(0));
    ProgressLog log;
    parent.progressFunction = log.function();
    CResponseStatistics stats;
    NetworkTimings timings;
    parent.responseStatistics = &stats;
    parent.networkTimings = &timings;
    parent.cancelQuery = [] { return true; };
    parent.initializeSubCommand(sub, 51, 90);
    EXPECT_EQ(&stats, sub.responseStatistics);
    EXPECT_EQ(&timings, sub.networkTimings);
    ASSERT_TRUE(sub.cancelQuery);
    EXPECT_TRUE(sub.cancelQuery());
    sub.reportProgress(50u);
    EXPECT_EQ((std::vector<uint32_t>{70}), log.get());
    parent.terminate();
    EXPECT_FALSE(sub.terminated.load()) << "the sub-command's flags are its own";
}

TEST(CommandWithoutStack, EveryOperationFailsCleanly) {
    ScriptedCmd cmd(nullptr, returning(0));
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.sendAndWaitForMatchingResponse(RawMessage(35, ByteArray())).second);
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.requestMessage(35, 0).second);
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.setSystemMode(CAbstractKivCmd::kModeSetup));
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.sendWithoutWaiting(RawMessage(35, ByteArray())));
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.evaluateResult_onlyAckAccepted({ack(0), 0}));
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.evaluateResult_onlyResponseAccepted(34, 0, {ack(0), 0}));
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, cmd.waitUntilConnected(100, false));
    EXPECT_EQ(0u, cmd.waitUntilUnconnected(100));
    cmd.reconnectAfterResetTimeout = 10000;
    EXPECT_EQ(10000, cmd.reconnectTimeout());
}

TEST(CommandEvaluation, AckCodesMapToResults) {
    struct Case {
        int16_t ack;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0},           {-1, 0x8300000C}, {-2, 0x80000023},  {-3, 0x80000028}, {-4, 0x81000008},
        {-5, 0x80000029}, {-6, 0x80000024}, {-7, 0x83000008},  {-8, 0x8000002A}, {-9, 0x80000025},
        {-10, 0x8300000D}, {-11, 0x80000026}, {-12, 0x8000000A}, {-13, 0x80000027}, {-14, 0x81000004},
        {5, 0x81000004},
    };
    CKivCommStack stack(fastTimings());
    ScriptedCmd cmd(&stack, returning(0));
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, cmd.evaluateResult_onlyAckAccepted({ack(c.ack), 0})) << "ACK " << c.ack;
        // Expecting a response, an ACK 0 is still wrong; the others keep their mapping.
        EXPECT_EQ(c.ack == 0 ? ResultCode::ERR_INVALID_DATA : c.expected,
                  cmd.evaluateResult_onlyResponseAccepted(34, 0, {ack(c.ack), 0}))
            << "ACK " << c.ack;
    }
}

TEST(CommandEvaluation, AnswersJudgedByTheTwoRules) {
    CKivCommStack stack(fastTimings());
    ScriptedCmd cmd(&stack, returning(0));
    const RawMessage mode0(34, 0, ByteArray{2, 0, 0, 0});
    const RawMessage mode1(34, 1, ByteArray{2, 0, 0, 0});
    struct Case {
        const char* what;
        std::optional<CAbstractKivCmd::AckCodes> accepted;  // empty: a response is expected
        CAbstractKivCmd::ExchangeResult result;
        uint32_t expected;
    };
    const Case cases[] = {
        {"ACK only, ACK -5 in {0,-5}", CAbstractKivCmd::AckCodes{0, -5}, {ack(-5), 0}, 0},
        {"ACK only, ACK -1", CAbstractKivCmd::AckCodes{0}, {ack(-1), 0}, 0x8300000C},
        {"ACK only, a real response", CAbstractKivCmd::AckCodes{0}, {mode0, 0}, ResultCode::ERR_INVALID_DATA},
        {"ACK only, exchange failed", CAbstractKivCmd::AckCodes{0}, {RawMessage(), ResultCode::ERR_TIME_OUT},
         ResultCode::ERR_TIME_OUT},
        {"response 34.0", std::nullopt, {mode0, 0}, 0},
        {"response 34.1 for 34.0", std::nullopt, {mode1, 0}, ResultCode::ERR_INVALID_DATA},
        {"response, ACK 0", std::nullopt, {ack(0), 0}, ResultCode::ERR_INVALID_DATA},
        {"response, ACK -2", std::nullopt, {ack(-2), 0}, 0x80000023},
        {"response, exchange cancelled", std::nullopt, {RawMessage(), ResultCode::CANCEL}, ResultCode::CANCEL},
    };
    for (const Case& c : cases) {
        const uint32_t got = c.accepted ? cmd.evaluateResult_onlyAckAccepted(*c.accepted, c.result)
                                        : cmd.evaluateResult_onlyResponseAccepted(34, 0, c.result);
        EXPECT_EQ(c.expected, got) << c.what;
    }
    EXPECT_EQ(0u, cmd.evaluateResult_onlyAckAccepted({ack(0), 0}));
    EXPECT_EQ(0u, cmd.evaluateResult_onlyResponseAccepted(0, 0, {RawMessage(0, 0, ByteArray()), 0}))
        << "an expected id of 0 compares id and index only";
}

TEST(CommandTimings, AdaptiveNetworkTimingsWorkedCases) {
    const NetworkTimings defaults;
    auto set = [](int64_t first, int64_t response, int64_t inactivity, int64_t watchdog) {
        NetworkTimings t;
        t.firstConnectionTimeout = first;
        t.responseTimeout = response;
        t.connectionWatchdogInactivityTimeout = inactivity;
        t.connectionWatchdogResponseTimeout = watchdog;
        return t;
    };
    struct Case {
        const char* what;
        NetworkTimings before;
        int samples;
        int64_t sampleUs;
        int64_t t;
        std::optional<NetworkTimings> after;  // empty: unchanged
    };
    const Case cases[] = {
        {"no samples", defaults, 0, 0, 0, std::nullopt},
        {"10 samples, 20000 us", defaults, 10, 20000, 0, NetworkTimings::fastPreset()},
        {"10 samples, 600000 us", defaults, 10, 600000, 0, set(10000, 1200, 6000, 6200)},
        {"11 samples at the periodic check", defaults, 11, 20000, 0, std::nullopt},
        {"time-out 10000 ms, few samples", defaults, 0, 0, 10000000, set(10000, 15000, 15000, 20000)},
        {"time-out 1000 ms, few samples", defaults, 3, 20000, 1000000, set(10000, 2000, 10000, 7000)},
        {"time-out 10000 ms, 11 samples of 40000 us", defaults, 11, 40000, 10000000, set(10000, 4000, 15000, 9000)},
        {"time-out 500 ms", defaults, 0, 0, 500000, NetworkTimings::fastPreset()},
        {"the record already in force", NetworkTimings::fastPreset(), 10, 20000, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        CResponseStatistics stats;
        for (int i = 0; i < c.samples; ++i) stats.addSample(c.sampleUs);
        NetworkTimings timings = c.before;
        ScriptedCmd cmd(nullptr, returning(0));
        cmd.responseStatistics = &stats;
        cmd.networkTimings = &timings;
        TraceCapture trace;
        cmd.calcAdaptiveNetworkTimings(c.t);
        size_t lines = 0;
        for (const auto& line : trace.lines())
            lines += line.text.find("async command 'ScriptedCmd': ") != std::string::npos &&
                     line.text.find("network timings") != std::string::npos;
        const NetworkTimings expected = c.after ? *c.after : c.before;
        EXPECT_TRUE(expected == timings) << c.what << ": responseTimeout " << timings.responseTimeout;
        EXPECT_EQ(c.after ? 8u : 0u, lines) << c.what;
        EXPECT_EQ(c.after ? expected.responseTimeout : 10000, cmd.responseTimeout) << c.what;
        EXPECT_EQ(c.after ? expected.firstConnectionTimeout : 10000, cmd.firstConnectionTimeout) << c.what;
    }
}

TEST(CommandTimings, NothingChangesWithoutTimingsOrStatistics) {
    CResponseStatistics stats;
    for (int i = 0; i < 10; ++i) stats.addSample(20000);
    NetworkTimings timings;
    ScriptedCmd onlyStats(nullptr, returning(0));
    onlyStats.responseStatistics = &stats;
    onlyStats.calcAdaptiveNetworkTimings(0);
    onlyStats.calcAdaptiveNetworkTimings(10000000);
    ScriptedCmd onlyTimings(nullptr, returning(0));
    onlyTimings.networkTimings = &timings;
    onlyTimings.calcAdaptiveNetworkTimings(10000000);
    EXPECT_TRUE(NetworkTimings() == timings);
    EXPECT_EQ(10000, onlyStats.responseTimeout);
    EXPECT_EQ(10000, onlyTimings.responseTimeout);
}
