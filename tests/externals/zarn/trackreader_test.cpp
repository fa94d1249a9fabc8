/*
 * Tests how a range of track samples becomes reads, how the samples read are placed in the buffer,
 * and how setupReading() does both for a stored track. Tests write serialized samples to a scratch
 * file, describe them with runs, and compare the cursors, slots and trace lines that result. The
 * buffer is filled from its end: the newest sample sits in the last slot and the buffer cursor
 * marks the slots just filled. The first group asks TrackReader directly and sets the cursors by
 * hand; the SetupReading group goes through DataTrackPrivate.
 */
#include "zarn/trackreader.h"

#include <gtest/gtest.h>

#include "CounterData.pb.h"
#include "private/datatrackindexprivate.h"
#include "support/storage_test_support.h"
#include "zarn/counterdata.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"

namespace ruk {
namespace zarn {
namespace {

// One run of equally sized samples: the number of its first sample, the bytes per sample and how
// many there are. {100, 12, 50} covers samples 100 to 149.
struct Span {
    uint64_t index;
    uint32_t size;
    uint64_t count;
};

// Builds the index by serializing a message and parsing it again, the way a stored one arrives.
// The spans are not checked, so tests can also describe gaps, overlaps and absurd sizes. EXPECT is
// used because ASSERT cannot stand in a function that returns a value.
template <class Index, class Message>
std::shared_ptr<Index> indexOf(const std::vector<Span>& spans)
{
    Message message;
    for (const Span& span : spans) {
        auto* info = message.add_info();
        info->set_index(span.index);
        // The cast takes the field's own type from the message class, so the template fits signed
        // and unsigned size fields alike.
        info->set_entrysize(static_cast<decltype(info->entrysize())>(span.size));
        info->set_entrycount(span.count);
    }
    auto index = std::make_shared<Index>();
    EXPECT_TRUE(index->parse(message.SerializeAsString()));
    return index;
}

std::shared_ptr<CounterDataTrackIndex> counterIndex(const std::vector<Span>& spans)
{
    return indexOf<CounterDataTrackIndex, Zarn::CounterDataTrackIndex>(spans);
}

// A counter message of exactly `size` bytes (12 or 14) whose value tells it apart.
std::string counterBytes(uint64_t serial, size_t size)
{
    // Each field costs one tag byte plus its varint: 6 for the timestamp, 2 for the flags, and 4
    // or 6 for the value, giving 12 or 14. The small value keeps its three bytes only while 0x4000
    // + serial stays below 2^21.
    Zarn::CounterData message;
    message.set_timestamp(0x10000000ull + serial);  // five-byte varint
    message.set_flags(1);
    message.set_value(size == 12 ? 0x4000 + serial : 0x10000000ull + serial);  // three or five bytes
    std::string bytes = message.SerializeAsString();
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

TEST(FetchReadInfo, MergesRunsOfEqualSizeAndCutsTheFirstRun)
{
    const auto index = counterIndex({{0, 12, 100}, {100, 12, 50}, {150, 14, 10}});
    // Samples 90 to 154: 10 from the first run and 50 from the second share the size 12 and merge
    // into 60; the remaining 5 come from the run of size 14.
    const std::vector<ReadInfo> infos = TrackReader<CounterData>::fetchReadInfo(90, 65, index);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].entrySize, 12);
    EXPECT_EQ(infos[0].entryCount, 60u);
    EXPECT_EQ(infos[1].entrySize, 14);
    EXPECT_EQ(infos[1].entryCount, 5u);
}

TEST(FetchReadInfo, RangeBeyondTheRunsGivesNothingAndTraces)
{
    const auto index = counterIndex({{0, 12, 2}, {2, 14, 2}});
    ScopedRecordingTrace trace;
    // The runs cover samples 0 to 3, so a range starting at 9 finds none.
    EXPECT_TRUE(TrackReader<CounterData>::fetchReadInfo(9, 3, index).empty());
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].text, "Failed to find track index entries for the given read positions. ");
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::TrackReader<class ruk::zarn::CounterData>::fetchReadInfo");
    // The runs end before the count: fewer samples, no error.
    const std::vector<ReadInfo> infos = TrackReader<CounterData>::fetchReadInfo(3, 10, index);
    // Only sample 3 is left of the ten asked for.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].entryCount, 1u);
    // One run answers any range, but never with samples before the range.
    EXPECT_TRUE(TrackReader<CounterData>::fetchReadInfo(50, 5, counterIndex({{0, 12, 2}})).empty());
    EXPECT_TRUE(TrackReader<CounterData>::fetchReadInfo(0, 1, nullptr).empty());
}

