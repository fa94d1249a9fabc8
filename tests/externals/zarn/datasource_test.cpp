// Data sources: their keys, the Tesmar sample check, the typed track handles and how a
// source reaches its track (set up when added, or loaded once from the archive).
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "CounterDataTrackIndex.pb.h"
#include "private/datasourceprivate.h"
#include "private/deviceprivate.h"
#include "private/fileprivate.h"
#include "recording_trace.h"
#include "support/zarn_test_files.h"
#include "zarn/core.h"
#include "zarn/counterdata.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

namespace {

using namespace ruk::zarn;
using zarn_test::Scratch;

TEST(DataSourceKeyTest, EachFormGivesItsKey)
{
    EXPECT_EQ(DataSourcePrivate(1, 7, "s", DATA_RAW, DIMENSION_NONE).key(), 7u);
    EXPECT_EQ(DataSourcePrivate(1, HistoryId{5, HISTORY_SPEED}, "h", DIMENSION_NONE).key(), 1407383473553407ull);
    EXPECT_EQ(DataSourcePrivate(1, makeTesmarIds({1, 5}), "t", DIMENSION_NONE).key(), 65536u);
    EXPECT_EQ(DataSourcePrivate(1, makeTesmarIds({2}), "t", DIMENSION_NONE).key(), 1u);
    EXPECT_EQ(DataSourcePrivate().key(), kUnsetId);
}

TEST(DataSourceTesmarTest, SampleFitsOnlyWhenItsChannelsAreTheSourcesInputs)
{
    const auto source = std::make_shared<DataSourcePrivate>(1, makeTesmarIds({1, 5}), "t", DIMENSION_NONE);
    auto sample = [](std::vector<uint64_t> sensors, std::vector<uint64_t> inputs) {
        TesmarTuple tuple;
        for (uint64_t id : sensors) {
            tuple.sensorValues[id] = {1.0f, 2.0f};
        }
        for (uint64_t id : inputs) {
            tuple.auxInputValues[id] = {1, 2};
        }
        return RawDataTesmar(0, tuple);
    };
    struct Case {
        const char* what;
        RawDataTesmar sample;
        bool fits;
    };
    const Case cases[] = {
        {"sensor 0 and input 0", sample({0}, {0}), true},
        {"sensors 0 and 1", sample({0, 1}, {}), false},
        {"sensor 0 alone", sample({0}, {}), false},
        {"sensor 0 and input 1", sample({0}, {1}), false},
        {"sensor 1 and input 0", sample({1}, {0}), false},
        {"no value", RawDataTesmar(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(source->acceptsTesmarSample(c.sample), c.fits) << c.what;
    }
    for (TesmarChannel channel : {0, 7, -1, 2, 6}) {
        EXPECT_FALSE(source->hasTesmarChannel(channel)) << channel;
    }
    EXPECT_TRUE(source->hasTesmarChannel(1));
    EXPECT_TRUE(source->hasTesmarChannel(5));
}

TEST(DataSourceSetupTest, SourceWithoutTrackTypeHasNoTrackAndCannotLoadOne)
{
    Scratch scratch;
    FileStream track(scratch.path("Track_1_1"), OpenModeReadWrite);
    FileStream index(scratch.path("TrackIndex_1_1"), OpenModeReadWriteReplace);
    DataSourcePrivate subobject(1, 1, "s", DATA_SUBOBJECT, DIMENSION_NONE);
    EXPECT_TRUE(subobject.setupDataTrack(track, nullptr));
    EXPECT_FALSE(subobject.track);
    DataSourcePrivate stored(1, 1, "s", DATA_SUBOBJECT, DIMENSION_NONE);
    EXPECT_FALSE(stored.setupDataTrack(track, index, nullptr));
    // An object track exists but its index never loads.
    DataSourcePrivate object(1, 1, "o", DATA_OBJECT, DIMENSION_NONE);
    EXPECT_FALSE(object.setupDataTrack(track, index, nullptr));
    EXPECT_TRUE(object.track);
}

// A stored index whose second run is refused, over a track that lost its samples: the
// first run must not survive, or the samples written next would be counted behind three
// samples the track does not hold, and the saved file could not be cut into samples.
TEST(DataSourceSetupTest, IndexThatStopsLoadingPartWayCountsNothing)
{
    Scratch scratch;
    Zarn::CounterDataTrackIndex stored;
    Zarn::CounterDataTrackIndex_Info& first = *stored.add_info();
    first.set_entrysize(5);
    first.set_entrycount(3);
    stored.add_info()->set_index(3);  // entry size 0: refused
    {
        FileStream index(scratch.path("TrackIndex_1_7"), OpenModeWrite);
        ASSERT_EQ(index.write(stored.SerializeAsString()), static_cast<int64_t>(stored.ByteSizeLong()));
    }
    FileStream track(scratch.path("Track_1_7"), OpenModeReadWrite);
    FileStream index(scratch.path("TrackIndex_1_7"), OpenModeReadWriteReplace);
    DataSourcePrivate source(1, 7, "c", DATA_COUNTER, DIMENSION_NONE);
    EXPECT_FALSE(source.setupDataTrack(track, index, nullptr));
    ASSERT_TRUE(source.track);
    ASSERT_TRUE(source.track->index());
    EXPECT_TRUE(source.track->index()->isEmpty());

    auto counters = std::static_pointer_cast<DataTrackPrivate<CounterData>>(source.track);
    ASSERT_TRUE(counters->write(CounterData(CounterValue{1000, 0, 5})));
    ASSERT_TRUE(track.flush());
    uint64_t indexed = 0;
    ASSERT_TRUE(source.track->index()->indexedByteCount(indexed));
    EXPECT_EQ(static_cast<int64_t>(indexed), track.size());
}

class DataSourceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (File& file : open) {
            core.releaseFile(file, 0);
        }
    }

    Device newDevice(DataType fileType, const std::string& name)
    {
        open.push_back(core.newFile(scratch.path(name), FileInfo("Zarn file", fileType)));
        return open.back().addDevice(zarn_test::kivDevice());
    }

    Scratch scratch;
    Core& core = Core::instance();
    std::vector<File> open;
};

TEST_F(DataSourceTest, DataTrack_IsValidOnlyForTheSourcesSampleType)
{
    const DataSource raw = newDevice(DATA_RAW, "raw.zarn").addDataSource(1, "r", DATA_RAW, DIMENSION_NONE);
    EXPECT_TRUE(raw.dataTrack<RawData>().isValid());
    EXPECT_FALSE(raw.dataTrack<HistoryData>().isValid());
    EXPECT_FALSE(raw.dataTrack<RawDataTesmar>().isValid());
    EXPECT_FALSE(raw.dataTrack<CounterData>().isValid());

    Device history = newDevice(DATA_HISTORY, "history.zarn");
    const DataSource series = history.addDataSource(HistoryId{1, HISTORY_OBJECT_VALUE}, "h", DIMENSION_NONE);
    const DataSource counter = history.addDataSource(2, "c", DATA_COUNTER, DIMENSION_NONE);
    EXPECT_TRUE(series.dataTrack<HistoryData>().isValid());
    EXPECT_TRUE(counter.dataTrack<CounterData>().isValid());
    ruk::zarn::testing::ScopedRecordingTrace trace;
    DataTrack<CounterData> wrong = series.dataTrack<CounterData>();
    EXPECT_FALSE(wrong.isValid());
    EXPECT_FALSE(wrong.write(CounterData(CounterValue(1, 0, 5))));
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_EQ(series.toString(), "Object, name: ruk::zarn::DataSource");
    EXPECT_FALSE(DataSource().isValid());
}

TEST_F(DataSourceTest, DataTrackPrivate_GivesTheTrackTheSourcesIdentity)
{
    Device history = newDevice(DATA_HISTORY, "identity.zarn");
    const DataSource series = history.addDataSource(HistoryId{9, HISTORY_REFERENCE}, "h", DIMENSION_NONE);
    const auto track = series.dataTrackPrivate();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->dataSourceId().deviceId, 1u);
    EXPECT_EQ(track->dataSourceId().historyId, (HistoryId{9, HISTORY_REFERENCE}));
    EXPECT_EQ(track->dataSourceId().simpleId, kUnsetId);
    EXPECT_EQ(series.sourcePrivate()->specialization, HISTORY_REFERENCE);
}

