// Helpers of the command tests: a command whose execute is a test's function, and a
// stack brought up against a simulated device with short link time constants.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/kiv_comm_stack.h"
#include "link/link_test_util.h"
#include "link/stack_test_util.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivtest {

class ScriptedCmd : public kivUtilities::CAbstractKivCmd {
public:
    using Body = std::function<uint32_t(ScriptedCmd&)>;

    ScriptedCmd(kivUtilities::CKivCommStack* stack, Body body, bool needsConnection = true)
        : CAbstractKivCmd(stack), body_(std::move(body)), needsConnection_(needsConnection) {}

    std::string name() const override { return "ScriptedCmd"; }
    uint32_t execute() override { return body_(*this); }
    bool requiresConnection() const override { return needsConnection_; }

private:
    Body body_;
    bool needsConnection_;
};

// Counts completions and keeps the last code.
struct CompletionProbe {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> code{0xDEADBEEF};

    kivUtilities::CAbstractKivCmd::CompletionFunction function() {
        return [this](uint32_t r) {
            code.store(r);
            calls.fetch_add(1);
        };
    }
    bool waitDone(int timeoutMs) const {
        return eventually([&] { return calls.load() > 0; }, timeoutMs);
    }
};

// Progress values as a command reports them, from any thread.
struct ProgressLog {
    std::mutex mutex;
    std::vector<uint32_t> values;

    kivUtilities::CAbstractKivCmd::ProgressFunction function() {
        return [this](uint32_t v) {
            std::lock_guard<std::mutex> lock(mutex);
            values.push_back(v);
        };
    }
    std::vector<uint32_t> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
};

inline ::testing::AssertionResult connectStack(kivUtilities::CKivCommStack& stack, SimulatedDevice& device) {
    if (stack.initialize(false) != 0) return ::testing::AssertionFailure() << "initialize failed";
    if (stack.connectTo("127.0.0.1", device.port(), 0) != 0) return ::testing::AssertionFailure() << "connect failed";
    if (!waitReady(stack, 3000)) return ::testing::AssertionFailure() << "stack not ready";
    return ::testing::AssertionSuccess();
}

}  // namespace kivtest
