// Decode throughput of the frame decoder on 8 KiB receive buffers: stream frames of the
// three measurement kinds, and garbage (where it resynchronises byte by byte). The
// baseline is the copy of the same bytes into the receive buffer, which every decode
// run below also pays; garbage runs at 8 and 64 KiB to show time linear in the size.
#include <benchmark/benchmark.h>

#include <random>

#include "protocol/frame_decoder.h"
#include "protocol/frames.h"
#include "protocol/message_registry.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CFrameDecoder;
using kivUtilities::CKivMessageInstance;
using kivUtilities::CMessageRegistry;
using kivUtilities::testing::appendFrame;
using kivUtilities::testing::spectrumFragment;
using kivUtilities::testing::variablePayload;

constexpr size_t kBufferSize = 8192;

// Whole frames up to 8 KiB; the tail of the buffer is the start of one more frame, which
// the decoder leaves waiting, as after a real receive.
ByteArray fillWithFrames(uint16_t id, const ByteArray& payload) {
    ByteArray out;
    uint16_t index = 0;
    while (out.size() < kBufferSize) appendFrame(out, id, index++ % 4, payload);
    out.resize(kBufferSize);
    return out;
}

ByteArray garbage(size_t size) {
    std::mt19937 random(42);
    ByteArray out(size);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
}

void decodeBuffer(benchmark::State& state, uint8_t programType, const ByteArray& input) {
    CMessageRegistry registry;
    registry.registerMessages(programType, 0x20000);
    const auto snapshot = registry.snapshot();
    ByteArray buffer;
    buffer.reserve(input.size());
    size_t frames = 0;
    for (auto _ : state) {
        buffer.assign(input.begin(), input.end());
        CFrameDecoder decoder(snapshot, buffer);
        for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext()) {
            benchmark::DoNotOptimize(m.payload.data());
            ++frames;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_Baseline_CopyIntoReceiveBuffer(benchmark::State& state) {
    const ByteArray input = fillWithFrames(203, variablePayload(8, 4, 700, 1400));
    ByteArray buffer;
    buffer.reserve(input.size());
    for (auto _ : state) {
        buffer.assign(input.begin(), input.end());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_Decode_MeasureStream203_700Samples(benchmark::State& state) {
    decodeBuffer(state, 0, fillWithFrames(203, variablePayload(8, 4, 700, 1400)));
}

void BM_Decode_TesmarRaw207(benchmark::State& state) {
    decodeBuffer(state, 4, fillWithFrames(207, variablePayload(8, 4, 1600, 1600)));
}

void BM_Decode_SpectrumFragments201(benchmark::State& state) {
    decodeBuffer(state, 0, fillWithFrames(201, spectrumFragment(0, 3, 400)));
}

void BM_Decode_Garbage(benchmark::State& state) {
    decodeBuffer(state, 0, garbage(static_cast<size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_Baseline_CopyIntoReceiveBuffer);
BENCHMARK(BM_Decode_MeasureStream203_700Samples);
BENCHMARK(BM_Decode_TesmarRaw207);
BENCHMARK(BM_Decode_SpectrumFragments201);
BENCHMARK(BM_Decode_Garbage)->Arg(8 << 10)->Arg(64 << 10);
