// IKiv::systemMode, the whole synchronous road of one command (run loop, runner, command
// task, request and answer), against the simulated device: median and 99th percentile of
// a call with a wait function that returns at once and of one without a wait function
// (the run loop then sleeps 10 ms between its looks), beside the raw loopback ping-pong
// of the same frames in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "session/kiv.h"
#include "support/raw_ping_pong.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

const Bytes kRequest = frames::frame(35, 0);
const Bytes kAnswer = frames::frame(34, 0, Bytes{2, 0, 0, 0});

// Per-call times in microseconds, reported as the counters median_us and p99_us.
class Latencies {
public:
    void add(double us) { values_.push_back(us); }
    void report(benchmark::State& state) {
        if (values_.empty()) return;
        std::sort(values_.begin(), values_.end());
        state.counters["median_us"] = values_[values_.size() / 2];
        state.counters["p99_us"] = values_[std::min(values_.size() - 1, values_.size() * 99 / 100)];
    }

private:
    std::vector<double> values_;
};

void BM_RawLoopbackPingPongLatency(benchmark::State& state) {
    Latencies latencies;
    kivbench::rawLoopbackPingPong(state, kRequest, kAnswer, [&](double us) { latencies.add(us); });
    latencies.report(state);
}
BENCHMARK(BM_RawLoopbackPingPongLatency)->UseRealTime();

void systemMode(benchmark::State& state, const WaitFunction& wait) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.always(19, 0, Action::record(18, 0, Bytes(108, 0)));
    device.always(35, 0, Action::send(kAnswer));
    CKiv session;
    if (session.connect("127.0.0.1", device.port(), WaitFunction()).code() != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    Latencies latencies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto mode = session.systemMode(wait);
        latencies.add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (mode.first.code() != 0 || mode.second != 2) {
            state.SkipWithError("system mode query failed");
            break;
        }
    }
    latencies.report(state);
    session.disconnect();
}

void BM_SystemModeWaitReturnsAtOnce(benchmark::State& state) { systemMode(state, [] {}); }
BENCHMARK(BM_SystemModeWaitReturnsAtOnce)->UseRealTime();

void BM_SystemModeWithoutWaitFunction(benchmark::State& state) { systemMode(state, WaitFunction()); }
BENCHMARK(BM_SystemModeWithoutWaitFunction)->UseRealTime()->Iterations(300);

}  // namespace
