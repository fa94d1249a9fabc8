// The request round trip through CKivCommStack::blockingTcpSend against the simulated
// device, beside a raw loopback ping-pong of the same bytes with the same device: the
// difference is what the library adds (framing, queue, matching, the worker-thread hop).
// Opens sockets, so it refuses to run outside a private network namespace.
#include <benchmark/benchmark.h>

#include "link/kiv_comm_stack.h"
#include "support/raw_ping_pong.h"
#include "support/ready_stack.h"
#include "support/simulated_device.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Get mode (35) answered by the 4-byte mode record (34): a 4-byte request, an 8-byte answer.
const Bytes kRequest = frames::frame(35, 0);
const Bytes kAnswer = frames::frame(34, 0, Bytes{1, 0, 0, 0});

using kivbench::refuseOutsideNamespace;

void BM_RawLoopbackPingPong(benchmark::State& state) { kivbench::rawLoopbackPingPong(state, kRequest, kAnswer); }
BENCHMARK(BM_RawLoopbackPingPong)->UseRealTime();

void BM_BlockingSendRoundTrip(benchmark::State& state) {
    if (refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.always(35, 0, Action::send(kAnswer));
    CKivCommStack stack;
    if (!kivbench::connectReady(state, stack, device)) return;
    const CKivMessageInstance request(35, 0, ByteArray());
    for (auto _ : state) {
        RequestResult r = stack.blockingTcpSend(request, 2000);
        if (r.resultCode != 0) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    stack.finalize();
}
BENCHMARK(BM_BlockingSendRoundTrip)->UseRealTime();

}  // namespace
