// Throughput of our MD5 over a 1 MiB part, with zlib's crc32 over the same buffer as the
// baseline of a checksum pass in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "parameters/firmware/md5wrapper.h"

namespace {

const std::vector<uint8_t>& oneMebibyte() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> bytes(1 << 20);
        uint32_t state = 0x12345678;
        for (uint8_t& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return buffer;
}

void BM_Md5OneMebibyte(benchmark::State& state) {
    const std::vector<uint8_t>& buffer = oneMebibyte();
    kivUtilities::md5wrapper md5;
    for (auto _ : state) {
        md5.resetContext();
        md5.updateContext(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(md5.finalContext());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Md5OneMebibyte);

void BM_ZlibCrc32OneMebibyte(benchmark::State& state) {
    const std::vector<uint8_t>& buffer = oneMebibyte();
    for (auto _ : state) {
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, buffer.data(), static_cast<uInt>(buffer.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_ZlibCrc32OneMebibyte);

}  // namespace
