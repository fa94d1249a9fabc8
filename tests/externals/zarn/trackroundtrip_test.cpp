// Every readable sample type written to a track, its index saved, both reopened through a
// fresh stream manager and read back: the samples must come back exactly, and a write
// after reading must land behind the last stored sample.
#include <gtest/gtest.h>
#include <random>

#include "private/datatrackindexprivate.h"
#include "support/storage_test_support.h"
#include "zarn/counterdata.h"
#include "zarn/datatrack.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestreammanager.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/trackreader.h"

namespace ruk {
namespace zarn {
namespace {

// roundTrip and randomCycles pick the overload by sample type. The index i is streamed into each
// message, so a failure names its sample. EXPECT lets the remaining fields be compared after one
// differs, and the values must match exactly, without a float tolerance.
void expectSame(const RawData& written, const RawData& read, size_t i)
{
    EXPECT_EQ(read.data(), written.data()) << i;
    EXPECT_EQ(read.flags(), written.flags()) << i;
    EXPECT_EQ(read.timestamp(), written.timestamp()) << i;
    EXPECT_EQ(read.sampleRate(), written.sampleRate()) << i;
}

void expectSame(const RawDataTesmar& written, const RawDataTesmar& read, size_t i)
{
    // The ASSERT leaves this helper before data()[0] is touched on an empty result; the calling
    // loop then goes on with its next sample. The written side is indexed without a check, so it
    // must hold exactly one tuple, as the blocks built in these tests do.
    ASSERT_EQ(read.data().size(), 1u) << i;
    EXPECT_EQ(read.data()[0].sensorValues, written.data()[0].sensorValues) << i;
    EXPECT_EQ(read.data()[0].auxInputValues, written.data()[0].auxInputValues) << i;
    EXPECT_EQ(read.flags(), written.flags()) << i;
    EXPECT_EQ(read.timestamp(), written.timestamp()) << i;
    EXPECT_EQ(read.sampleRate(), written.sampleRate()) << i;
}

void expectSame(const HistoryData& written, const HistoryData& read, size_t i)
{
    EXPECT_EQ(read.data(), written.data()) << i;
    // Both change markers are compared through their accessors as well as through the points, so a
    // marker lost on the way shows up under its own name.
    EXPECT_EQ(read.parameterChanged(), written.parameterChanged()) << i;
    EXPECT_EQ(read.baselineChanged(), written.baselineChanged()) << i;
}

void expectSame(const CounterData& written, const CounterData& read, size_t i)
{
    EXPECT_EQ(read.data(), written.data()) << i;
}

// Opens the source's streams through a fresh manager, as an open file does.
template <class T, class Index>
struct OpenedTrack {
    // The track keeps a pointer, and indexStream a reference, to streams obtained from the
    // manager. Pass stored as false for a source not yet written: nothing is loaded then and
    // loaded stays false.
    OpenedTrack(const std::string& directory, const DataSourceId& id, bool stored)
        : manager(directory)
        , index(std::make_shared<Index>())
        , track(std::make_shared<DataTrackPrivate<T>>(&manager.stream(SectionType::Track, id, true)))
        , indexStream(manager.stream(SectionType::TrackIndex, id, true))
    {
        // The track and this struct share one index, so the runs that write() adds can be counted
        // in index and are what save() stores. It must be set before setupReading(), which runs on
        // the loaded index.
        track->setIndex(index);
        if (stored) {
            loaded = index->load(indexStream) && track->setupReading();
        }
    }

    bool write(const std::vector<T>& samples)
    {
        // The handle is a short-lived front for the shared track. It is gone again when this
        // method returns, while the track, its index and its stream stay usable for save() or a
        // further write.
        DataTrack<T> handle(track);
        for (const T& sample : samples) {
            if (!handle.write(sample)) {
                return false;
            }
        }
        return true;
    }

    bool save()
    {
        // The rewind puts the new index over the one that load() may have read before; without it
        // the index would be written from wherever the stream stood. The chain stops at the first
        // step that fails, so a flush happens after a complete save.
        return indexStream.seek(FileStream::SeekStart) && index->save(indexStream) && manager.flush();
    }

