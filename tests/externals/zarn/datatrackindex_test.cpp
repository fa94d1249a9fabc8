/*
 * Checks how an index folds the samples of a track into runs, given by first sample number, entry
 * size and sample count, and how it finds a sample again. Tests feed samples through extend(),
 * compare the runs with plain Span copies, then look samples up, resolve them or send the index
 * through a stream. The sample kinds differ in what opens a new run: size alone for counters,
 * markers too for history, timestamps and rate for raw and Tesmar data, while object data records
 * nothing. Lists that extend() would not produce, such as ones with gaps, are parsed from
 * messages.
 */
#include "private/datatrackindexprivate.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "support/storage_test_support.h"
#include "zarn/counterdata.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/objectdata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

namespace ruk {
namespace zarn {
namespace {

// A run as a plain value: samples index to index + count - 1, with size bytes each. {2, 25, 3}
// stands for samples 2, 3 and 4 of 25 bytes. Comparing these values avoids comparing shared
// pointers, and the stream operator lets a failed check print them.
struct Span {
    uint64_t index;
    uint32_t size;
    uint64_t count;
    bool operator==(const Span& other) const
    {
        return index == other.index && size == other.size && count == other.count;
    }
};

std::ostream& operator<<(std::ostream& out, const Span& run)
{
    return out << "{" << run.index << ", " << run.size << ", " << run.count << "}";
}

std::vector<Span> runsOf(const DataTrackIndex& index)
{
    std::vector<Span> runs;
    for (uint32_t i = 0; i < index.count(); ++i) {
        const std::shared_ptr<AbstractIndexEntry> run = index.entryAt(i);
        runs.push_back({run->index, run->entrySize, run->entryCount});
    }
    return runs;
}

// A rate of 0 means not given, and the index then works one out from the timestamps. The encoded
// size is not taken from the block; the tests hand it to extend() on its own, so it need not match
// the values.
RawData rawBlock(size_t values, uint64_t timestamp, uint32_t sampleRate = 0)
{
    RawData block;
    block.data().assign(values, 1.5f);
    block.timestamp(timestamp);
    block.sampleRate(sampleRate);
    return block;
}

RawDataTesmar tesmarBlock(size_t values, uint64_t timestamp, uint32_t sampleRate = RawDataTesmar::kDefaultSampleRate)
{
    TesmarTuple tuple;
    tuple.sensorValues[0].assign(values, 0.25f);
    RawDataTesmar block(timestamp, tuple);
    block.sampleRate(sampleRate);
    return block;
}

HistoryData historySample(uint32_t flags = 0)
{
    HistoryData sample;
    sample.data().push_back(HistoryPoint{1000, flags, 2.0f});
    return sample;
}

// The index saved to a stream and loaded into a fresh one of the same kind.
template <class Index>
bool reload(const Index& saved, Index& loaded)
{
    // Saves and loads over one open stream without closing it in between. A failed save skips the
    // load, so true means that both went through.
    ScratchDirectory scratch;
    FileStream stream(scratch.path("index"), OpenModeReadWriteReplace);
    return saved.save(stream) && loaded.load(stream);
}

// Runs {0, 20, 2}, {2, 25, 1}, {3, 20, 5} of a history index.
HistoryDataTrackIndex threeRuns()
{
    HistoryDataTrackIndex index;
    const HistoryData plain = historySample();
    for (uint32_t size : {20u, 20u, 25u, 20u, 20u, 20u, 20u, 20u}) {
        index.extend(plain, size);
    }
    return index;
}

// ---- history ------------------------------------------------------------------------

TEST(HistoryIndex, RunsFollowSizesAndMarkedSamplesOpenTheirOwnRun)
{
    HistoryDataTrackIndex index;
    const HistoryData plain = historySample();
    for (uint32_t size : {20u, 20u, 25u, 25u}) {
        index.extend(plain, size);
    }
    EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 20, 2}, {2, 25, 2}}));
    // A marked sample opens a run even though its size, 25, fits the run before. The next plain
    // sample of that size joins the marked run, so {4, 25, 1} grows to {4, 25, 2}.
    index.extend(historySample(HistoryData::kBaselineChangedFlag), 25);
    EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 20, 2}, {2, 25, 2}, {4, 25, 1}}));
    EXPECT_TRUE(index.items()[2]->baselineChanged);
    EXPECT_FALSE(index.items()[2]->parameterChanged);
    index.extend(plain, 25);
    EXPECT_EQ(runsOf(index).back(), (Span{4, 25, 2}));
}

