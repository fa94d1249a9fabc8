// Brings a benchmark's communication stack up against the simulated device.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "link/kiv_comm_stack.h"
#include "support/simulated_device.h"

namespace kivbench {

// True when the stack became ready within 5 s; otherwise the benchmark is skipped.
inline bool connectReady(benchmark::State& state, kivUtilities::CKivCommStack& stack,
                         const kivtest::SimulatedDevice& device) {
    stack.initialize(false);
    stack.connectTo("127.0.0.1", device.port(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stack.isReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (stack.isReady()) return true;
    state.SkipWithError("the stack did not become ready");
    return false;
}

}  // namespace kivbench
