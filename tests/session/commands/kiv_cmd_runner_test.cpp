#include "session/commands/kiv_cmd_runner.h"

#include <gtest/gtest.h>

#include "command_test_util.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

std::shared_ptr<CAbstractKivCmd> command(CKivCommStack* stack, bool needsConnection,
                                         std::atomic<bool>* release = nullptr) {
    return std::make_shared<ScriptedCmd>(
        stack,
        [release](ScriptedCmd& self) {
            while (release && !release->load() && !self.terminated.load()) platform::sleepFor(1);
            return self.terminated.load() ? ResultCode::CANCEL : 0u;
        },
        needsConnection);
}

}  // namespace

TEST(CommandRunner, RefusesWithoutConnectionAndNeverCompletes) {
    CKivCommStack stack(fastTimings());  // never initialised
    struct Case {
        const char* what;
        CKivCommStack* stack;
    };
    for (const Case& c : {Case{"uninitialised stack", &stack}, Case{"no stack at all", nullptr}}) {
        CKivCmdRunner runner;
        auto cmd = command(c.stack, true);
        CompletionProbe probe;
        TraceCapture trace;
        EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, runner.executeCommandAsync(cmd, probe.function())) << c.what;
        EXPECT_EQ(1u, trace.count(0, "ERR_NOT_CONNECTED")) << c.what;
        platform::sleepFor(20);
        EXPECT_EQ(0, probe.calls.load()) << c.what;
        EXPECT_FALSE(cmd->isRunning()) << c.what;
    }
}

TEST(CommandRunner, ConnectTypeCommandStartsWithoutConnection) {
    for (CKivCommStack* stack : {static_cast<CKivCommStack*>(nullptr), new CKivCommStack(fastTimings())}) {
        CKivCmdRunner runner;
        auto cmd = command(stack, false);
        CompletionProbe probe;
        EXPECT_EQ(0u, runner.executeCommandAsync(cmd, probe.function()));
        EXPECT_TRUE(probe.waitDone(2000));
        runner.terminateAsyncCommand();
        EXPECT_EQ(1, probe.calls.load());
        EXPECT_EQ(0u, probe.code.load());
        delete stack;
    }
}

TEST(CommandRunner, SecondStartWhileOneRunsIsRefused) {
    CKivCmdRunner runner;
    std::atomic<bool> release{false};
    auto first = command(nullptr, false, &release);
    auto second = command(nullptr, false);
    CompletionProbe firstProbe, secondProbe;
    ASSERT_EQ(0u, runner.executeCommandAsync(first, firstProbe.function()));
    TraceCapture trace;
    EXPECT_EQ(ResultCode::ERR_NOT_POSSIBLE, runner.executeCommandAsync(second, secondProbe.function()));
    EXPECT_EQ(1u, trace.count(0, "Launching async command 'ScriptedCmd' currently not possible - 'ScriptedCmd' "
                                 "still running. "));
    EXPECT_EQ(1u, trace.count(0, "ERR_NOT_POSSIBLE"));
    EXPECT_TRUE(first->isRunning()) << "the running command is not disturbed";
    release.store(true);
    ASSERT_TRUE(firstProbe.waitDone(2000));
    EXPECT_EQ(0u, firstProbe.code.load());
    // Once the first has finished, a start succeeds and replaces it.
    std::weak_ptr<CAbstractKivCmd> firstWeak = first;
    first.reset();
    EXPECT_EQ(0u, runner.executeCommandAsync(second, secondProbe.function()));
    EXPECT_TRUE(secondProbe.waitDone(2000));
    EXPECT_TRUE(firstWeak.expired()) << "the finished command was released";
    EXPECT_EQ(1, firstProbe.calls.load());
    EXPECT_EQ(1, secondProbe.calls.load()) << "the refused start never completed";
}

TEST(CommandRunner, TerminateStopsAndReleases) {
    CKivCmdRunner empty;
    empty.terminateAsyncCommand();  // nothing held: nothing happens

    CKivCmdRunner runner;
    std::atomic<bool> release{false};
    auto cmd = command(nullptr, false, &release);
    CompletionProbe probe;
    ASSERT_EQ(0u, runner.executeCommandAsync(cmd, probe.function()));
    std::weak_ptr<CAbstractKivCmd> weak = cmd;
    cmd.reset();
    runner.terminateAsyncCommand();
    EXPECT_EQ(1, probe.calls.load()) << "terminate waited for the task";
    EXPECT_EQ(ResultCode::CANCEL, probe.code.load());
    EXPECT_TRUE(weak.expired());
}

TEST(CommandRunner, DestructorTerminatesARunningCommand) {
    std::atomic<bool> release{false};
    CompletionProbe probe;
    {
        CKivCmdRunner runner;
        auto cmd = command(nullptr, false, &release);
        ASSERT_EQ(0u, runner.executeCommandAsync(cmd, probe.function()));
    }
    EXPECT_EQ(1, probe.calls.load());
    EXPECT_EQ(ResultCode::CANCEL, probe.code.load());
}

TEST(CommandRunner, RefusalsWriteNothingWithTheErrorSwitchOff) {
    CKivCommStack stack(fastTimings());
    CKivCmdRunner runner;
    auto cmd = command(&stack, true);
    CompletionProbe probe;
    TraceCapture trace;
    trace::setEnabled(trace::kError, false);
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, runner.executeCommandAsync(cmd, probe.function()));
    trace::setEnabled(trace::kError, true);
    for (const auto& line : trace.lines())
        EXPECT_EQ(std::string::npos, line.text.find("ERR_NOT_CONNECTED")) << line.text;
}