TEST(TrackReaderRead, ReadsTheExampleWindowOf790BytesWithOneRead)
{
    ScratchDirectory scratch;
    std::string track;
    for (uint64_t i = 0; i < 160; ++i) {
        // 150 samples of 12 bytes and 10 of 14, matching the three runs below.
        track += counterBytes(i, i < 150 ? 12 : 14);
    }
    writeFile(scratch.path("track"), track);
    const auto index = counterIndex({{0, 12, 100}, {100, 12, 50}, {150, 14, 10}});
    // Called for its effect on the index, since the result is dropped; both tests that use read()
    // directly do this first.
    index->lastSampleIndex();
    ASSERT_EQ(index->readWindow(), 160u);

    FileStream stream(scratch.path("track"), OpenModeRead);
    // Moves the stream to sample 90. read() goes on from where the stream stands and does not seek
    // to the cursor's position itself.
    ASSERT_EQ(stream.read(90 * 12).size(), 1080u);
    auto trackCursor = std::make_shared<Cursor<uint64_t>>();
    auto bufferCursor = std::make_shared<Cursor<uint32_t>>();
    // Both ends count, so 90 to 154 are 65 samples.
    trackCursor->position = 90;
    trackCursor->last = 154;
    TrackReader<CounterData> reader(trackCursor, bufferCursor);
    ASSERT_TRUE(reader.read(&stream, index));

    // 60 * 12 + 5 * 14 = 720 + 70 = 790 bytes.
    EXPECT_EQ(reader.trackData().size(), 790u);
    EXPECT_EQ(reader.trackData(), track.substr(1080, 790));
    ASSERT_EQ(reader.samples().size(), 160u);
    // 65 samples at the end of 160 slots start at slot 160 - 65 = 95.
    EXPECT_EQ(bufferCursor->position, 95u);
    EXPECT_EQ(bufferCursor->last, 159u);
    for (uint64_t slot = 95; slot < 160; ++slot) {
        // Slot 95 holds sample 90 and slot 159 holds sample 154.
        const uint64_t serial = slot - 95 + 90;
        ASSERT_EQ(reader.samples()[slot].data().size(), 1u);
        EXPECT_EQ(std::get<0>(reader.samples()[slot].data()[0]), 0x10000000ull + serial) << slot;
    }
    // Slots before the cursor's position were not filled and keep an empty sample.
    EXPECT_TRUE(reader.samples()[0].data().empty());
    EXPECT_EQ(stream.position(), 1080 + 790);
}

TEST(TrackReaderRead, LaterFillKeepsTheNewestSamplesOfTheLastAtTheFront)
{
    ScratchDirectory scratch;
    std::string track;
    for (uint64_t i = 0; i < 6; ++i) {
        track += counterBytes(i, 12);
    }
    writeFile(scratch.path("track"), track);
    const auto index = counterIndex({{0, 12, 6}});
    index->lastSampleIndex();
    FileStream stream(scratch.path("track"), OpenModeRead);
    auto trackCursor = std::make_shared<Cursor<uint64_t>>();
    auto bufferCursor = std::make_shared<Cursor<uint32_t>>();
    trackCursor->last = 5;
    TrackReader<CounterData> reader(trackCursor, bufferCursor);

    // A window of 6 filled with samples 0..3 first (the track had 4 then), then 4..5.
    trackCursor->last = 3;
    ASSERT_TRUE(reader.read(&stream, index));
    // Four samples in six slots start at slot 2; slots 0 and 1 are still empty.
    EXPECT_EQ(bufferCursor->position, 2u);
    trackCursor->last = 5;
    trackCursor->position = 4;
    // The stream already stands behind sample 3, so no seek is needed. The two new samples take
    // slots 4 and 5, and the earlier four move from slots 2 to 5 down to 0 to 3.
    ASSERT_TRUE(reader.read(&stream, index));
    EXPECT_EQ(bufferCursor->position, 4u);
    EXPECT_EQ(bufferCursor->last, 5u);
    const uint64_t expected[] = {0, 1, 2, 3, 4, 5};
    for (size_t slot = 0; slot < 6; ++slot) {
        ASSERT_FALSE(reader.samples()[slot].data().empty()) << slot;
        EXPECT_EQ(std::get<0>(reader.samples()[slot].data()[0]), 0x10000000ull + expected[slot]) << slot;
    }
}

// ---- setupReading -------------------------------------------------------------------

template <class T, class Index>
struct StoredTrack {
    // The track keeps a plain pointer to the stream, so stream is declared first: it is built
    // before the track and destroyed after it. The index has to be set before setupReading() is
    // called.
    StoredTrack(const std::string& path, std::shared_ptr<Index> index)
        : stream(path, OpenModeReadWrite), index(index), track(std::make_shared<DataTrackPrivate<T>>(&stream))
    {
        track->setIndex(index);
    }
    FileStream stream;
    std::shared_ptr<Index> index;
    std::shared_ptr<DataTrackPrivate<T>> track;
};