TEST(HistoryIndex, MarkedFirstSampleStartsTheRunThatLaterSamplesJoin)
{
    HistoryDataTrackIndex index;
    index.extend(historySample(HistoryData::kParameterChangedFlag), 13);
    index.extend(historySample(), 13);
    EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 13, 2}}));
    EXPECT_TRUE(index.items()[0]->parameterChanged);
}

TEST(HistoryIndex, ResolveGivesTheRunsMarkersToItsFirstSampleOnly)
{
    HistoryDataTrackIndex index;
    // The runs become {0, 12, 1} and {1, 12, 2}. Two runs are needed for the last check, because
    // an index with one run returns that run even for a sample number beyond its end.
    index.extend(historySample(), 12);
    index.extend(historySample(HistoryData::kBaselineChangedFlag), 12);
    index.extend(historySample(), 12);

    HistoryData first = historySample(HistoryData::kParameterChangedFlag);
    // The run's markers replace those the sample brought along: baseline is set from the run and
    // the sample's own parameter flag is cleared. Sample 2 belongs to the same run but is not its
    // first, so it gets no marker.
    index.resolve(first, 1);
    EXPECT_TRUE(first.baselineChanged());
    EXPECT_FALSE(first.parameterChanged());

    HistoryData later;
    index.resolve(later, 2);
    EXPECT_FALSE(later.baselineChanged());

    ScopedRecordingTrace trace;
    HistoryData outside;
    index.resolve(outside, 3);
    EXPECT_EQ(countLines(trace.lines(),
                         "Resolving history data sample with out of indexed bounds sample index failed.",
                         kTraceWarning),
              1);
}

TEST(HistoryIndex, WireFormOfOneMarkedRun)
{
    HistoryDataTrackIndex index;
    index.extend(historySample(HistoryData::kParameterChangedFlag), 13);
    index.extend(historySample(), 13);
    ScratchDirectory scratch;
    FileStream stream(scratch.path("index"), OpenModeReadWriteReplace);
    // Fixing the stored bytes catches a changed field number or type, which a save followed by a
    // load in the same build would not notice. The stream is closed first so that the bytes are in
    // the file.
    ASSERT_TRUE(index.save(stream));
    stream.close();
    EXPECT_EQ(readFile(scratch.path("index")), std::string("\x0A\x06\x10\x0D\x18\x02\x50\x01", 8));
}

// ---- raw and Tesmar -----------------------------------------------------------------

TEST(RawIndex, RateIsDerivedFromTheFirstTwoTimestampsWhenNotGiven)
{
    RawDataTrackIndex index;
    for (uint64_t timestamp : {1000u, 1040u, 1080u}) {
        index.extend(rawBlock(100, timestamp), 402);
    }
    ASSERT_EQ(runsOf(index), (std::vector<Span>{{0, 402, 3}}));
    const RawDataIndexEntry& run = *index.items()[0];
    EXPECT_EQ(run.startTimestamp, 1000u);
    // The duration is 1040 - 1000 = 40 ms and the rate 100 values * 1000 / 40 = 2500 per second.
    // Resolving sample 2 goes the other way: 1000 + 2 * 40 = 1080.
    EXPECT_EQ(run.sampleDuration, 40u);
    EXPECT_EQ(run.sampleRate, 2500u);

    RawData read;
    index.resolve(read, 2);
    EXPECT_EQ(read.timestamp(), 1080u);
    EXPECT_EQ(read.sampleRate(), 2500u);
}

TEST(RawIndex, GivenRateIsKept)
{
    RawDataTrackIndex index;
    for (uint64_t timestamp : {1000u, 1040u, 1080u}) {
        index.extend(rawBlock(100, timestamp, 3000), 402);
    }
    EXPECT_EQ(index.items()[0]->sampleRate, 3000u);
}

TEST(RawIndex, DerivedRateDoesNotWrapForLargeBlocks)
{
    // 4294968 values * 1000 does not fit in 32 bits.
    RawDataTrackIndex index;
    // The product is 4294968000, which is 704 above 2^32, so 32-bit arithmetic would keep 704 and
    // divide it down to 0. With a wide enough product, division by the 1000 ms duration gives back
    // 4294968.
    index.extend(rawBlock(4294968, 0), 100);
    index.extend(rawBlock(4294968, 1000), 100);
    EXPECT_EQ(index.items()[0]->sampleRate, 4294968u);
}

