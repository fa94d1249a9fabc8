// Firmware update of the largest compound image (a 131072-byte device part and a module
// image of 57536 blocks) through the whole session road against a simulated Fieldbus
// device that acknowledges every block at once: the time per block beside the raw
// loopback ping-pong of the same frame and acknowledgement, and the peak of the heap
// bytes in use during the update beside the size of the image.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

#include "parameters/firmware/firmware_file_builder.h"
#include "session/kiv.h"
#include "support/raw_ping_pong.h"

namespace {

// Heap bytes in use and their peak since the last reset, counted for every thread.
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void counted(void* p) {
    if (!p) return;
    const int64_t now = gLive.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                        static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// The replacement pair below allocates with malloc and frees with free: GCC cannot tell
// that the two match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    counted(p);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (!p) return;
    gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr size_t kDevicePart = 131072;
constexpr size_t kModulePart = 0xE0C000 - 256 - 16;  // extends to exactly 57536 blocks
constexpr size_t kBlocks = kDevicePart / 256 + 0xE0C000 / 256;

const Bytes kBlockFrame = frames::frame(73, 8000, Bytes(256, 0x5A));
const Bytes kAck = frames::ackFrame(73, 8000, 0);

void BM_RawLoopbackPingPongFirmwareBlock(benchmark::State& state) {
    kivbench::rawLoopbackPingPongOf(state, 73, 8000, kBlockFrame, kAck);
    state.counters["per_block_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawLoopbackPingPongFirmwareBlock)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::string largestImageFile() {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("kiv_fw_bench_" + std::to_string(::getpid()) + ".fw")).string();
    using namespace kivUtilities::testing;
    FwFile content({FwPart("device.ldr", ldrImageWithHeader(1, 0, 0, kDevicePart)),
                    FwPart("module.bin", patternBytes(kModulePart, 9))});
    const ByteArray bytes = buildFirmwareFile(content);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return file;
}

void BM_FirmwareTransferLargestImage(benchmark::State& state) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    const std::string file = largestImageFile();
    DeviceIdentity identity;
    identity.programType = 6;
    identity.boardRevision = 8;
    SimulatedDevice device(identity);
    device.setLogging(false);
    device.always(19, 0, Action::record(18, 0, Bytes(108, 0)));
    device.setResponder([](const LoggedFrame& f) -> std::optional<Action> { return Action::ack(f.id, f.index, 0); });
    CKiv session;
    if (session.connect("127.0.0.1", device.port(), WaitFunction()).code() != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = gLive.load();
        gPeak.store(before);
        const Result r = session.writeFirmware(file, [] {});
        peak = std::max(peak, gPeak.load() - before);
        if (r.code() != 0) {
            state.SkipWithError(("firmware update failed: " + std::to_string(r.code())).c_str());
            break;
        }
    }
    std::remove(file.c_str());
    state.counters["blocks"] = static_cast<double>(kBlocks);
    state.counters["per_block_us"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlocks),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const double imageBytes = static_cast<double>(0xE0C000 + kDevicePart);
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["image_MB"] = imageBytes / 1e6;
    state.counters["peak_per_image"] = static_cast<double>(peak) / imageBytes;
    session.disconnect();
}
BENCHMARK(BM_FirmwareTransferLargestImage)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