TEST(SetupReading, EmptyIndexReadsNothingAndMarksTheEnd)
{
    ScratchDirectory scratch;
    StoredTrack<CounterData, CounterDataTrackIndex> stored(scratch.path("track"), counterIndex({}));
    ASSERT_TRUE(stored.track->setupReading());
    // With no sample to point at, the end is marked by a position beyond last: 1 against 0.
    EXPECT_EQ(stored.track->trackPosition().position, 1u);
    EXPECT_EQ(stored.track->trackPosition().last, 0u);
    EXPECT_FALSE(stored.track->isWriting());
    EXPECT_TRUE(stored.track->trackReader().samples().empty());
    EXPECT_EQ(stored.stream.position(), 0);
}

TEST(SetupReading, OneSampleTrackFillsSlotZero)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("track"), counterBytes(7, 12));
    StoredTrack<CounterData, CounterDataTrackIndex> stored(scratch.path("track"), counterIndex({{0, 12, 1}}));
    ASSERT_TRUE(stored.track->setupReading());
    EXPECT_EQ(stored.track->trackPosition().last, 0u);
    ASSERT_EQ(stored.track->trackReader().samples().size(), 1u);
    // Element 2 of the tuple is the value and element 0, used in the other tests, the timestamp;
    // serial 7 gives 0x4000 + 7.
    EXPECT_EQ(std::get<2>(stored.track->trackReader().samples()[0].data()[0]), 0x4000 + 7);
    EXPECT_EQ(stored.track->bufferPosition().position, 0u);
    EXPECT_EQ(stored.track->bufferPosition().last, 0u);
}

TEST(SetupReading, RawSamplesGetTheirTimeBaseFromTheRun)
{
    ScratchDirectory scratch;
    std::string track;
    // The blocks hold two floats each and no time or rate, so what is checked below can only come
    // from the index. They serialize to equal lengths, which makes the division by 3 exact.
    for (float value : {1.0f, 2.0f, 3.0f}) {
        RawData block;
        block.data() = {value, value};
        track += block.serializable().newMessage()->SerializeAsString();
    }
    writeFile(scratch.path("track"), track);
    Zarn::RawDataTrackIndex message;
    auto* info = message.add_info();
    info->set_entrysize(static_cast<uint32_t>(track.size() / 3));
    info->set_entrycount(3);
    info->set_starttimestamp(1000);
    info->set_sampleduration(10);
    info->set_samplerate(100);
    auto index = std::make_shared<RawDataTrackIndex>();
    ASSERT_TRUE(index->parse(message.SerializeAsString()));

    StoredTrack<RawData, RawDataTrackIndex> stored(scratch.path("track"), index);
    ASSERT_TRUE(stored.track->setupReading());
    const auto& samples = stored.track->trackReader().samples();
    ASSERT_EQ(samples.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Sample i gets the run's start plus i durations: 1000, 1010 and 1020.
        EXPECT_EQ(samples[i].timestamp(), 1000u + 10 * i);
        EXPECT_EQ(samples[i].sampleRate(), 100u);
        EXPECT_EQ(samples[i].data(), (std::vector<float>(2, static_cast<float>(i + 1))));
    }
}

TEST(SetupReading, HistoryMarkersComeFromTheRunThatASampleStarts)
{
    ScratchDirectory scratch;
    std::string track;
    HistoryData sample;
    // Every point carries the marker flags; only the index decides what is reported.
    sample.data().push_back(HistoryPoint{1, HistoryData::kParameterChangedFlag | HistoryData::kBaselineChangedFlag, 1.0f});
    const std::string bytes = sample.serializable().newMessage()->SerializeAsString();
    for (int i = 0; i < 4; ++i) {
        track += bytes;
    }
    writeFile(scratch.path("track"), track);
    Zarn::HistoryDataTrackIndex message;
    // Two runs of two samples, starting at 0 and 2. Only the second has the parameter flag, and
    // neither sets the baseline flag.
    for (uint64_t start : {0u, 2u}) {
        auto* info = message.add_info();
        info->set_index(start);
        info->set_entrysize(static_cast<uint32_t>(bytes.size()));
        info->set_entrycount(2);
        info->set_parameterchanged(start == 2);
    }
    auto index = std::make_shared<HistoryDataTrackIndex>();
    ASSERT_TRUE(index->parse(message.SerializeAsString()));

    StoredTrack<HistoryData, HistoryDataTrackIndex> stored(scratch.path("track"), index);
    ASSERT_TRUE(stored.track->setupReading());
    const auto& samples = stored.track->trackReader().samples();
    ASSERT_EQ(samples.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // Sample 0 starts a run without the flag and sample 3 lies inside a run, so only sample 2
        // may report a change, although the stored points are all alike.
        EXPECT_EQ(samples[i].parameterChanged(), i == 2) << i;
        EXPECT_FALSE(samples[i].baselineChanged()) << i;
    }
}