TEST(RawIndex, ASampleThatTheRunCannotDescribeOpensANewRun)
{
    struct Block {
        uint32_t size;
        uint64_t timestamp;
        uint32_t rate;
    };
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        std::vector<Span> runs;
    };
    // The first two samples of a run set its duration, and a later one must stand exactly at start
    // + n * duration: after 1000 and 1040 the third must come at 1080, so 1100 opens a run. A step
    // of 0, a negative step or one that does not fit in 32 bits cannot serve as a duration, so the
    // second sample then starts its own run. Timestamp 0 is an ordinary start and not a sign for a
    // missing one.
    const Case cases[] = {
        {"continuing", {{400, 1000, 0}, {400, 1040, 0}, {400, 1080, 0}}, {{0, 400, 3}}},
        {"shorter last block", {{400, 1000, 0}, {400, 1040, 0}, {200, 1080, 0}}, {{0, 400, 2}, {2, 200, 1}}},
        {"timestamp gap", {{400, 1000, 0}, {400, 1040, 0}, {400, 1100, 0}}, {{0, 400, 2}, {2, 400, 1}}},
        {"equal timestamps", {{400, 1000, 0}, {400, 1000, 0}}, {{0, 400, 1}, {1, 400, 1}}},
        {"falling timestamps", {{400, 1000, 0}, {400, 900, 0}}, {{0, 400, 1}, {1, 400, 1}}},
        {"gap beyond 32 bits", {{400, 0, 0}, {400, 0x100000000ull, 0}}, {{0, 400, 1}, {1, 400, 1}}},
        {"other rate", {{400, 1000, 100}, {400, 1040, 100}, {400, 1080, 200}}, {{0, 400, 2}, {2, 400, 1}}},
        {"start at 0", {{400, 0, 0}, {400, 10, 0}}, {{0, 400, 2}}},
    };
    for (const Case& c : cases) {
        RawDataTrackIndex index;
        for (const Block& block : c.blocks) {
            index.extend(rawBlock(100, block.timestamp, block.rate), block.size);
        }
        EXPECT_EQ(runsOf(index), c.runs) << c.what;
    }
}

TEST(RawIndex, EachRunKeepsItsOwnTimeBase)
{
    RawDataTrackIndex index;
    // Sample 2 would continue the run at 1080 but comes at 5000, and sample 3 changes the size, so
    // three runs arise with starts 1000, 5000 and 5020. Sample 4 is resolved as 5020 + 1 * 10 =
    // 5030, counted from the first sample of its run and not from sample 0.
    index.extend(rawBlock(100, 1000), 402);
    index.extend(rawBlock(100, 1040), 402);
    index.extend(rawBlock(100, 5000), 402);
    index.extend(rawBlock(50, 5020), 202);
    index.extend(rawBlock(50, 5030), 202);
    ASSERT_EQ(runsOf(index), (std::vector<Span>{{0, 402, 2}, {2, 402, 1}, {3, 202, 2}}));
    EXPECT_EQ(index.items()[2]->sampleRate, 5000u);  // 50 values in 10 ms

    const uint64_t expected[] = {1000, 1040, 5000, 5020, 5030};
    for (uint64_t i = 0; i < 5; ++i) {
        RawData read;
        index.resolve(read, i);
        EXPECT_EQ(read.timestamp(), expected[i]) << i;
    }
}

TEST(RawIndex, OneSampleRunAndStartTimestampZeroLoad)
{
    RawDataTrackIndex single;
    single.extend(rawBlock(10, 0), 42);
    // One sample has no second timestamp to measure from, so its duration stays 0. Loading must
    // accept that; a duration of 0 is refused for a run of several samples.
    EXPECT_EQ(single.items()[0]->sampleDuration, 0u);
    RawDataTrackIndex loaded;
    ASSERT_TRUE(reload(single, loaded));
    EXPECT_EQ(runsOf(loaded), (std::vector<Span>{{0, 42, 1}}));
    EXPECT_EQ(loaded.items()[0]->startTimestamp, 0u);
}

