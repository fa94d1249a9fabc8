// The save of a Zarn file (Core::releaseFile in save mode) beside one bare libzip commit
// of the same working files, measured in the same iterations, for 1, 64 and 512 sources
// and for 10 MB and 100 MB of samples; and the fixed cost of creating and saving an empty
// file beside libzip writing the same four empty members. Recording is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>
#include <zip.h>

#include "private/fileprivate.h"
#include "zarn/core.h"
#include "zarn/rawdata.h"

using namespace ruk::zarn;

namespace {

constexpr uint32_t kBlockValues = 4000;

class Scratch {
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarn-save-bench-XXXXXX").string();
        if (::mkdtemp(&pattern[0]) == nullptr) {
            std::abort();
        }
        root = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string path(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

// A vibration-like signal: a few tones and some noise, so that deflate has realistic work.
std::vector<RawData> recording(int64_t bytes, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    const int64_t blockBytes = 4 * kBlockValues + 6;
    std::vector<RawData> blocks(static_cast<size_t>(std::max<int64_t>(1, bytes / blockBytes)));
    uint64_t n = 0;
    for (RawData& block : blocks) {
        block.sampleRate(100000);
        block.data().reserve(kBlockValues);
        for (uint32_t i = 0; i < kBlockValues; ++i, ++n) {
            const float t = static_cast<float>(n) * 1e-5f;
            block.data().push_back(std::sin(2 * 3.14159f * 50 * t) + 0.3f * std::sin(2 * 3.14159f * 1230 * t) + noise(random));
        }
    }
    return blocks;
}

// An open file with `sources` raw sources sharing the blocks round robin.
File recordFile(const std::string& path, int sources, const std::vector<RawData>& blocks)
{
    Core& core = Core::instance();
    File file = core.newFile(path, FileInfo("Zarn file", DATA_RAW));
    Device device = file.addDevice(DeviceInfo(KIVB, "bench", "SN-1", "10.0.0.1", "", ""));
    std::vector<DataTrack<RawData>> tracks;
    for (int s = 0; s < sources; ++s) {
        tracks.push_back(device.addDataSource(static_cast<uint64_t>(s + 1), "Sensor " + std::to_string(s + 1),
                                              DATA_RAW, DIMENSION_ACCELERATION)
                             .dataTrack<RawData>());
    }
    std::vector<uint64_t> time(static_cast<size_t>(sources), 1700000000000ull);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const size_t s = b % static_cast<size_t>(sources);
        RawData block = blocks[b];
        block.timestamp(time[s]);
        time[s] += 40;
        if (!tracks[s].write(block)) {
            std::abort();
        }
    }
    return file;
}

// Seconds that `work` takes.
template <class Work>
double timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One libzip commit of the working directory into a new archive: zip_open, every working
// file added, one zip_close. What any save must do at least.
bool libzipCommit(const std::string& working, const std::string& archivePath)
{
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (archive == nullptr) {
        return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(working)) {
        const std::string name = entry.path().filename().string();
        zip_source_t* source = zip_source_file(archive, (working + "/" + name).c_str(), 0, -1);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// Each iteration records two identical files. One is released in save mode (the timed
// figure); the other gets its metadata and indexes written as the save writes them and
// its working files committed by libzip alone (the counter libzip_ms; ratio is save over
// commit). Pairing the two in one iteration keeps the comparison fair on a busy machine.
void BM_Save(benchmark::State& state)
{
    const int sources = static_cast<int>(state.range(0));
    const int64_t bytes = state.range(1) << 20;
    const std::vector<RawData> blocks = recording(bytes, 1);
    Scratch scratch;
    Core& core = Core::instance();
    double saveSeconds = 0;
    double commitSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        const std::string savePath = scratch.path("save" + std::to_string(run) + ".zarn");
        const std::string commitPath = scratch.path("commit" + std::to_string(run++) + ".zarn");
        File saved = recordFile(savePath, sources, blocks);
        File committed = recordFile(commitPath, sources, blocks);

        // The order alternates, so that whatever the first of the two pays (caches,
        // write-back of the recording) is shared out evenly.
        bool ok = true;
        double save = 0;
        double commit = 0;
        auto doSave = [&] { save = timed([&] { ok = core.releaseFile(saved, Core::Save) && ok; }); };
        auto doCommit = [&] {
            {
                const std::shared_ptr<FilePrivate> p = committed.filePrivate();
                std::lock_guard<std::recursive_mutex> lock(p->mutex());
                ok = ok && p->saveFileInfo() && p->saveDevices() && p->saveDataSources() && p->saveIndexes()
                    && p->streams().flush();
            }
            commit = timed([&] { ok = libzipCommit(commitPath + ".tmpdir", commitPath + ".zip") && ok; });
        };
        if (run % 2 == 0) {
            doSave();
            doCommit();
        } else {
            doCommit();
            doSave();
        }
        if (!ok) {
            state.SkipWithError("save or commit failed");
            break;
        }
        state.SetIterationTime(save);
        saveSeconds += save;
        commitSeconds += commit;
        core.releaseFile(committed, 0);
        std::filesystem::remove(savePath);
        std::filesystem::remove(commitPath + ".zip");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["libzip_ms"] = benchmark::Counter(commitSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = commitSeconds > 0 ? saveSeconds / commitSeconds : 0;
}

void tenMegabytes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"sources", "MB"});
    for (int sources : {1, 64, 512}) {
        bench->Args({sources, 10});
    }
    bench->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

void hundredMegabytes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"sources", "MB"});
    bench->Args({1, 100});
    bench->Args({64, 100});
    bench->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
}

// newFile and a save of a file without devices: the cost every file pays.
void BM_EmptyFile(benchmark::State& state)
{
    Scratch scratch;
    Core& core = Core::instance();
    int run = 0;
    for (auto _ : state) {
        const std::string path = scratch.path("empty" + std::to_string(run++) + ".zarn");
        File file = core.newFile(path, FileInfo("Zarn file", DATA_RAW));
        if (!core.releaseFile(file, Core::Save)) {
            state.SkipWithError("save failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
}

// The same four empty members written and committed with libzip alone.
void BM_EmptyLibzipCommit(benchmark::State& state)
{
    Scratch scratch;
    int run = 0;
    const char* names[] = {"FileInfo", "Devices", "DataSources", "UserData"};
    for (auto _ : state) {
        const std::string path = scratch.path("empty" + std::to_string(run++) + ".zip");
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (archive == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        for (const char* name : names) {
            zip_file_add(archive, name, zip_source_buffer(archive, nullptr, 0, 0), ZIP_FL_OVERWRITE);
        }
        if (zip_close(archive) != 0) {
            state.SkipWithError("commit failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Save)->Apply(tenMegabytes);
BENCHMARK(BM_Save)->Apply(hundredMegabytes);
BENCHMARK(BM_EmptyFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyLibzipCommit)->Unit(benchmark::kMicrosecond);