    // The samples of the window read first, in track order.
    std::vector<T> readBack() const
    {
        // Slots in front of the buffer position are skipped, since they do not belong to the
        // samples still to be handed out. Only the current window is returned, so a track larger
        // than one fill needs readWholeTrack instead.
        const std::vector<T>& buffer = track->trackReader().samples();
        return std::vector<T>(buffer.begin() + track->bufferPosition().position, buffer.end());
    }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
    // the manager exists before the streams are requested from it and is still there while the
    // track is torn down.
    FileStreamManager manager;
    std::shared_ptr<Index> index;
    std::shared_ptr<DataTrackPrivate<T>> track;
    FileStream& indexStream;
    bool loaded = false;
};

template <class T, class Index>
void roundTrip(const std::vector<T>& samples, const T& appended, uint32_t minimumRuns)
{
    // The three stages share one directory and one id. Writer and reader each live in a block of
    // their own, so their managers are destroyed before the next stage opens the same files.
    ScratchDirectory scratch;
    const DataSourceId id(2, 7);
    {
        OpenedTrack<T, Index> writer(scratch.path(), id, false);
        ASSERT_TRUE(writer.write(samples));
        // A lower bound on the index entries proves that the input really splits into the runs the
        // test is about; otherwise a test for gaps or size changes could pass on one uniform run.
        EXPECT_GE(writer.index->count(), minimumRuns);
        ASSERT_TRUE(writer.save());
    }
    {
        OpenedTrack<T, Index> reader(scratch.path(), id, true);
        ASSERT_TRUE(reader.loaded);
        const std::vector<T> read = reader.readBack();
        // Checked before the loop because read[i] is indexed by the written count. It also fails
        // if the samples do not fit into one window.
        ASSERT_EQ(read.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            expectSame(samples[i], read[i], i);
        }
        // This write comes straight after reading. If it started at the read position instead of
        // the end, it would overwrite stored samples, which the comparison after the third opening
        // would show.
        ASSERT_TRUE(reader.write({appended}));
        ASSERT_TRUE(reader.save());
    }
    OpenedTrack<T, Index> again(scratch.path(), id, true);
    ASSERT_TRUE(again.loaded);
    const std::vector<T> read = again.readBack();
    ASSERT_EQ(read.size(), samples.size() + 1);
    for (size_t i = 0; i < samples.size(); ++i) {
        expectSame(samples[i], read[i], i);
    }
    expectSame(appended, read.back(), samples.size());
}

RawData rawBlock(size_t values, uint64_t timestamp, uint32_t rate, uint32_t flags, float base)
{
    RawData block;
    for (size_t i = 0; i < values; ++i) {
        // Steps of one half on the small bases used here are exact in a float, so comparing with
        // == is sound.
        block.data().push_back(base + static_cast<float>(i) * 0.5f);
    }
    block.timestamp(timestamp);
    block.sampleRate(rate);
    block.flags(flags);
    return block;
}

TEST(TrackRoundTrip, RawBlocksWithAShorterLastBlockAndATimeGap)
{
    std::vector<RawData> samples;
    uint64_t timestamp = 1700000000000ull;
    // Equal flags on both sides of the pause: only the time stamps tell the runs apart.
    for (int i = 0; i < 6; ++i) {
        // 4000 values at 100000 per second last 40 ms, which is the step of the time stamp, so
        // these blocks follow each other without a gap.
        samples.push_back(rawBlock(4000, timestamp, 100000, 1, static_cast<float>(i)));
        timestamp += 40;
    }
    timestamp += 1000;  // the device paused
    for (int i = 0; i < 3; ++i) {
        samples.push_back(rawBlock(4000, timestamp, 100000, 1, -static_cast<float>(i)));
        timestamp += 40;
    }
    samples.push_back(rawBlock(1234, timestamp, 100000, 9, 42.0f));
    // At least three runs are expected: six blocks before the pause, three after it, and the block
    // of 1234 values with flags 9. The appended block has the full size and flags 1 again, so it
    // differs from the last stored one.
    roundTrip<RawData, RawDataTrackIndex>(samples, rawBlock(4000, timestamp + 40, 100000, 1, 7.0f), 3);
}

TEST(TrackRoundTrip, RawBlocksOfOneValueAndAStartAtZero)
{
    std::vector<RawData> samples;
    for (uint64_t i = 0; i < 50; ++i) {
        // One value at 100 per second lasts 10 ms, so the 50 blocks are gapless from 0 to 490 and
        // the appended one at 500 continues them. Time stamp 0 has to survive as a real time here.
        samples.push_back(rawBlock(1, i * 10, 100, 0, static_cast<float>(i)));
    }
    roundTrip<RawData, RawDataTrackIndex>(samples, rawBlock(1, 500, 100, 0, 1.0f), 1);
}

TEST(TrackRoundTrip, SingleRawBlock)
{
    // 40 values at 2000 per second last 20 ms, so the appended block at 25 directly continues the
    // one at 5. This covers a run that holds a single sample when it is saved and reopened.
    roundTrip<RawData, RawDataTrackIndex>({rawBlock(40, 5, 2000, 1, 1.0f)}, rawBlock(40, 25, 2000, 1, 2.0f), 1);
}

TEST(TrackRoundTrip, CountersCrossingVarintLengths)
{
    // A varint carries seven bits per byte, so the values sit on both sides of its limits: 127
    // takes one byte and 128 two, 16383 two and 16384 three, 2097151 three and 2097152 four. The
    // negative values and the two extremes cover the full 64-bit range.
    const int64_t values[] = {1, 127, 128, 16383, 16384, 2097151, 2097152, int64_t(1) << 35,
                              int64_t(1) << 56, -1, INT64_MIN, INT64_MAX, 0};
    std::vector<CounterData> samples;
    uint64_t timestamp = 1;
    for (int64_t value : values) {
        samples.emplace_back(CounterValue{timestamp, static_cast<uint32_t>(value & 3), value});
        // Powers of seven make the time stamps grow through several encoded lengths too. After 13
        // values the stamp is 7^13, about 9.7e10, which is far from overflowing.
        timestamp *= 7;
    }
    roundTrip<CounterData, CounterDataTrackIndex>(samples, CounterData(CounterValue{timestamp, 0, 5}), 5);
}

TEST(TrackRoundTrip, HistoryBatchesOfVaryingLengthWithMarkers)
{
    std::vector<HistoryData> samples;
    const uint32_t flags[] = {0, 0, HistoryData::kParameterChangedFlag, 0, HistoryData::kBaselineChangedFlag,
                              0, 0, HistoryData::kParameterChangedFlag | HistoryData::kBaselineChangedFlag, 0};
    for (size_t i = 0; i < sizeof(flags) / sizeof(flags[0]); ++i) {
        HistoryData sample;
        // Batch i holds i % 4 + 1 points, so the lengths run 1, 2, 3, 4, 1 and so on. A marker is
        // put on the first point of its batch only, and batch 7 carries both markers at once.
        for (size_t point = 0; point <= i % 4; ++point) {
            sample.data().push_back(HistoryPoint{1000 * i + point, point == 0 ? flags[i] : 0u,
                                                 static_cast<float>(i) + 0.25f * static_cast<float>(point)});
        }
        samples.push_back(sample);
    }
    HistoryData appended;
    appended.data().push_back(HistoryPoint{99999, 0, 3.0f});
    roundTrip<HistoryData, HistoryDataTrackIndex>(samples, appended, 4);
}

RawDataTesmar tesmarBlock(size_t values, uint64_t timestamp, uint32_t rate, float base)
{
    TesmarTuple tuple;
    for (size_t i = 0; i < values; ++i) {
        // Sensors 0 and 3 are filled and 1 and 2 left out, so the channel numbers must be stored
        // and not just counted. The auxiliary key is 2^32, which a 32-bit key would cut to 0.
        tuple.sensorValues[0].push_back(base + static_cast<float>(i));
        tuple.sensorValues[3].push_back(-base - static_cast<float>(i));
        tuple.auxInputValues[0x100000000ull].push_back(static_cast<uint8_t>(i * 3));
    }
    RawDataTesmar block(timestamp, tuple);
    block.sampleRate(rate);
    // The flags follow the size, so a block with another number of values also differs in its
    // flags.
    block.flags(static_cast<uint32_t>(values));
    return block;
}

TEST(TrackRoundTrip, TesmarBlocksWithSizeAndRateChanges)
{
    std::vector<RawDataTesmar> samples;
    uint64_t timestamp = 5000;
    for (int i = 0; i < 4; ++i) {
        samples.push_back(tesmarBlock(8, timestamp, 100000, static_cast<float>(i)));
        timestamp += 10;
    }
    samples.push_back(tesmarBlock(5, timestamp, 100000, 10.0f));
    timestamp += 10;
    samples.push_back(tesmarBlock(5, timestamp, 50000, 11.0f));
    // The three runs are four blocks of 8 values, one of 5 values at the same rate, and one of 5
    // values at half the rate. The appended block keeps the size and rate of the last one.
    roundTrip<RawDataTesmar, RawDataTesmarTrackIndex>(samples, tesmarBlock(5, timestamp + 10, 50000, 12.0f), 3);
}

TEST(TrackRoundTrip, RawBlocksWithoutRateGetTheRateTheirRunDerives)
{
    // Equal, continuing, falling and zero time stamps: each sample must come back at its
    // own time, with the rate of the run that holds it (0 for a run of one sample).
    struct Case {
        uint64_t timestamp;
        uint32_t rateRead;
    };
    // The derived rate is the values per block divided by the time between blocks: 100 values in
    // 40 ms give 2500 per second, 100 in 950 ms give 105.26, read as 105, and 100 in 50 ms give
    // 2000. The block at 1050 starts a run because its distance of 50 does not match the 950
    // before it.
    const Case cases[] = {
        {0, 0},        // a run of one: the next block does not follow it
        {0, 2500},     // equal time stamp: a new run, which the next block fixes at 40
        {40, 2500}, {80, 2500},
        {50, 105},     // falling: a new run, whose second block comes 950 later
        {1000, 105},
        {1050, 2000}, {1100, 2000}, {1150, 2000},
    };
    std::vector<RawData> samples;
    for (const Case& c : cases) {
        // The rate is passed as 0, meaning none is given. What comes back therefore differs from
        // what was written, which is why this test compares field by field instead of using
        // roundTrip.
        samples.push_back(rawBlock(100, c.timestamp, 0, 1, static_cast<float>(c.timestamp)));
    }
    ScratchDirectory scratch;
    const DataSourceId id(2, 7);
    {
        OpenedTrack<RawData, RawDataTrackIndex> writer(scratch.path(), id, false);
        ASSERT_TRUE(writer.write(samples));
        ASSERT_TRUE(writer.save());
    }
    OpenedTrack<RawData, RawDataTrackIndex> reader(scratch.path(), id, true);
    ASSERT_TRUE(reader.loaded);
    const std::vector<RawData> read = reader.readBack();
    ASSERT_EQ(read.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(read[i].data(), samples[i].data()) << i;
        EXPECT_EQ(read[i].timestamp(), cases[i].timestamp) << i;
        EXPECT_EQ(read[i].sampleRate(), cases[i].rateRead) << i;
    }
}

// ---- randomised write, save, reopen and append cycles --------------------------------

// Every sample of a stored track, read window after window as a reader that hands out
// samples would: the track cursor moves on by the samples of each fill.
template <class T, class Index>
std::vector<T> readWholeTrack(const std::string& directory, const DataSourceId& id)
{
    FileStreamManager manager(directory);
    auto index = std::make_shared<Index>();
    EXPECT_TRUE(index->load(manager.stream(SectionType::TrackIndex, id, true)));
    FileStream& stream = manager.stream(SectionType::Track, id, true);
    std::vector<T> samples;
    // An empty index has no last sample, so it must be handled before lastSampleIndex() is used.
    if (index->isEmpty()) {
        return samples;
    }
    auto trackCursor = std::make_shared<Cursor<uint64_t>>();
    auto bufferCursor = std::make_shared<Cursor<uint32_t>>();
    // last is the index of the final sample itself, not one past it; the loop below therefore runs
    // while position <= last.
    trackCursor->last = index->lastSampleIndex();
    // The reader shares both cursors with this function: the track cursor tells it where to fill
    // from, and after a fill the buffer cursor tells which slots hold the samples.
    TrackReader<T> reader(trackCursor, bufferCursor);
    EXPECT_TRUE(stream.seek(FileStream::SeekStart));
    while (trackCursor->position <= trackCursor->last) {
        if (!reader.read(&stream, index)) {
            ADD_FAILURE() << "fill at sample " << trackCursor->position;
            // Without the break a failing fill would repeat for ever, because the track cursor
            // moves only after a successful one.
            break;
        }
        const std::vector<T>& buffer = reader.samples();
        for (size_t slot = bufferCursor->position; slot <= bufferCursor->last; ++slot) {
            samples.push_back(buffer[slot]);
        }
        // Both ends of the buffer range are inclusive, hence the + 1: slots 0 to 9 move the track
        // cursor by 10.
        trackCursor->position += bufferCursor->last - bufferCursor->position + 1;
    }
    // Once the last sample is read, the stream must stand exactly at its end; bytes left over
    // would mean that index and track disagree.
    EXPECT_EQ(stream.position(), stream.size());
    return samples;
}

// Writes `cycles` batches, each to a track reopened from what the batch before saved,
// and after each reads the whole track back.
template <class T, class Index, class Make>
void randomCycles(Make make, int cycles, int perCycle)
{
    ScratchDirectory scratch;
    const DataSourceId id(3, 11);
    std::vector<T> all;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        {
            // The first cycle starts a new track and the later ones reopen the stored one. The
            // enclosing block closes the track before readWholeTrack opens the same files through
            // another manager.
            OpenedTrack<T, Index> track(scratch.path(), id, cycle > 0);
            ASSERT_EQ(track.loaded, cycle > 0);
            std::vector<T> batch;
            for (int i = 0; i < perCycle; ++i) {
                batch.push_back(make());
            }
            ASSERT_TRUE(track.write(batch)) << cycle;
            ASSERT_TRUE(track.save()) << cycle;
            all.insert(all.end(), batch.begin(), batch.end());
        }
        const std::vector<T> read = readWholeTrack<T, Index>(scratch.path(), id);
        ASSERT_EQ(read.size(), all.size()) << cycle;
        // Stops after the first failing sample. A shifted read would otherwise print a message for
        // nearly each of up to 80000 samples.
        for (size_t i = 0; i < all.size() && !::testing::Test::HasFailure(); ++i) {
            expectSame(all[i], read[i], i);
        }
    }
}

// Time stamps as devices give them: mostly one block after the other, sometimes equal,
// falling, zero, jittered or after a pause longer than a 32-bit duration.
class TimeStamps {
public:
    // Keeps a reference to the test's own generator, so time stamps and block contents draw from
    // one sequence and the generator must outlive this object.
    explicit TimeStamps(std::mt19937_64& random) : random(random) {}

