// Tesmar ingest: full-rate six-channel MSG_TESMAR_RAW messages (88 frames of 18 bytes
// each, 1584 data bytes) taken the way the library takes a monitoring datagram (frame
// decoder, communication stack, dispatcher, the Tesmar reader's listener, a no-op data
// function per frame), beside a bare loop that decodes the same bytes with the frame
// decoder and takes each message apart into its channels itself, calling the same no-op
// per frame. Both start from the datagram's bytes in memory, so the socket's own cost is
// in neither. The reader needs a started session: the benchmark connects to the
// simulated Tesmar device, so run it inside a private network namespace, for example
//   tests/support/run_in_netns.sh build/rel/bench/acquisition/kiv_acquisition_tesmar_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "acquisition/raw_data_reader_tesmar.h"
#include "acquisition/tesmar_frames.h"
#include "core/trace.h"
#include "protocol/frame_decoder.h"
#include "session/kiv.h"
#include "support/simulated_device.h"
#include "support/tesmar_program.h"

namespace {

using namespace kivUtilities;

constexpr size_t kFramesPerMessage = 88;

// One datagram holding one six-channel message.
kivtest::Bytes datagram() {
    kivtest::tesmar::Frames frames;
    for (size_t f = 0; f < kFramesPerMessage; ++f) {
        for (int s = 0; s < 4; ++s) frames.sensors[s].push_back(static_cast<float>(f) * 0.25f + static_cast<float>(s));
        for (int i = 0; i < 2; ++i) frames.inputs[i].push_back(static_cast<uint8_t>(f + i));
    }
    const kivtest::Bytes data = kivtest::tesmar::rawData(0x0F, 0x03, frames, kFramesPerMessage);
    return kivtest::frames::frame(kivtest::tesmar::kTesmarRaw, 0,
                                  kivtest::tesmar::rawPayload(0x0F, 0x03, static_cast<uint16_t>(data.size()), data));
}

__attribute__((noinline)) void noOp(int64_t t, float a, float b, float c, float d, uint8_t e, uint8_t f) {
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(a + b + c + d + static_cast<float>(e + f));
}

// The simulated Tesmar device, a session connected to it and a reader started on it.
struct Connected {
    kivtest::SimulatedDevice device;
    CKiv session;
    CRawDataReaderTesmar reader{0};
    bool ok = false;

    Connected() {
        for (uint8_t level = 0; level < 4; ++level) trace::setEnabled(level, false);
        device.always(19, 0, kivtest::Action::record(18, 0, kivtest::Bytes(108, 0)));
        kivtest::tesmar::install(device, {{0, 7}});
        ok = session.connect("127.0.0.1", device.port(), true, WaitFunction()).code() == 0 &&
             reader.start(&session, &noOp).code() == 0;
    }
    ~Connected() { reader.stop(); }
};

Connected& connected() {
    static Connected instance;
    return instance;
}

void BM_TesmarReaderIngest(benchmark::State& state) {
    if (!kivtest::insidePrivateNetwork()) return state.SkipWithError("needs the private network namespace");
    Connected& c = connected();
    if (!c.ok) return state.SkipWithError("no Tesmar session");
    const ByteArray bytes(datagram());
    CMessageSocketUDPMonitoring& socket = c.session.commStack().monitoringSocket();
    const uint64_t before = c.reader.numReceivedSamples();
    for (auto _ : state) socket.onReceived(bytes);
    if (c.reader.numReceivedSamples() - before != state.iterations() * kFramesPerMessage)
        state.SkipWithError("frames lost");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerMessage));
}
BENCHMARK(BM_TesmarReaderIngest);

void BM_TesmarBareDecode(benchmark::State& state) {
    if (!kivtest::insidePrivateNetwork()) return state.SkipWithError("needs the private network namespace");
    Connected& c = connected();
    if (!c.ok) return state.SkipWithError("no Tesmar session");
    const ByteArray bytes(datagram());
    ByteArray buffer;
    TesmarChannels channels;
    uint64_t frames = 0;
    for (auto _ : state) {
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        CFrameDecoder decoder(c.session.commStack().registry(), buffer);
        for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext()) {
            const TesmarLayout layout = tesmarLayout(m.payload.data(), m.payload.size());
            splitTesmarMessage(m.payload.data(), layout, channels);
            for (uint32_t i = 0; i < layout.frameCount; ++i)
                noOp(static_cast<int64_t>(frames + i), channels.sensors[0][i], channels.sensors[1][i],
                     channels.sensors[2][i], channels.sensors[3][i], channels.inputs[0][i], channels.inputs[1][i]);
            frames += layout.frameCount;
        }
    }
    if (frames != state.iterations() * kFramesPerMessage) state.SkipWithError("frames lost");
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_TesmarBareDecode);

}  // namespace
