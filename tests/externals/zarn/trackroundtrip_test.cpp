// Every readable sample type written to a track, its index saved, both reopened through a
// fresh stream manager and read back: the samples must come back exactly, and a write
// after reading must land behind the last stored sample.
#include <gtest/gtest.h>

#include "private/datatrackindexprivate.h"
#include "storage_test_support.h"
#include "zarn/counterdata.h"
#include "zarn/datatrack.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestreammanager.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

namespace ruk {
namespace zarn {
namespace {

using testing::ScratchDirectory;

void expectSame(const RawData& written, const RawData& read, size_t i)
{
    EXPECT_EQ(read.data(), written.data()) << i;
    EXPECT_EQ(read.flags(), written.flags()) << i;
    EXPECT_EQ(read.timestamp(), written.timestamp()) << i;
    EXPECT_EQ(read.sampleRate(), written.sampleRate()) << i;
}

void expectSame(const RawDataTesmar& written, const RawDataTesmar& read, size_t i)
{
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
    OpenedTrack(const std::string& directory, const DataSourceId& id, bool stored)
        : manager(directory)
        , index(std::make_shared<Index>())
        , track(std::make_shared<DataTrackPrivate<T>>(&manager.stream(SectionType::Track, id, true)))
        , indexStream(manager.stream(SectionType::TrackIndex, id, true))
    {
        track->setIndex(index);
        if (stored) {
            loaded = index->load(indexStream) && track->setupReading();
        }
    }

    bool write(const std::vector<T>& samples)
    {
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
        return indexStream.seek(FileStream::SeekStart) && index->save(indexStream) && manager.flush();
    }

    // The samples of the window read first, in track order.
    std::vector<T> readBack() const
    {
        const std::vector<T>& buffer = track->trackReader().samples();
        return std::vector<T>(buffer.begin() + track->bufferPosition().position, buffer.end());
    }

    FileStreamManager manager;
    std::shared_ptr<Index> index;
    std::shared_ptr<DataTrackPrivate<T>> track;
    FileStream& indexStream;
    bool loaded = false;
};

template <class T, class Index>
void roundTrip(const std::vector<T>& samples, const T& appended, uint32_t minimumRuns)
{
    ScratchDirectory scratch;
    const DataSourceId id(2, 7);
    {
        OpenedTrack<T, Index> writer(scratch.path(), id, false);
        ASSERT_TRUE(writer.write(samples));
        EXPECT_GE(writer.index->count(), minimumRuns);
        ASSERT_TRUE(writer.save());
    }
    {
        OpenedTrack<T, Index> reader(scratch.path(), id, true);
        ASSERT_TRUE(reader.loaded);
        const std::vector<T> read = reader.readBack();
        ASSERT_EQ(read.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            expectSame(samples[i], read[i], i);
        }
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
    for (int i = 0; i < 6; ++i) {
        samples.push_back(rawBlock(4000, timestamp, 100000, static_cast<uint32_t>(i), static_cast<float>(i)));
        timestamp += 40;
    }
    timestamp += 1000;  // the device paused
    for (int i = 0; i < 3; ++i) {
        samples.push_back(rawBlock(4000, timestamp, 100000, 0, -static_cast<float>(i)));
        timestamp += 40;
    }
    samples.push_back(rawBlock(1234, timestamp, 100000, 9, 42.0f));
    roundTrip<RawData, RawDataTrackIndex>(samples, rawBlock(4000, timestamp + 40, 100000, 0, 7.0f), 3);
}

TEST(TrackRoundTrip, RawBlocksOfOneValueAndAStartAtZero)
{
    std::vector<RawData> samples;
    for (uint64_t i = 0; i < 50; ++i) {
        samples.push_back(rawBlock(1, i * 10, 100, 0, static_cast<float>(i)));
    }
    roundTrip<RawData, RawDataTrackIndex>(samples, rawBlock(1, 500, 100, 0, 1.0f), 1);
}

TEST(TrackRoundTrip, SingleRawBlock)
{
    roundTrip<RawData, RawDataTrackIndex>({rawBlock(40, 5, 2000, 1, 1.0f)}, rawBlock(40, 25, 2000, 1, 2.0f), 1);
}

TEST(TrackRoundTrip, CountersCrossingVarintLengths)
{
    const int64_t values[] = {1, 127, 128, 16383, 16384, 2097151, 2097152, int64_t(1) << 35,
                              int64_t(1) << 56, -1, INT64_MIN, INT64_MAX, 0};
    std::vector<CounterData> samples;
    uint64_t timestamp = 1;
    for (int64_t value : values) {
        samples.emplace_back(CounterValue{timestamp, static_cast<uint32_t>(value & 3), value});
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
        tuple.sensorValues[0].push_back(base + static_cast<float>(i));
        tuple.sensorValues[3].push_back(-base - static_cast<float>(i));
        tuple.auxInputValues[0x100000000ull].push_back(static_cast<uint8_t>(i * 3));
    }
    RawDataTesmar block(timestamp, tuple);
    block.sampleRate(rate);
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
    roundTrip<RawDataTesmar, RawDataTesmarTrackIndex>(samples, tesmarBlock(5, timestamp + 10, 50000, 12.0f), 3);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
