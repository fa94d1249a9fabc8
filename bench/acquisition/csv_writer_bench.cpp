// Raw-data CSV output as the reader writes it (byte order mark, title row, one
// timestamp/value row per sample, a flush after every row) through CCsvWriter, beside a
// reference that writes the same bytes with std::to_chars into a 1 MiB buffer. Both run
// in the same process on the same 10 million samples; the reference then checks that
// the two files are byte for byte equal.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/csv_writer.h"

namespace {

using namespace kivUtilities;

constexpr int64_t kRows = 10000000;

struct Sample {
    int64_t timestampUs;
    float value;
};

// A 100 kHz stream of a slowly varying signal with some noise in the low digits.
Sample sample(int64_t i) {
    return {1614834367089000 + i * 10, static_cast<float>(std::sin(static_cast<double>(i) * 0.001) * 12.5 +
                                                          static_cast<double>(i % 97) * 1e-4)};
}

const std::string& scratchDirectory() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kiv_csv_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratchDirectory()); });
        return pattern;
    }();
    return path;
}

std::string writerFile() { return scratchDirectory() + "/writer.csv"; }
std::string referenceFile() { return scratchDirectory() + "/reference.csv"; }

void BM_CsvWriterRawDataFile(benchmark::State& state) {
    for (auto _ : state) {
        CCsvWriter writer;
        writer.writeBom = true;
        writer.timestampFormat = 1;
        writer.fileName = writerFile();
        if (!writer.open().isOk()) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        writer.writeCell("Timestamp");
        writer.writeCell("Value");
        writer.stream << writer.lineEnd;
        writer.stream.flush();
        for (int64_t i = 0; i < kRows; ++i) {
            const Sample s = sample(i);
            writer.writeTimestamp(static_cast<uint64_t>(s.timestampUs));
            writer.writeFloat(s.value);
            writer.stream << writer.lineEnd;
            writer.stream.flush();
        }
        const bool failed = writer.stream.fail();
        writer.close();
        if (failed) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ToCharsReference(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* file = std::fopen(referenceFile().c_str(), "wb");
        if (!file) {
            state.SkipWithError("cannot open the reference file");
            return;
        }
        size_t used = 0;
        auto flushIfFull = [&](size_t needed) {
            if (buffer.size() - used < needed) {
                std::fwrite(buffer.data(), 1, used, file);
                used = 0;
            }
        };
        static const char kHead[] = "\xEF\xBB\xBFTimestamp;Value;\r\n";
        std::memcpy(buffer.data(), kHead, sizeof kHead - 1);
        used = sizeof kHead - 1;
        for (int64_t i = 0; i < kRows; ++i) {
            const Sample s = sample(i);
            flushIfFull(400);
            char* out = buffer.data() + used;
            char* end = buffer.data() + buffer.size();
            out = std::to_chars(out, end, static_cast<uint64_t>(s.timestampUs)).ptr;
            *out++ = ';';
            out = std::to_chars(out, end, static_cast<double>(s.value), std::chars_format::fixed, 6).ptr;
            *out++ = ';';
            *out++ = '\r';
            *out++ = '\n';
            used = static_cast<size_t>(out - buffer.data());
        }
        std::fwrite(buffer.data(), 1, used, file);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kRows);

    // The writer's benchmark ran first in this process: the bytes must be the same.
    std::ifstream a(writerFile(), std::ios::binary), b(referenceFile(), std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    uintmax_t compared = 0;
    while (a && b) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() || std::memcmp(x.data(), y.data(), static_cast<size_t>(a.gcount())) != 0) {
            state.SkipWithError("the writer's file differs from the reference");
            return;
        }
        compared += static_cast<uintmax_t>(a.gcount());
    }
    if (compared == 0) state.SkipWithError("nothing was compared");
    state.counters["bytes_compared"] = static_cast<double>(compared);
}

}  // namespace

BENCHMARK(BM_CsvWriterRawDataFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ToCharsReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
