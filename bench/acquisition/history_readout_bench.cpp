// History readout in blocks per second: CKivCmdReadHistory through the session's
// synchronous road (system record, then every 264-byte block requested, answered and
// decoded one after the other) against the simulated device, beside the raw loopback
// ping-pong of the same request and block frames in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "acquisition/kiv_cmd_read_history.h"
#include "session/kiv.h"
#include "support/raw_ping_pong.h"
#include "support/simulated_history.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kBlocks = 256;

// A block filled with object records of one day, as a busy device stores them.
Bytes fullBlock(uint16_t blockCount) {
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < 28; ++i) {
        history::ObjectRecord record;
        record.hours = i % 24;
        record.minutes = i;
        record.object = static_cast<uint8_t>(i % 8);
        record.value = 1.0f + static_cast<float>(i);
        records.push_back(history::objectRecord(record));
    }
    return history::block(1, 2, 2024, blockCount, records);
}

void BM_RawLoopbackPingPongOfHistoryBlocks(benchmark::State& state) {
    kivbench::rawLoopbackPingPongOf(state, 43, 0, frames::frame(43, 0), frames::frame(42, 0, fullBlock(kBlocks)));
    state.counters["blocks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawLoopbackPingPongOfHistoryBlocks)->UseRealTime();

void historyReadout(benchmark::State& state, const WaitFunction& wait) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.setLogging(false);
    HistoryStore store;
    store.elapsedWord = history::timeWord(36, 0, 0, 0);
    store.blocks.assign(kBlocks, fullBlock(kBlocks));
    store.install(device);
    CKiv session;
    if (session.connect("127.0.0.1", device.port(), WaitFunction()).code() != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        auto command = std::make_shared<CKivCmdReadHistory>(&session.commStack());
        session.setupCommand(command.get());
        std::shared_ptr<CAbstractKivCmd> held = command;
        if (session.runCommandSynchronous(held, wait) != 0) {
            state.SkipWithError("history readout failed");
            break;
        }
        entries = command->decoder.entries.size();
    }
    state.counters["blocks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlocks,
                                                        benchmark::Counter::kIsRate);
    state.counters["entries"] = static_cast<double>(entries);
    session.disconnect();
}

// The host's wait function returns at once: the waiting thread spins on the run's end.
void BM_HistoryReadoutWaitReturnsAtOnce(benchmark::State& state) { historyReadout(state, [] {}); }
BENCHMARK(BM_HistoryReadoutWaitReturnsAtOnce)->UseRealTime()->Unit(benchmark::kMillisecond);

// A wait function that yields the processor to the command and the connection's threads.
void BM_HistoryReadoutWaitYields(benchmark::State& state) { historyReadout(state, [] { std::this_thread::yield(); }); }
BENCHMARK(BM_HistoryReadoutWaitYields)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