TEST_F(DataSourceTest, DataTrackPrivate_WithoutTrackOrFileTracesThatTheFileIsGone)
{
    Device device = newDevice(DATA_RAW, "nostream.zarn");
    const std::string directory = open.back().filePrivate()->archive().workingDirectory();
    std::filesystem::create_directory(directory + "/Track_1_3");
    const DataSource source = device.addDataSource(3, "s", DATA_RAW, DIMENSION_NONE);
    ASSERT_TRUE(source.isValid());
    ruk::zarn::testing::ScopedRecordingTrace trace;
    EXPECT_FALSE(source.dataTrackPrivate());
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].level, kTraceWarning);
    EXPECT_EQ(trace.lines()[0].text, "File has already been destroyed. ");
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::DataSource::dataTrackPrivate");
}

TEST_F(DataSourceTest, DataTrackPrivate_AsksTheFileOnceAndRecordsEachFailure)
{
    Device device = newDevice(DATA_RAW, "once.zarn");
    const std::shared_ptr<FilePrivate> file = open.back().filePrivate();
    {
        std::lock_guard<std::recursive_mutex> lock(file->mutex());
        ASSERT_TRUE(file->save());
    }
    // A source as a record gives it, whose members the archive does not hold.
    auto loaded = std::make_shared<DataSourcePrivate>(1, 8, "s", DATA_RAW, DIMENSION_NONE);
    static_cast<DevicePrivate*>(device.objectPrivate())->dataSources().add(loaded);
    loaded->setDataTrackListener(file->dataTrackListener());
    ruk::zarn::testing::ScopedRecordingTrace trace;
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(DataSource(loaded).dataTrackPrivate());
        ASSERT_TRUE(loaded->lastError());
        EXPECT_EQ(loaded->lastError()->code(), Error::InvalidObject);
        EXPECT_EQ(loaded->lastError()->text(), "Failed to access data track.");
    }
    EXPECT_EQ(zarn_test::countLines(trace.lines(), "Failed to extract data track information"), 1);
    EXPECT_EQ(zarn_test::countLines(trace.lines(), "Error( InvalidObject : [Failed to access data track.] )"), 3);
}

}  // namespace