TEST(RawIndex, LoadRefusesRunsThatCannotBeReadAndKeepsThoseBefore)
{
    struct Case {
        const char* what;
        uint32_t size;
        uint64_t count;
        uint32_t duration;
    };
    const Case cases[] = {
        {"size 0", 0, 3, 10},
        {"count 0", 10, 0, 10},
        {"several samples without a duration", 10, 2, 0},
    };
    for (const Case& c : cases) {
        Zarn::RawDataTrackIndex message;
        // This run has no duration, rate or start but holds one sample, so it loads. It stays in
        // the index after the next one is refused: parse() returns false without dropping what it
        // has already read.
        Zarn::RawDataTrackIndex_Info* good = message.add_info();
        good->set_entrysize(10);
        good->set_entrycount(1);
        Zarn::RawDataTrackIndex_Info* bad = message.add_info();
        bad->set_index(1);
        bad->set_entrysize(c.size);
        bad->set_entrycount(c.count);
        bad->set_sampleduration(c.duration);
        bad->set_samplerate(100);
        bad->set_starttimestamp(5);

        ScopedRecordingTrace trace;
        RawDataTrackIndex index;
        EXPECT_FALSE(index.parse(message.SerializeAsString())) << c.what;
        EXPECT_EQ(countLines(trace.lines(), "Failed to deserialize Raw data track index.", kTraceError), 1) << c.what;
        EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 10, 1}})) << c.what;
    }
}

TEST(RawIndex, LoadedIndexContinuesWithANewRun)
{
    RawDataTrackIndex written;
    written.extend(rawBlock(100, 1000), 402);
    written.extend(rawBlock(100, 1040), 402);
    RawDataTrackIndex loaded;
    ASSERT_TRUE(reload(written, loaded));
    // 1080 would continue the stored run with its 40 ms step, yet the first sample after a load
    // opens a run of its own.
    loaded.extend(rawBlock(100, 1080), 402);
    EXPECT_EQ(runsOf(loaded), (std::vector<Span>{{0, 402, 2}, {2, 402, 1}}));
}

TEST(RawIndex, ResolveOutsideEveryRunWarnsAndLeavesTheSample)
{
    RawDataTrackIndex index;
    // The differing sizes make two runs, {0, 42, 1} and {1, 82, 1}, so sample 2 lies beyond both.
    // The sample then keeps its timestamp 7 and a single line is traced.
    index.extend(rawBlock(10, 100), 42);
    index.extend(rawBlock(20, 200), 82);
    ScopedRecordingTrace trace;
    RawData read;
    read.timestamp(7);
    index.resolve(read, 2);
    EXPECT_EQ(read.timestamp(), 7u);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].text,
              "Resolving raw data data sample with out of indexed bounds sample index failed. ");
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::RawDataTrackIndex::resolve");
}

TEST(TesmarIndex, DurationFromTheFirstTwoSamplesAndTheRateOfTheSamples)
{
    RawDataTesmarTrackIndex index;
    index.extend(tesmarBlock(4, 5000), 30);
    index.extend(tesmarBlock(4, 5010), 30);
    index.extend(tesmarBlock(4, 5020), 30);
    ASSERT_EQ(runsOf(index), (std::vector<Span>{{0, 30, 3}}));
    EXPECT_EQ(index.items()[0]->sampleDuration, 10u);
    // The rate is the one the samples carry; deriving it as for raw data would give 4 values *
    // 1000 / 10 ms = 400.
    EXPECT_EQ(index.items()[0]->sampleRate, 100000u);

    RawDataTesmar read;
    index.resolve(read, 2);
    EXPECT_EQ(read.timestamp(), 5020u);
    EXPECT_EQ(read.sampleRate(), 100000u);
}

TEST(TesmarIndex, SizeTimestampOrRateChangesOpenNewRuns)
{
    RawDataTesmarTrackIndex index;
    // The second block repeats the timestamp and so cannot give a duration, the third changes the
    // size, and the fifth changes the rate although its size and 10 ms step still fit.
    index.extend(tesmarBlock(4, 5000), 30);
    index.extend(tesmarBlock(4, 5000), 30);         // equal timestamps
    index.extend(tesmarBlock(2, 5010), 20);         // other size
    index.extend(tesmarBlock(2, 5020), 20);
    index.extend(tesmarBlock(2, 5030, 50000), 20);  // other rate
    EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 30, 1}, {1, 30, 1}, {2, 20, 2}, {4, 20, 1}}));
    EXPECT_EQ(index.items()[3]->sampleRate, 50000u);
    RawDataTesmarTrackIndex loaded;
    EXPECT_TRUE(reload(index, loaded));
    EXPECT_EQ(runsOf(loaded), runsOf(index));
}

