// Encoding and decoding a full Fieldbus parameter set (466 pairs), beside a plain copy of
// the same bytes as the baseline of the run.
#include <benchmark/benchmark.h>

#include "parameters/kiv_parameters.h"
#include "parameters/kiv_parameters_standard_fieldbus.h"
#include "parameters/mirl_file.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_test_support.h"

namespace {

using namespace kivUtilities;

// The device gets its fieldbus block before the set is created and read from it. The pairs and the
// file bytes are taken afterwards from that same set, so encoding and decoding work on matching
// data.
struct FieldbusSet {
    FieldbusSet() : device(testing::fixedDevices()[1]) {
        device.fieldbus = testing::fieldbusBlock(0x200, 1000);
        set = CKivParameters::create(&device.facts);
        testing::readFromDevice(*set, device);
        pairs = set->messagePairs();
        bytes = set->toBinaryData().second;
    }
    testing::SimulatedDevice device;
    std::unique_ptr<CKivParameters> set;
    MessagePairs pairs;
    ByteArray bytes;
};

// Built on first use and then shared read-only. Each benchmark asks for it before its loop, so the
// setup is not timed.
const FieldbusSet& fieldbusSet() {
    static const FieldbusSet set;
    return set;
}

void BM_Baseline_CopyFileBytes(benchmark::State& state) {
    const ByteArray& bytes = fieldbusSet().bytes;
    for (auto _ : state) {
        // Includes the allocation of the copy, as encoding also has to produce a new byte array.
        ByteArray copy(bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_Encode466Pairs(benchmark::State& state) {
    const MessagePairs& pairs = fieldbusSet().pairs;
    // An error set before the loop keeps the loop from running, so a set of another size yields no
    // figure under this name.
    if (pairs.size() != 466) state.SkipWithError("the set does not hold 466 pairs");
    for (auto _ : state) {
        // A fresh file per iteration; push_back on a reused one would add another block each time.
        CMirlFile file;
        file.deviceTypeCode = 9;
        file.blocks.push_back(
            {CMirlFile::kBlockReadFromDevice, CMirlFileEncoderDecoder::encodeBlock_KivParameterRawMessagesReadFromDevice(pairs)});
        ByteArray bytes = file.toBinaryData();
        benchmark::DoNotOptimize(bytes.data());
    }
    // Uses the size of the complete file, as the copy and decode benchmarks do, so the three rates
    // can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fieldbusSet().bytes.size()));
}

void BM_Decode466Pairs(benchmark::State& state) {
    const ByteArray& bytes = fieldbusSet().bytes;
    for (auto _ : state) {
        CMirlFile file;
        if (file.setFromBinaryData(bytes) != 0) state.SkipWithError("parse failed");
        auto pairs = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(file.blocks[0].data);
        // Checks the number of decoded pairs, so that a decode that stops early is not reported as
        // a fast one.
        if (pairs.second.size() != 466) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pairs.second.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// What a write command does with the file: load and validate, then build the write list.
void BM_LoadAndWriteList466Pairs(benchmark::State& state) {
    const FieldbusSet& source = fieldbusSet();
    for (auto _ : state) {
        // Starts from an empty set each time, so every iteration pays for the full load. The write
        // list is then built against the facts of the device the file was read from. No byte count
        // is set, so the result is a time only.
        CKivParametersStandardFieldbus set;
        if (set.setFromFileContents(source.bytes) != 0) state.SkipWithError("load failed");
        auto written = set.messagesForWritingToDevice(&source.device.facts);
        if (written.first != 0) state.SkipWithError("write list refused");
        benchmark::DoNotOptimize(written.second.data());
    }
}

BENCHMARK(BM_Baseline_CopyFileBytes);
BENCHMARK(BM_Encode466Pairs);
BENCHMARK(BM_Decode466Pairs);
BENCHMARK(BM_LoadAndWriteList466Pairs);

}  // namespace