TEST(SetupReading, FailuresTraceTheCauseThenTheBufferFailure)
{
    struct Case {
        const char* what;
        std::string track;
        std::vector<Span> spans;
        std::vector<std::string> traces;
    };
    const std::string good = counterBytes(1, 12);
    // Each case pairs a track and its runs with the exact trace lines, the cause first. The short
    // track has 12 + 6 = 18 bytes where the runs need 24. Twelve bytes of 0xFF form a varint that
    // never ends, so that sample cannot parse. The entry size 20971520 is 20 MiB, above the 16 MiB
    // limit for the mean. The huge claim is 1000000 * 65536 bytes against a file of 12.
    const std::vector<Case> cases = {
        {"track shorter than its index", good + good.substr(0, 6), {{0, 12, 2}},
         {"Failed to read data track file. ", "Failed to buffer track data. "}},
        {"sample that does not parse", good + std::string(12, '\xFF'), {{0, 12, 2}},
         {"Failed to load data sample from raw track data! ", "Failed to buffer track data. "}},
        // A window of no sample: the mean size is above 16 MiB.
        {"window of zero samples", good, {{0, 20971520, 2}},
         {"Failed to process track index. ", "Failed to buffer track data. "}},
        {"sample size beyond 2 GiB", good, {{0, 0x80000000u, 1}},
         {"Failed to process track index. ", "Failed to buffer track data. "}},
        // A huge claimed window is cut to what the track can hold and never allocated.
        {"index claims far more than the track holds", good, {{0, 1000000, 65536}},
         {"Failed to read data track file. ", "Failed to buffer track data. "}},
        // Sample 2 lies in no run: its slot must not count as read.
        {"runs with a gap", good + good + good, {{0, 12, 2}, {3, 12, 1}},
         {"Failed to process track index. ", "Failed to buffer track data. "}},
        {"runs that overlap", good + good + good, {{0, 12, 2}, {1, 12, 1}},
         {"Failed to process track index. ", "Failed to buffer track data. "}},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        writeFile(scratch.path("track"), c.track);
        StoredTrack<CounterData, CounterDataTrackIndex> stored(scratch.path("track"), counterIndex(c.spans));
        // Installed after the track and index are built, so only lines from setupReading() are
        // compared.
        ScopedRecordingTrace trace;
        EXPECT_FALSE(stored.track->setupReading()) << c.what;
        std::vector<std::string> texts;
        for (const auto& line : trace.lines()) {
            texts.push_back(line.text);
            EXPECT_EQ(line.level, kTraceError) << c.what;
        }
        EXPECT_EQ(texts, c.traces) << c.what;
        // A sample takes at least one byte, so there may never be more slots than bytes in the
        // file. This catches a buffer sized from the index's claim alone.
        EXPECT_LE(stored.track->trackReader().samples().size(), c.track.size()) << c.what;
        EXPECT_FALSE(stored.track->isWriting()) << c.what;
    }
}

TEST(SetupReading, SamplesParsedBeforeAFailureKeepTheirValues)
{
    ScratchDirectory scratch;
    // Two readable samples followed by twelve bytes that do not parse, all within one run of
    // three.
    writeFile(scratch.path("track"), counterBytes(1, 12) + counterBytes(2, 12) + std::string(12, '\xFF'));
    StoredTrack<CounterData, CounterDataTrackIndex> stored(scratch.path("track"), counterIndex({{0, 12, 3}}));
    EXPECT_FALSE(stored.track->setupReading());
    const auto& samples = stored.track->trackReader().samples();
    // The buffer keeps its three slots after the failure, and the first two hold what was parsed
    // before it.
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(std::get<0>(samples[0].data()[0]), 0x10000001u);
    EXPECT_EQ(std::get<0>(samples[1].data()[0]), 0x10000002u);
}

TEST(SetupReading, SeekFailureChangesNothingElse)
{
    ScratchDirectory scratch;
    StoredTrack<CounterData, CounterDataTrackIndex> stored(scratch.path("track"), counterIndex({{0, 12, 1}}));
    // With the stream closed, the seek to the start of the track fails before anything is read.
    stored.stream.close();
    ScopedRecordingTrace trace;
    EXPECT_FALSE(stored.track->setupReading());
    EXPECT_TRUE(hasLine(trace.lines(), "Failed to seek the start of the data track file.", kTraceError));
    // The cursor still has its initial value; a last sample taken from the index would have made
    // it 0.
    EXPECT_EQ(stored.track->trackPosition().last, UINT64_MAX - 1);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