    uint64_t next()
    {
        const int pick = static_cast<int>(random() % 100);
        if (pick < 70) {
            current += step;
        } else if (pick < 75) {
            // equal
        } else if (pick < 80) {
            // The decrement is limited to the current value, so the unsigned time stamp stops at 0
            // instead of wrapping: at 300, a draw of 450 gives 0.
            current -= std::min<uint64_t>(current, random() % 500);
        } else if (pick < 83) {
            // Later calls continue from 0, so the track really goes on with small time stamps
            // after this.
            current = 0;
        } else if (pick < 86) {
            current += (uint64_t(1) << 32) + random() % 1000;
        } else if (pick < 90) {
            // The new step is kept for the following calls, so blocks settle into another regular
            // distance.
            step = 1 + random() % 100000;
            current += step;
        } else {
            // Adds 0 to 6 to this one distance and leaves step unchanged, so the next regular
            // block is again one plain step away.
            current += step + random() % 7;
        }
        return current;
    }

private:
    std::mt19937_64& random;
    uint64_t current = 1700000000000000ull;
    uint64_t step = 40000;
};

TEST(TrackRoundTrip, RandomRawBlocksOverSeveralAppendCycles)
{
    std::mt19937_64 random(7);
    TimeStamps time(random);
    uint32_t rate = 100000;
    auto make = [&]() {
        // About one block in twenty switches the rate, and the rate then holds until the next
        // switch, so runs of several blocks form between the changes.
        if (random() % 20 == 0) {
            rate = rate == 100000 ? 25600 : 100000;
        }
        // About a quarter of the blocks get a random size from 1 to 4000, which puts short blocks
        // in the middle of the track as well as at its end.
        const size_t values = random() % 4 == 0 ? 1 + random() % 4000 : 4000;
        RawData block = rawBlock(values, time.next(), rate, static_cast<uint32_t>(random() % 3),
                                 static_cast<float>(random() % 1000));
        return block;
    };
    randomCycles<RawData, RawDataTrackIndex>(make, 3, 150);
}

TEST(TrackRoundTrip, RandomCountersBeyondOneReadWindow)
{
    // More samples than one fill holds, in bursts of one varint length.
    std::mt19937_64 random(11);
    int burst = 0;
    int64_t value = 0;
    uint64_t timestamp = 1;
    auto make = [&]() {
        // burst counts down while it is added to value, so neighbouring samples differ by one. A
        // draw of 3 gives value + 3, + 2, + 1 and + 0 before the next call draws a new burst.
        if (burst-- <= 0) {
            burst = static_cast<int>(random() % 50);
            // Shifting a 64-bit draw by 0 to 63 bits spreads the values over the whole range of
            // magnitudes; an unshifted draw would nearly always need the longest encoding.
            value = static_cast<int64_t>(random() >> (random() % 64));
            if (random() % 4 == 0) {
                value = -value;
            }
        }
        // About a third of the stamps jump by a full 64-bit draw and may wrap around, which is
        // defined for unsigned values, so falling time stamps occur too.
        timestamp += random() % 3 == 0 ? random() : 1;
        return CounterData(CounterValue{timestamp, static_cast<uint32_t>(random() % 300), value + burst});
    };
    randomCycles<CounterData, CounterDataTrackIndex>(make, 2, 40000);
}

TEST(TrackRoundTrip, RandomHistoryBatchesWithMarkers)
{
    std::mt19937_64 random(13);
    uint64_t timestamp = 1000;
    auto make = [&]() {
        HistoryData sample;
        const size_t points = 1 + random() % 20;
        for (size_t point = 0; point < points; ++point) {
            uint32_t flags = static_cast<uint32_t>(random() % 16);
            // Each marker comes up for about one point in 40 and may sit anywhere in a batch,
            // unlike in the fixed test above, where it is on the first point.
            const int pick = static_cast<int>(random() % 40);
            if (pick == 0) {
                flags |= HistoryData::kParameterChangedFlag;
            } else if (pick == 1) {
                flags |= HistoryData::kBaselineChangedFlag;
            }
            timestamp += random() % 2000;
            sample.data().push_back(HistoryPoint{timestamp, flags, static_cast<float>(random() % 100000) / 8.0f});
        }
        return sample;
    };
    randomCycles<HistoryData, HistoryDataTrackIndex>(make, 3, 400);
}

TEST(TrackRoundTrip, RandomTesmarBlocksOfSeveralChannels)
{
    std::mt19937_64 random(17);
    TimeStamps time(random);
    uint32_t rate = 100000;
    auto make = [&]() {
        if (random() % 25 == 0) {
            rate = rate == 100000 ? 50000 : 100000;
        }
        const size_t values = random() % 3 == 0 ? 1 + random() % 400 : 400;
        TesmarTuple tuple;
        // A six-bit mask from 1 to 63, so at least one channel is present. Bits 0 to 3 select the
        // sensors and bits 4 and 5 the auxiliary inputs: 18 is binary 010010 and gives sensor 1
        // and input 0. A channel not selected gets no map entry at all.
        const unsigned channels = 1 + static_cast<unsigned>(random() % 63);
        for (uint64_t sensor = 0; sensor < 4; ++sensor) {
            if ((channels >> sensor) & 1u) {
                for (size_t i = 0; i < values; ++i) {
                    tuple.sensorValues[sensor].push_back(static_cast<float>(random() % 65536) - 32768.0f);
                }
            }
        }
        for (uint64_t input = 0; input < 2; ++input) {
            if ((channels >> (4 + input)) & 1u) {
                for (size_t i = 0; i < values; ++i) {
                    tuple.auxInputValues[0x100000000ull + input].push_back(static_cast<uint8_t>(random()));
                }
            }
        }
        RawDataTesmar block(time.next(), tuple);
        block.sampleRate(rate);
        block.flags(static_cast<uint32_t>(random() % 4));
        return block;
    };
    randomCycles<RawDataTesmar, RawDataTesmarTrackIndex>(make, 3, 120);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