// ---- counter and object -------------------------------------------------------------

TEST(CounterIndex, GrowingVarintsOpenNewRuns)
{
    CounterDataTrackIndex index;
    const CounterData sample(CounterValue{1, 0, 1});
    for (uint32_t size : {6u, 6u, 7u, 7u, 7u, 16u}) {
        index.extend(sample, size);
    }
    EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 6, 2}, {2, 7, 3}, {5, 16, 1}}));
    CounterDataTrackIndex loaded;
    ASSERT_TRUE(reload(index, loaded));
    EXPECT_EQ(runsOf(loaded), runsOf(index));
}

TEST(CounterIndex, WireFormOfOneRun)
{
    CounterDataTrackIndex index;
    const CounterData sample(CounterValue{1, 0, 1});
    index.extend(sample, 13);
    index.extend(sample, 13);
    ScratchDirectory scratch;
    FileStream stream(scratch.path("index"), OpenModeReadWriteReplace);
    ASSERT_TRUE(index.save(stream));
    stream.close();
    EXPECT_EQ(readFile(scratch.path("index")), std::string("\x0A\x04\x10\x0D\x18\x02", 6));
}

TEST(ObjectIndex, RecordsNothingSavesEmptyAndRefusesToLoad)
{
    ObjectDataTrackIndex index;
    ObjectData sample;
    sample.data().push_back(ObjectPoint{1, 2, 1.5f, 3000.0f, 0.25f});
    // extend() leaves an object index empty, so its save succeeds with zero bytes. Loading from
    // that stream returns false, unlike the history index below, which accepts an empty stream.
    index.extend(sample, 20);
    EXPECT_TRUE(index.isEmpty());
    ScratchDirectory scratch;
    FileStream stream(scratch.path("index"), OpenModeReadWriteReplace);
    ASSERT_TRUE(index.save(stream));
    EXPECT_EQ(stream.size(), 0);
    ObjectDataTrackIndex loaded;
    EXPECT_FALSE(loaded.load(stream));
}

