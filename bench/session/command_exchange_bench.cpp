// One request and its answer through a command (sendAndWaitForMatchingResponse, with its
// statistics and adaptive-timing checks) against the simulated device, beside the raw
// loopback ping-pong of the same bytes in the same run: the difference is what the
// command layer and the link add.
#include <benchmark/benchmark.h>

#include "link/kiv_comm_stack.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "support/raw_ping_pong.h"
#include "support/ready_stack.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Get mode (35) answered by the 4-byte mode record (34).
const Bytes kRequest = frames::frame(35, 0);
const Bytes kAnswer = frames::frame(34, 0, Bytes{1, 0, 0, 0});

class ExchangeCmd : public CAbstractKivCmd {
public:
    using CAbstractKivCmd::CAbstractKivCmd;
    std::string name() const override { return "ExchangeCmd"; }
};

void BM_RawLoopbackPingPong(benchmark::State& state) { kivbench::rawLoopbackPingPong(state, kRequest, kAnswer); }
BENCHMARK(BM_RawLoopbackPingPong)->UseRealTime();

void BM_CommandExchange(benchmark::State& state) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.always(35, 0, Action::send(kAnswer));
    CKivCommStack stack;
    if (!kivbench::connectReady(state, stack, device)) return;
    CResponseStatistics stats;
    NetworkTimings timings;
    ExchangeCmd cmd(&stack);
    cmd.responseStatistics = &stats;
    cmd.networkTimings = &timings;
    const RawMessage request(35, 0, ByteArray());
    for (auto _ : state) {
        CAbstractKivCmd::ExchangeResult r = cmd.sendAndWaitForMatchingResponse(request);
        if (r.second != 0 || r.first.id != 34) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    stack.finalize();
}
BENCHMARK(BM_CommandExchange)->UseRealTime();

}  // namespace
