// Track writing and reading against their bare baselines, measured in the same run:
// DataTrack<RawData>::write beside protobuf serialisation plus fwrite of the same
// messages, and setupReading of a 16 MiB window (and of a window of one-sample runs)
// beside one fread of its bytes plus protobuf parsing of each message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "RawData.pb.h"
#include "private/datatrackindexprivate.h"
#include "zarn/datatrack.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/rawdata.h"

using namespace ruk::zarn;

namespace {

// The track file is started afresh after this many bytes, so runs do not fill the disk.
constexpr int64_t kRestartBytes = 256 << 20;

// Owns a fresh temporary directory and the path of one file inside it, which it does not create.
// The whole directory goes with the object, so anything a stream adds beside the file is removed
// too.
class ScratchFile {
public:
    explicit ScratchFile(const char* name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarn-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of the
        // string, and pattern holds the real directory name only after the call.
        if (::mkdtemp(&pattern[0]) == nullptr) {
            std::abort();
        }
        directory = pattern;
        path = directory + "/" + name;
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(directory, ignored);
    }

    std::string directory;
    std::string path;
};

// A ramp of the given number of values, 0, 0.001, 0.002 and so on. No time stamp is set here; the
// writers set one before each write.
RawData block(int64_t values)
{
    RawData sample;
    for (int64_t i = 0; i < values; ++i) {
        sample.data().push_back(static_cast<float>(i) * 0.001f);
    }
    sample.sampleRate(100000);
    return sample;
}

// Everything needed to write one track. The member order matters: track takes the address of
// stream, so stream must be constructed first and, as members are destroyed in reverse, outlives
// track and handle.
struct Track {
    explicit Track(const std::string& path)
        : stream(path, OpenModeWrite)
        , index(std::make_shared<RawDataTrackIndex>())
        , track(std::make_shared<DataTrackPrivate<RawData>>(&stream))
        , handle(track)
    {
        track->setIndex(index);
    }
    FileStream stream;
    std::shared_ptr<RawDataTrackIndex> index;
    std::shared_ptr<DataTrackPrivate<RawData>> track;
    DataTrack<RawData> handle;
};

void BM_TrackWrite(benchmark::State& state)
{
    ScratchFile file("Track_1_1");
    RawData sample = block(state.range(0));
    // Measured once outside the timed loop, since the iterations change only the time stamp and
    // not the number of values.
    const int64_t sampleBytes = static_cast<int64_t>(sample.serializable().newMessage()->ByteSizeLong());
    auto track = std::make_unique<Track>(file.path);
    uint64_t timestamp = 1700000000000ull;
    int64_t written = 0;
    for (auto _ : state) {
        sample.timestamp(timestamp);
        // 4000 values at a rate of 100000 span 0.04 s, or 40 ms. The step stays 40 for the smaller
        // blocks as well.
        timestamp += 40;
        if (!track->handle.write(sample)) {
            state.SkipWithError("write failed");
            break;
        }
        written += sampleBytes;
        if (written >= kRestartBytes) {
            state.PauseTiming();
            // The old track must be gone before the new one opens the same path. With the
            // assignment alone, make_unique would open the file first and the old stream would be
            // closed after it.
            track.reset();
            track = std::make_unique<Track>(file.path);
            written = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sampleBytes);
}

void BM_ProtobufFwriteBaseline(benchmark::State& state)
{
    ScratchFile file("baseline");
    const RawData sample = block(state.range(0));
    Zarn::RawData message;
    // The message is filled before the loop, so the timed part is serialisation and fwrite alone,
    // without any conversion from RawData.
    message.mutable_values()->Add(sample.data().begin(), sample.data().end());
    const int64_t sampleBytes = static_cast<int64_t>(message.ByteSizeLong());
    std::FILE* out = std::fopen(file.path.c_str(), "wb");
    std::string bytes;
    int64_t written = 0;
    for (auto _ : state) {
        bytes = message.SerializeAsString();
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            state.SkipWithError("fwrite failed");
            break;
        }
        written += sampleBytes;
        if (written >= kRestartBytes) {
            state.PauseTiming();
            // Closing inside the pause keeps the flush of what stdio still buffers out of the
            // timing, and reopening with "wb" truncates the file.
            std::fclose(out);
            out = std::fopen(file.path.c_str(), "wb");
            written = 0;
            state.ResumeTiming();
        }
    }
    std::fclose(out);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sampleBytes);
}