TEST(IndexSerialisation, RunWithoutSizeOrCountFailsTheSaveWithItsKindsText)
{
    struct Case {
        std::function<bool(FileStream&)> save;
        const char* text;
        const char* function;
    };
    RawDataTrackIndex raw;
    // The default entry is put into items() directly, since extend() is given a size and counts
    // the sample itself. The object index gets one the same way, although its extend() adds none.
    raw.items().push_back(std::make_shared<RawDataIndexEntry>());
    HistoryDataTrackIndex history;
    history.items().push_back(std::make_shared<HistoryDataIndexEntry>());
    CounterDataTrackIndex counter;
    counter.items().push_back(std::make_shared<CounterDataIndexEntry>());
    ObjectDataTrackIndex object;
    object.items().push_back(std::make_shared<ObjectDataIndexEntry>());
    const Case cases[] = {
        {[&](FileStream& s) { return raw.save(s); }, "Failed to serialize Raw data track index.",
         "ruk::zarn::RawDataTrackIndex::toMessage"},
        {[&](FileStream& s) { return history.save(s); }, "Failed to serialize History data track index.",
         "ruk::zarn::HistoryDataTrackIndex::toMessage"},
        {[&](FileStream& s) { return counter.save(s); }, "Failed to serialize Counter data track index.",
         "ruk::zarn::CounterDataTrackIndex::toMessage"},
        {[&](FileStream& s) { return object.save(s); }, "Failed to serialize Object data track index.",
         "ruk::zarn::ObjectDataTrackIndex::toMessage"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        // The old content must survive: the run is refused while the message is being built,
        // before the stream is changed.
        writeFile(scratch.path("index"), "old");
        FileStream stream(scratch.path("index"), OpenModeReadWrite);
        ScopedRecordingTrace trace;
        EXPECT_FALSE(c.save(stream)) << c.text;
        ASSERT_EQ(trace.lines().size(), 1u) << c.text;
        EXPECT_EQ(trace.lines()[0].text, std::string(c.text) + " ");
        EXPECT_EQ(trace.lines()[0].function, c.function);
        EXPECT_EQ(stream.readAll(), "old");
    }
}

TEST(IndexSerialisation, EmptyIndexIsZeroBytesAndRepeatedRunIndexesKeepTheFirst)
{
    HistoryDataTrackIndex empty;
    ScratchDirectory scratch;
    FileStream stream(scratch.path("index"), OpenModeReadWriteReplace);
    ASSERT_TRUE(empty.save(stream));
    EXPECT_EQ(stream.size(), 0);
    HistoryDataTrackIndex fromEmpty;
    EXPECT_TRUE(fromEmpty.load(stream));
    EXPECT_TRUE(fromEmpty.isEmpty());

    Zarn::HistoryDataTrackIndex message;
    // Two runs start at sample 2. The first, {2, 25, 1}, stays and {2, 30, 4} is dropped without
    // failing the load.
    for (auto run : {Span{0, 20, 2}, Span{2, 25, 1}, Span{2, 30, 4}, Span{3, 20, 1}}) {
        Zarn::HistoryDataTrackIndex_Info* info = message.add_info();
        info->set_index(run.index);
        info->set_entrysize(run.size);
        info->set_entrycount(run.count);
    }
    HistoryDataTrackIndex index;
    ASSERT_TRUE(index.parse(message.SerializeAsString()));
    EXPECT_EQ(runsOf(index), (std::vector<Span>{{0, 20, 2}, {2, 25, 1}, {3, 20, 1}}));
}

// ---- windows and lookups ------------------------------------------------------------

TEST(IndexLookup, LastSampleIndexAndReadWindow)
{
    struct Case {
        const char* what;
        std::vector<Span> runs;
        uint64_t last;
        uint32_t window;
    };
    // The window is 16 MiB (16777216) divided by the mean entry size, rounded down, then held to
    // at most 65536 and to the samples in the track. For 1000 bytes that is 16777. The mean moves
    // run by run in whole numbers, by (size - mean) / k for the k-th run: sizes 3000 and 2000 give
    // 3000, then 3000 - 1000 / 2 = 2500, and 16777216 / 2500 gives 6710.
    const Case cases[] = {
        {"10 samples of 100 bytes", {{0, 100, 10}}, 9, 10},
        {"1000000 samples of 1000 bytes", {{0, 1000, 1000000}}, 999999, 16777},
        // 16 MiB / 100 bytes would be 167772 samples: capped.
        {"1000000 samples of 100 bytes", {{0, 100, 1000000}}, 999999, 65536},
        // mean 22: 762600 samples before the cap
        {"sizes 20, 25, 20", {{0, 20, 1000000}, {1000000, 25, 1000000}, {2000000, 20, 1000000}}, 2999999, 65536},
        {"sizes 3000, 2000: mean 2500", {{0, 3000, 100000}, {100000, 2000, 100000}}, 199999, 6710},
        // mean 2000, 2250, then 2250 + (2000 - 2250) / 3 truncated toward zero = 2167
        {"sizes 2000, 2500, 2000", {{0, 2000, 100000}, {100000, 2500, 100000}, {200000, 2000, 100000}},
         299999, 7742},
        {"window never beyond the track", {{0, 3000, 2}, {2, 2000, 3}}, 4, 5},
        {"one sample", {{0, 7, 1}}, 0, 1},
    };
    for (const Case& c : cases) {
        Zarn::CounterDataTrackIndex message;
        for (const Span& run : c.runs) {
            Zarn::CounterDataTrackIndex_Info* info = message.add_info();
            info->set_index(run.index);
            info->set_entrysize(static_cast<int32_t>(run.size));
            info->set_entrycount(run.count);
        }
        CounterDataTrackIndex index;
        ASSERT_TRUE(index.parse(message.SerializeAsString())) << c.what;
        EXPECT_EQ(index.lastSampleIndex(), c.last) << c.what;
        EXPECT_EQ(index.readWindow(), c.window) << c.what;
    }
}

TEST(IndexLookup, EmptyIndexGivesZeroAndKeepsTheWindow)
{
    CounterDataTrackIndex index;
    EXPECT_EQ(index.lastSampleIndex(), 0u);
    EXPECT_EQ(index.readWindow(), 0u);
    EXPECT_TRUE(index.isEmpty());
    EXPECT_EQ(index.entryAt(0), nullptr);
    EXPECT_EQ(index.entryFor(0), nullptr);
    EXPECT_TRUE(index.entriesForRange(0, 10).empty());
}

TEST(IndexLookup, EntryForFindsTheHoldingRun)
{
    HistoryDataTrackIndex one;
    one.extend(historySample(), 20);
    // An index with one run returns it without testing the sample number, even for 1000000 where
    // the run holds just sample 0. With two runs the number is tested, and 4, the first one past
    // {2, 25, 2}, gives null.
    EXPECT_EQ(one.entryFor(1000000), one.entryAt(0));

    HistoryDataTrackIndex two;
    for (uint32_t size : {20u, 20u, 25u, 25u}) {
        two.extend(historySample(), size);
    }
    EXPECT_EQ(two.entryFor(0), two.entryAt(0));
    EXPECT_EQ(two.entryFor(3), two.entryAt(1));
    EXPECT_EQ(two.entryFor(4), nullptr);
    EXPECT_EQ(two.entryFor(UINT64_MAX), nullptr);
    EXPECT_EQ(two.entryAt(2), nullptr);
}

TEST(IndexLookup, EntriesForRangeReturnsTheRunsHoldingTheRange)
{
    const HistoryDataTrackIndex index = threeRuns();
    ASSERT_EQ(runsOf(index), (std::vector<Span>{{0, 20, 2}, {2, 25, 1}, {3, 20, 5}}));
    struct Case {
        uint64_t first;
        uint64_t end;
        std::vector<uint32_t> positions;
    };
    // The end is exclusive. The runs hold samples 0 to 1, 2, and 3 to 7, so 0..2 gives run 0
    // alone, while 1..4 reaches sample 3 and gives three runs. 9..12 starts past sample 7 and
    // gives nothing.
    const Case cases[] = {
        {1, 4, {0, 1, 2}}, {5, 6, {2}}, {9, 12, {}}, {0, 2, {0}},
        {2, 2, {1}},  // first == end still gives the run holding first
        {0, UINT64_MAX, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const IndexEntryList runs = index.entriesForRange(c.first, c.end);
        ASSERT_EQ(runs.size(), c.positions.size()) << c.first << ".." << c.end;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i], index.entryAt(c.positions[i])) << c.first << ".." << c.end;
        }
    }
    HistoryDataTrackIndex one;
    one.extend(historySample(), 20);
    EXPECT_EQ(one.entriesForRange(50, 60).size(), 1u);
}

// The lookups as a plain walk over the runs in list order.
std::shared_ptr<AbstractIndexEntry> walkEntryFor(const DataTrackIndex& index, uint64_t sample)
{
    if (index.count() == 1) {
        return index.entryAt(0);
    }
    for (uint32_t i = 0; i < index.count(); ++i) {
        const auto run = index.entryAt(i);
        // Subtracting after the first comparison avoids index + count, which could overflow. Where
        // runs overlap, the earliest in list order wins.
        if (sample >= run->index && sample - run->index < run->entryCount) {
            return run;
        }
    }
    return nullptr;
}

IndexEntryList walkEntriesForRange(const DataTrackIndex& index, uint64_t first, uint64_t end)
{
    IndexEntryList result;
    if (index.count() == 1) {
        result.push_back(index.entryAt(0));
        return result;
    }
    uint64_t position = first;
    for (uint32_t i = 0; i < index.count(); ++i) {
        const auto run = index.entryAt(i);
        // Finds the run that holds position, moves position to that run's end and goes on down the
        // list without turning back. With {0, 20, 2} and {3, 20, 1} a range from 0 thus ends after
        // the first run, as no run holds sample 2. The run is added before end is tested, so first
        // == end still gives one.
        if (position >= run->index && position - run->index < run->entryCount) {
            result.push_back(run);
            position = run->index + run->entryCount;
            if (position >= end) {
                break;
            }
        }
    }
    return result;
}