// A stored raw track with its index message: one 16 MiB window of 4000-value blocks in
// one run, or a full window of one-value blocks whose falling time stamps give every
// block a run of its own.
struct StoredTrack {
    explicit StoredTrack(bool runPerBlock)
        : file("Track_1_1")
    {
        // The writer lives only as long as this constructor. The benchmarks later work from the
        // file on disk and the serialised index.
        Track writer(file.path);
        const int64_t windowBytes = 16 << 20;
        RawData sample = block(runPerBlock ? 1 : 4000);
        uint64_t timestamp = 1700000000000ull;
        int64_t written = 0;
        int64_t blocks = 0;
        // The first case stops at a count, 65536 blocks, the second at a size: 16777216 bytes take
        // 1049 blocks of a little over 16000 bytes, the last one running past the limit.
        while (runPerBlock ? blocks < 65536 : written < windowBytes) {
            sample.timestamp(timestamp);
            timestamp = runPerBlock ? timestamp - 1 : timestamp + 40;
            writer.handle.write(sample);
            written += static_cast<int64_t>(sample.serializable().newMessage()->ByteSizeLong());
            ++blocks;
        }
        writer.stream.flush();
        indexBytes = writer.index->newMessage()->SerializeAsString();
        // The size of the first entry stands for all of them, because every block of a track has
        // the same number of values.
        sampleBytes = writer.index->entryAt(0)->entrySize;
        writer.index->lastSampleIndex();
        // The number of messages per iteration in both read benchmarks: it sets the read size of
        // the baseline and the reported items and bytes.
        window = writer.index->readWindow();
    }
    ScratchFile file;
    std::string indexBytes;
    uint32_t sampleBytes = 0;
    uint32_t window = 0;
};

// The first call builds both tracks, whichever is asked for, and later calls reuse them. Callers
// fetch the track before their timed loop, so that this work is not measured. The scratch files
// stay until the program exits.
StoredTrack& storedTrack(bool runPerBlock)
{
    static StoredTrack oneRun(false);
    static StoredTrack manyRuns(true);
    return runPerBlock ? manyRuns : oneRun;
}

// Argument 1: the window of one-value blocks, each in a run of its own.
void BM_SetupReading(benchmark::State& state)
{
    StoredTrack& stored = storedTrack(state.range(0) != 0);
    for (auto _ : state) {
        // Stream, index and track are made anew in each iteration, so no samples loaded earlier
        // are reused. The time therefore includes opening the file and parsing the index.
        FileStream stream(stored.file.path, OpenModeReadWrite);
        auto index = std::make_shared<RawDataTrackIndex>();
        index->parse(stored.indexBytes);
        auto track = std::make_shared<DataTrackPrivate<RawData>>(&stream);
        track->setIndex(index);
        if (!track->setupReading()) {
            state.SkipWithError("setupReading failed");
            break;
        }
        benchmark::DoNotOptimize(track->trackReader().samples().data());
    }
    state.SetItemsProcessed(state.iterations() * stored.window);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stored.window) * stored.sampleBytes);
}

void BM_FreadParseBaseline(benchmark::State& state)
{
    StoredTrack& stored = storedTrack(state.range(0) != 0);
    // One contiguous read from the start of the file covers the window, since the messages lie
    // back to back at a fixed size.
    const size_t bytes = static_cast<size_t>(stored.window) * stored.sampleBytes;
    for (auto _ : state) {
        std::FILE* in = std::fopen(stored.file.path.c_str(), "rb");
        std::string data(bytes, '\0');
        const size_t got = std::fread(&data[0], 1, bytes, in);
        std::fclose(in);
        if (got != bytes) {
            state.SkipWithError("fread failed");
            break;
        }
        std::vector<Zarn::RawData> messages(stored.window);
        for (uint32_t i = 0; i < stored.window; ++i) {
            // Message i starts at i times sampleBytes; this fixed stride replaces the index that
            // the track reader uses.
            messages[i].ParseFromArray(data.data() + static_cast<size_t>(i) * stored.sampleBytes,
                                       static_cast<int>(stored.sampleBytes));
        }
        benchmark::DoNotOptimize(messages.data());
    }
    state.SetItemsProcessed(state.iterations() * stored.window);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

}  // namespace

// Values per block, the same three for the baseline below: from 4000, where the payload dominates,
// down to 1, where the fixed cost of a write shows.
BENCHMARK(BM_TrackWrite)->Arg(4000)->Arg(40)->Arg(1);
BENCHMARK(BM_ProtobufFwriteBaseline)->Arg(4000)->Arg(40)->Arg(1);
// 0 selects the track with a single run, 1 the track with a run per block.
BENCHMARK(BM_SetupReading)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadParseBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