TEST(IndexLookup, LookupsAgreeWithAWalkOverTheRunsForAnyRunList)
{
    // Contiguous lists as the writers make them, lists with gaps, and loaded lists whose
    // runs overlap or stand out of order.
    std::mt19937_64 random(5);
    for (int list = 0; list < 200; ++list) {
        // Shape 0 is contiguous, 1 leaves gaps of up to 2 samples, 2 sometimes steps back by up to
        // 4 samples and so overlaps, and 3 starts its runs anywhere below 100.
        const int shape = list % 4;
        Zarn::CounterDataTrackIndex message;
        uint64_t next = 0;
        const int runs = 2 + static_cast<int>(random() % 40);
        for (int i = 0; i < runs; ++i) {
            Zarn::CounterDataTrackIndex_Info* info = message.add_info();
            const uint64_t count = 1 + random() % 5;
            uint64_t start = next;
            if (shape == 1) {
                start += random() % 3;
            } else if (shape == 2 && i > 0 && random() % 3 == 0) {
                start -= std::min<uint64_t>(start, 1 + random() % 4);
            } else if (shape == 3) {
                start = random() % 100;
            }
            info->set_index(start);
            info->set_entrysize(static_cast<int32_t>(1 + random() % 3));
            info->set_entrycount(count);
            next = start + count;
        }
        CounterDataTrackIndex index;
        ASSERT_TRUE(index.parse(message.SerializeAsString()));
        for (int query = 0; query < 100; ++query) {
            const uint64_t first = random() % 120;
            const uint64_t end = first + random() % 30;
            // Comparing shared pointers demands the very same entry, so a run with equal numbers
            // at another place in the list does not pass.
            EXPECT_EQ(index.entryFor(first), walkEntryFor(index, first)) << list << " at " << first;
            EXPECT_EQ(index.entriesForRange(first, end), walkEntriesForRange(index, first, end))
                << list << " for " << first << ".." << end;
        }
    }
}

TEST(IndexLookup, IndexedByteCountSumsTheRunsAndRefusesOverflow)
{
    const HistoryDataTrackIndex index = threeRuns();
    uint64_t bytes = 0;
    ASSERT_TRUE(index.indexedByteCount(bytes));
    EXPECT_EQ(bytes, 2u * 20 + 25 + 5 * 20);

    Zarn::CounterDataTrackIndex message;
    Zarn::CounterDataTrackIndex_Info* info = message.add_info();
    // -1 in the signed message field turns into the unsigned size 0xFFFFFFFF. Multiplied by
    // UINT64_MAX samples it passes 64 bits, so the sum is refused rather than wrapped.
    info->set_entrysize(-1);
    info->set_entrycount(UINT64_MAX);
    CounterDataTrackIndex huge;
    ASSERT_TRUE(huge.parse(message.SerializeAsString()));
    EXPECT_EQ(huge.entryAt(0)->entrySize, 0xFFFFFFFFu);
    EXPECT_FALSE(huge.indexedByteCount(bytes));

    // Runs that do not follow each other from sample 0 place no sample for certain.
    struct Case {
        const char* what;
        std::vector<Span> runs;
        bool matchable;
    };
    // Loading accepts these lists; it is indexedByteCount() that turns the bad ones down. The
    // first run must start at 0 and the next where the one before ends: {0, 12, 2} must be
    // followed by 2, so 3 leaves a gap and 1 overlaps. In the last case the start fits, but
    // UINT64_MAX + 2 passes 64 bits.
    const Case cases[] = {
        {"contiguous", {{0, 12, 2}, {2, 14, 1}}, true},
        {"first run after sample 0", {{1, 12, 2}}, false},
        {"gap", {{0, 12, 2}, {3, 12, 1}}, false},
        {"overlap", {{0, 12, 2}, {1, 14, 3}}, false},
        {"count beyond 64 bits", {{0, 1, UINT64_MAX}, {UINT64_MAX, 1, 2}}, false},
    };
    for (const Case& c : cases) {
        Zarn::CounterDataTrackIndex runs;
        for (const Span& run : c.runs) {
            Zarn::CounterDataTrackIndex_Info* element = runs.add_info();
            element->set_index(run.index);
            element->set_entrysize(static_cast<int32_t>(run.size));
            element->set_entrycount(run.count);
        }
        CounterDataTrackIndex index;
        ASSERT_TRUE(index.parse(runs.SerializeAsString())) << c.what;
        EXPECT_EQ(index.indexedByteCount(bytes), c.matchable) << c.what;
    }
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
