// End-to-end tests of the data-file library: files of the three shapes that the
// acquisition readers write, saved through the Core and read back by the independent
// reader (libzip and the schema only) and through the library's own reading road; and
// crash safety of the save.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "private/datasourceprivate.h"
#include "private/deviceprivate.h"
#include "private/fileprivate.h"
#include "support/zarn_read_back.h"
#include "support/zarn_reader.h"
#include "support/zarn_test_files.h"
#include "zarn/core.h"
#include "zarn/counterdata.h"
#include "zarn/datasourcecollection.h"
#include "zarn/datatrackprivate.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/zipfile.h"

namespace {

using namespace ruk::zarn;
using zarn_reader::ZarnReader;
using zarn_test::readBack;
using zarn_test::reopen;
using zarn_test::Scratch;

// The base of the timestamps in these tests, in milliseconds: raw blocks of 40 ms are placed 40
// apart from here.
constexpr uint64_t kStart = 1700000000000ull;

// A seed may be negative; it goes through a signed integer so that the conversion is defined.
uint32_t seedBits(float seed) { return static_cast<uint32_t>(static_cast<int32_t>(seed)); }

// Makes a block whose contents follow from its arguments. Sample i is seed + i * 0.25, which a
// float holds exactly for the sizes and seeds used here, so the comparisons can ask for equality.
// A count of 0 gives an empty block for the caller to fill.
RawData rawBlock(uint64_t timestamp, uint32_t count, float seed, uint32_t rate = 100000)
{
    RawData block;
    block.timestamp(timestamp);
    block.sampleRate(rate);
    // Keeps the low two bits of the seed, so the flags vary from block to block. Seed 5 gives 1,
    // and seed -1.5 is cut to -1, whose low bits give 3.
    block.flags(seedBits(seed) & 3u);
    for (uint32_t i = 0; i < count; ++i) {
        block.data().push_back(seed + static_cast<float>(i) * 0.25f);
    }
    return block;
}

// Blocks of 40 ms at 100 kHz, the last one shorter, as the raw reader writes them.
std::vector<RawData> rawRecording(int fullBlocks, uint32_t lastCount)
{
    std::vector<RawData> blocks;
    // 4000 samples at 100000 per second last 40 ms, so each block starts where the one before it
    // ends.
    for (int i = 0; i < fullBlocks; ++i) {
        blocks.push_back(rawBlock(kStart + 40u * static_cast<uint64_t>(i), 4000, static_cast<float>(i)));
    }
    // The short block takes the next free time. With 25 full blocks it starts at kStart + 1000,
    // and its negative seed gives it values and flags of its own.
    blocks.push_back(rawBlock(kStart + 40u * static_cast<uint64_t>(fullBlocks), lastCount, -1.5f));
    return blocks;
}

// Fills sensors 0 and 1 and auxiliary input 0 with the same number of values. Sensor 1 lies 1000
// above sensor 0, so swapped channels would show: with seed 2 the third value is 4 for sensor 0
// and 1004 for sensor 1.
RawDataTesmar tesmarBlock(uint64_t timestamp, uint32_t count, float seed)
{
    TesmarTuple tuple;
    for (uint64_t sensor : {0u, 1u}) {
        std::vector<float>& values = tuple.sensorValues[sensor];
        for (uint32_t i = 0; i < count; ++i) {
            values.push_back(seed + static_cast<float>(sensor * 1000 + i));
        }
    }
    std::vector<uint8_t>& input = tuple.auxInputValues[0];
    for (uint32_t i = 0; i < count; ++i) {
        // The sum is cut to one byte and wraps at 256. With seed 0, value 36 is 252 and value 37
        // is 259 - 256 = 3, so bytes above 127 are covered as well.
        input.push_back(static_cast<uint8_t>(i * 7u + seedBits(seed)));
    }
    // The whole block is one tuple, which is why the tests compare data().front().
    RawDataTesmar block(timestamp, tuple);
    block.sampleRate(20000);
    return block;
}

// Points lie 60000 ms apart and only the first one carries the flags. The start modulo 7 shifts
// the values so that batches differ: starts of kStart and one hour later give first values of 1
// and 6.
HistoryData historyBatch(uint64_t start, int points, uint32_t flags)
{
    HistoryData batch;
    for (int i = 0; i < points; ++i) {
        batch.data().emplace_back(start + static_cast<uint64_t>(i) * 60000u, i == 0 ? flags : 0u,
                                  0.5f * static_cast<float>(i) + static_cast<float>(start % 7));
    }
    return batch;
}

// The application name, company name and comment set here are repeated as literals in
// expectFileInfo(), so the two must be changed together.
FileInfo fileInfo(const std::string& name, Zarn::DataType type)
{
    FileInfo info(name, type);
    info.setApplicationName("kivUtilities tests");
    info.setCompanyName("Kiv");
    info.setComment("end to end");
    return info;
}

// The id and the stored type are passed separately because they can't be read off the given
// information: the file hands out the id, and the stored model number can differ from the
// library's own.
void expectDevice(const Zarn::Device& device, uint64_t id, Zarn::Device_Type type, const DeviceInfo& given)
{
    EXPECT_EQ(device.id(), id);
    EXPECT_EQ(device.type(), type);
    EXPECT_EQ(device.name(), given.name());
    EXPECT_EQ(device.serialnumber(), given.serialNumber());
    EXPECT_EQ(device.address(), given.address());
    EXPECT_EQ(device.macaddress(), given.macAddress());
    EXPECT_EQ(device.comment(), given.comment());
}

void expectFileInfo(const ZarnReader& reader, const FileInfo& given, Zarn::DataType type)
{
    const Zarn::FileInfo& info = reader.fileInfo();
    EXPECT_EQ(info.formatversion(), 100000u);
    EXPECT_EQ(info.type(), type);
    EXPECT_EQ(info.devicefamily(), Zarn::DEVICE_KIV);
    EXPECT_EQ(info.name(), given.name());
    EXPECT_EQ(info.applicationname(), "kivUtilities tests");
    EXPECT_EQ(info.companyname(), "Kiv");
    EXPECT_EQ(info.comment(), "end to end");
    // Compares with the same FileInfo object that was given to newFile(), so a caller must keep
    // that object. Building a second one could give another creation time.
    EXPECT_EQ(info.creationtime(), given.creationTime());
    EXPECT_EQ(info.timezone(), 0u);
    // The UserData member is expected in the archive even though nothing was put into it, so it is
    // checked as present but empty.
    EXPECT_TRUE(reader.member("UserData").empty());
}

// The sizes are asserted before the values, because the three-iterator std::equal would otherwise
// read past the end of a shorter block. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void expectRawBlocks(const std::vector<zarn_reader::RawBlock>& read, const std::vector<RawData>& written)
{
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(read[i].timestamp, written[i].timestamp());
        EXPECT_EQ(read[i].sampleRate, written[i].sampleRate());
        EXPECT_EQ(read[i].sample.flags(), written[i].flags());
        ASSERT_EQ(static_cast<size_t>(read[i].sample.values_size()), written[i].data().size());
        EXPECT_TRUE(std::equal(written[i].data().begin(), written[i].data().end(), read[i].sample.values().begin()));
    }
}

// The member names are compared as whole vectors, order included, so the expected ones are put in
// string order first. In that order Track_1_10 would come before Track_1_2.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class ZarnEndToEnd : public ::testing::Test {
protected:
    Scratch scratch;
    Core& core = Core::instance();
};

TEST_F(ZarnEndToEnd, RawFile_ReaderFindsExactMembersAndEveryBlock)
{
    const std::string path = scratch.path("raw.zarn");
    const FileInfo info = fileInfo("Zarn file", Zarn::DATA_RAW);
    const DeviceInfo given = zarn_test::kivDevice(KIVB);
    // 25 full blocks and one of 1234 samples, so 26 blocks pass through the track and the last
    // differs in length from the others.
    const std::vector<RawData> blocks = rawRecording(25, 1234);

    File file = core.newFile(path, info);
    ASSERT_TRUE(file.isValid());
    Device device = file.addDevice(given);
    DataSource source = device.addDataSource(1, "Sensor 1", Zarn::DATA_RAW, Zarn::DIMENSION_ACCELERATION);
    DataTrack<RawData> track = source.dataTrack<RawData>();
    ASSERT_TRUE(track.isValid());
    for (const RawData& block : blocks) {
        ASSERT_TRUE(track.write(block));
    }
    // The archive at the path comes from this release with Save, so the reader can only be opened
    // after it. The working directory beside the path must be gone by then.
    ASSERT_TRUE(core.releaseFile(file, Core::Save));
    EXPECT_FALSE(zarn_test::exists(path + ".tmpdir"));

    ZarnReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    // Track members are named by device id and source key, here 1 and 1. Comparing the complete
    // list also catches members that should not be there.
    EXPECT_EQ(reader.memberNames(), sorted({"FileInfo", "Devices", "DataSources", "UserData", "TrackIndex_1_1",
                                            "Track_1_1"}));
    expectFileInfo(reader, info, Zarn::DATA_RAW);
    ASSERT_EQ(reader.devices().devices_size(), 1);
    // 1 is the id that the first device of a new file receives.
    expectDevice(reader.devices().devices(0), 1, Zarn::Device::KIVB, given);
    ASSERT_EQ(reader.dataSources().datasources_size(), 1);
    const Zarn::DataSource& record = reader.dataSources().datasources(0);
    EXPECT_EQ(record.id().simpleid(), 1u);
    EXPECT_EQ(record.info().deviceid(), 1u);
    EXPECT_EQ(record.info().name(), "Sensor 1");
    EXPECT_EQ(record.info().datatype(), Zarn::DATA_RAW);
    EXPECT_EQ(record.info().dimension(), Zarn::DIMENSION_ACCELERATION);
    EXPECT_TRUE(record.specialization().nospecialization());

    std::vector<zarn_reader::RawBlock> read;
    ASSERT_TRUE(reader.rawTrack(record, read)) << reader.error();
    expectRawBlocks(read, blocks);
}

TEST_F(ZarnEndToEnd, TesmarFile_ReaderFindsEveryChannelOfEveryBlock)
{
    const std::string path = scratch.path("tesmar.zarn");
    const FileInfo info = fileInfo("Tesmar run", Zarn::DATA_RAW_TESMAR);
    const DeviceInfo given = zarn_test::kivDevice(KIVTESMAR);
    std::vector<RawDataTesmar> blocks;
    // 200 values at 20000 per second last 10 ms, hence the step of 10. The twelve blocks end at
    // kStart + 120, where the short block of 37 values is added.
    for (int i = 0; i < 12; ++i) {
        blocks.push_back(tesmarBlock(kStart + 10u * static_cast<uint64_t>(i), 200, static_cast<float>(i)));
    }
    blocks.push_back(tesmarBlock(kStart + 120u, 37, 99.0f));

    File file = core.newFile(path, info);
    Device device = file.addDevice(given);
    // Sensors 1 and 2 and input 1, given as the acquisition reader gives them.
    DataSource source =
        device.addDataSource(DataSourceId(std::vector<TesmarChannel>{1, 2, 5}), "Sensor 1, Sensor 2, Input 1",
                             Zarn::DIMENSION_ACCELERATION);
    DataTrack<RawDataTesmar> track = source.dataTrack<RawDataTesmar>();
    ASSERT_TRUE(track.isValid());
    for (const RawDataTesmar& block : blocks) {
        ASSERT_TRUE(track.write(block));
    }
    ASSERT_TRUE(core.releaseFile(file, Core::Save));

    ZarnReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    // The key 65537 comes from the three channels together: channel 1 contributes 0, channel 2
    // contributes 1 and channel 5 contributes 65536.
    EXPECT_EQ(reader.memberNames(), sorted({"FileInfo", "Devices", "DataSources", "UserData", "TrackIndex_1_65537",
                                            "Track_1_65537"}));
    expectFileInfo(reader, info, Zarn::DATA_RAW_TESMAR);
    ASSERT_EQ(reader.devices().devices_size(), 1);
    expectDevice(reader.devices().devices(0), 1, Zarn::Device::KIVTESMAR, given);
    ASSERT_EQ(reader.dataSources().datasources_size(), 1);
    const Zarn::DataSource& record = reader.dataSources().datasources(0);
    EXPECT_EQ(record.info().datatype(), Zarn::DATA_RAW_TESMAR);
    EXPECT_EQ(record.info().name(), "Sensor 1, Sensor 2, Input 1");
    EXPECT_EQ(record.info().dimension(), Zarn::DIMENSION_ACCELERATION);
    EXPECT_EQ(record.info().deviceid(), 1u);
    EXPECT_TRUE(record.specialization().nospecialization());
    ASSERT_EQ(record.id().tesmarid_size(), 3);
    // The channel numbers of the acquisition reader count from 1 across all inputs, while the
    // record stores a type and a number from 0. Channels 1 and 2 become dynamic inputs 0 and 1,
    // and channel 5 becomes analogue input 0. The order of the list is kept.
    const std::pair<Zarn::IOType, uint64_t> inputs[] = {
        {Zarn::IO_DYNAMIC_INPUT, 0}, {Zarn::IO_DYNAMIC_INPUT, 1}, {Zarn::IO_ANALOGUE_INPUT, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.id().tesmarid(i).iotype(), inputs[i].first);
        EXPECT_EQ(record.id().tesmarid(i).inputid(), inputs[i].second);
    }

    std::vector<zarn_reader::TesmarBlock> read;
    ASSERT_TRUE(reader.tesmarTrack(record, read)) << reader.error();
    ASSERT_EQ(read.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const TesmarTuple& tuple = blocks[i].data().front();
        EXPECT_EQ(read[i].timestamp, blocks[i].timestamp());
        EXPECT_EQ(read[i].sampleRate, 20000u);
        ASSERT_EQ(read[i].sample.sensorvalues_size(), 2);
        for (const auto& sensor : tuple.sensorValues) {
            const auto& values = read[i].sample.sensorvalues().at(sensor.first).values();
            // The form with both end iterators also compares the lengths, so a channel that lost
            // values at its end does not pass.
            EXPECT_TRUE(std::equal(sensor.second.begin(), sensor.second.end(), values.begin(), values.end()));
        }
        ASSERT_EQ(read[i].sample.auxinputvalues_size(), 1);
        const std::string& bytes = read[i].sample.auxinputvalues().at(0).values();
        const std::vector<uint8_t>& input = tuple.auxInputValues.at(0);
        // The bytes arrive in a std::string, whose char may be signed. Turning them back into
        // uint8_t makes values above 127 compare as they were written.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), input);
    }
}

struct HistoryRecording {
    std::map<uint64_t, std::vector<CounterValue>> counters;
    std::map<uint64_t, std::vector<HistoryData>> histories;  // by source key
};

TEST_F(ZarnEndToEnd, HistoryFile_ReaderFindsHistoriesAndCounters)
{
    const std::string path = scratch.path("history.zarn");
    const FileInfo info = fileInfo("History", Zarn::DATA_HISTORY);
    const DeviceInfo given = zarn_test::kivDevice(KIVD);

    File file = core.newFile(path, info);
    Device device = file.addDevice(given);
    // Counters through the simple form: values whose varints grow, and a negative one.
    const std::map<uint64_t, std::vector<int64_t>> counterValues = {
        {0, {1, 200, 70000, 1ll << 40, -1}}, {1, {0}}, {3, {5, 5, 5}}};
    // What was written is kept under the source key. The reader may list the sources in any order,
    // and each record looks up its own data by that key.
    std::map<uint64_t, std::vector<CounterValue>> counters;
    for (const auto& entry : counterValues) {
        DataSource source = device.addDataSource(entry.first, "Counter " + std::to_string(entry.first),
                                                 Zarn::DATA_COUNTER, Zarn::DIMENSION_NONE);
        DataTrack<CounterData> track = source.dataTrack<CounterData>();
        ASSERT_TRUE(track.isValid());
        uint64_t time = kStart;
        for (int64_t value : entry.second) {
            // The time is advanced inside the call, so the first reading of each counter lies at
            // kStart + 1000 and the second at kStart + 2000.
            const CounterValue reading(time += 1000, 0x10u, value);
            ASSERT_TRUE(track.write(CounterData(reading)));
            counters[entry.first].push_back(reading);
        }
    }
    // Object histories through the history form, one batch with a parameter change.
    std::map<uint64_t, std::vector<HistoryData>> histories;
    // Object 3 appears with two history types, and counter 3 exists on the same device. The three
    // need different keys, or the device would refuse one of them.
    const HistoryId ids[] = {{3, Zarn::HISTORY_OBJECT_VALUE}, {3, Zarn::HISTORY_AVERAGE}, {7, Zarn::HISTORY_SPEED}};
    for (const HistoryId& id : ids) {
        DataSource source = device.addDataSource(id, "Object " + std::to_string(id.objectId), Zarn::DIMENSION_VELOCITY);
        DataTrack<HistoryData> track = source.dataTrack<HistoryData>();
        ASSERT_TRUE(track.isValid());
        const uint64_t key = historyKey(id);
        // The batches start an hour apart and hold 3, 4, 3 and 4 points. The third one is flagged
        // as a parameter change, so the change falls inside the track and not at its start.
        for (int batch = 0; batch < 4; ++batch) {
            HistoryData data = historyBatch(kStart + static_cast<uint64_t>(batch) * 3600000u, 3 + batch % 2,
                                            batch == 2 ? HistoryData::kParameterChangedFlag : 0u);
            ASSERT_TRUE(track.write(data));
            histories[key].push_back(data);
        }
    }
    ASSERT_TRUE(core.releaseFile(file, Core::Save));

    ZarnReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    // The list is built from the maps of written data: four fixed members plus an index and a
    // track for each of the six sources, sixteen names in all.
    std::vector<std::string> expected = {"FileInfo", "Devices", "DataSources", "UserData"};
    for (const auto& entry : counters) {
        expected.push_back("TrackIndex_1_" + std::to_string(entry.first));
        expected.push_back("Track_1_" + std::to_string(entry.first));
    }
    for (const auto& entry : histories) {
        expected.push_back("TrackIndex_1_" + std::to_string(entry.first));
        expected.push_back("Track_1_" + std::to_string(entry.first));
    }
    EXPECT_EQ(reader.memberNames(), sorted(expected));
    expectFileInfo(reader, info, Zarn::DATA_HISTORY);
    ASSERT_EQ(reader.devices().devices_size(), 1);
    expectDevice(reader.devices().devices(0), 1, Zarn::Device::KIVD, given);
    // Three counters and three histories.
    ASSERT_EQ(reader.dataSources().datasources_size(), 6);

    for (const Zarn::DataSource& record : reader.dataSources().datasources()) {
        const uint64_t key = ZarnReader::sourceKey(record);
        SCOPED_TRACE("source key " + std::to_string(key));
        EXPECT_EQ(record.info().deviceid(), 1u);
        // The data type decides which road the record is read by, since counters and histories
        // have different sample formats in the file.
        if (record.info().datatype() == Zarn::DATA_COUNTER) {
            EXPECT_TRUE(record.specialization().nospecialization());
            std::vector<Zarn::CounterData> read;
            ASSERT_TRUE(reader.counterTrack(record, read)) << reader.error();
            // at() throws for a key that was never written, which gtest reports as a failure. An
            // unexpected source thus can't slip through as an empty track.
            const std::vector<CounterValue>& written = counters.at(key);
            ASSERT_EQ(read.size(), written.size());
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i].timestamp(), std::get<0>(written[i]));
                EXPECT_EQ(read[i].flags(), std::get<1>(written[i]));
                // The cast gives the stored value its sign back, so the -1 written to counter 0
                // compares equal.
                EXPECT_EQ(static_cast<int64_t>(read[i].value()), std::get<2>(written[i]));
            }
        } else {
            ASSERT_EQ(record.info().datatype(), Zarn::DATA_HISTORY);
            // The history type is stored twice, in the id and in the specialization, and the two
            // must agree.
            EXPECT_EQ(record.specialization().historicaldatatype(), record.id().historyid().type());
            EXPECT_EQ(record.info().dimension(), Zarn::DIMENSION_VELOCITY);
            std::vector<zarn_reader::HistoryBatch> read;
            ASSERT_TRUE(reader.historyTrack(record, read)) << reader.error();
            const std::vector<HistoryData>& written = histories.at(key);
            ASSERT_EQ(read.size(), written.size());
            for (size_t i = 0; i < read.size(); ++i) {
                ASSERT_EQ(static_cast<size_t>(read[i].sample.data_size()), written[i].data().size());
                for (size_t p = 0; p < written[i].data().size(); ++p) {
                    EXPECT_EQ(read[i].sample.data(static_cast<int>(p)).timestamp(), std::get<0>(written[i].data()[p]));
                    EXPECT_EQ(read[i].sample.data(static_cast<int>(p)).flags(), std::get<1>(written[i].data()[p]));
                    EXPECT_EQ(read[i].sample.data(static_cast<int>(p)).value(), std::get<2>(written[i].data()[p]));
                }
            }
            // The batch with the parameter change begins a run that carries the marker.
            EXPECT_TRUE(read[2].firstOfRun);
            // Only the third batch was written with the flag, so its index entry has to start a
            // new run and carry the marker there.
            EXPECT_TRUE(read[2].parameterChanged);
        }
    }
}

TEST_F(ZarnEndToEnd, ReadBackThroughLibrary_RawTrackMatchesWritten)
{
    const std::string path = scratch.path("roundtrip-raw.zarn");
    const FileInfo info = fileInfo("Zarn file", Zarn::DATA_RAW);
    const std::vector<RawData> blocks = rawRecording(9, 17);
    {
        // The inner scope ends the file and track handles, so the comparison below uses what was
        // read from the disk and not objects left over from writing.
        File file = core.newFile(path, info);
        // The device and source handles are temporaries that are gone after this statement. The
        // track must go on working without them for as long as the file is open.
        DataTrack<RawData> track = file.addDevice(zarn_test::kivDevice())
                                       .addDataSource(4, "Sensor 4", DATA_RAW, DIMENSION_ACCELERATION)
                                       .dataTrack<RawData>();
        for (const RawData& block : blocks) {
            ASSERT_TRUE(track.write(block));
        }
        ASSERT_TRUE(core.releaseFile(file, Core::Save));
    }

    std::vector<std::shared_ptr<DataSourcePrivate>> sources;
    const std::shared_ptr<FilePrivate> file = reopen(path, info, sources);
    ASSERT_TRUE(file);
    ASSERT_EQ(sources.size(), 1u);
    // Reopening brings back the sources but not their tracks; the track is loaded only when
    // readBack() asks for it.
    EXPECT_FALSE(sources[0]->track);
    const std::vector<RawData>* read = readBack<RawData>(sources[0]);
    // readBack() reports a failure as a null pointer, so this must be asserted before the pointer
    // is used.
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ((*read)[i].timestamp(), blocks[i].timestamp());
        EXPECT_EQ((*read)[i].sampleRate(), blocks[i].sampleRate());
        EXPECT_EQ((*read)[i].flags(), blocks[i].flags());
        EXPECT_EQ((*read)[i].data(), blocks[i].data());
    }
}

TEST_F(ZarnEndToEnd, ReadBackThroughLibrary_HistoryAndCounterTracksMatchWritten)
{
    const std::string path = scratch.path("roundtrip-history.zarn");
    const FileInfo info = fileInfo("History", Zarn::DATA_HISTORY);
    std::vector<HistoryData> batches;
    std::vector<CounterValue> readings;
    {
        File file = core.newFile(path, info);
        Device device = file.addDevice(zarn_test::kivDevice());
        DataTrack<HistoryData> history =
            device.addDataSource(HistoryId{12, HISTORY_REFERENCE}, "Object 12", DIMENSION_DISPLACEMENT)
                .dataTrack<HistoryData>();
        DataTrack<CounterData> counter =
            device.addDataSource(2, "Counter 2", DATA_COUNTER, DIMENSION_NONE).dataTrack<CounterData>();
        // The batches hold 1, 2, 3, 1, 2 and 3 points, and the fifth carries the baseline flag on
        // its first point. The two tracks are written in turn, so samples that land in the wrong
        // track would show.
        for (int i = 0; i < 6; ++i) {
            batches.push_back(historyBatch(kStart + static_cast<uint64_t>(i) * 1000u, 1 + i % 3,
                                           i == 4 ? HistoryData::kBaselineChangedFlag : 0u));
            ASSERT_TRUE(history.write(batches.back()));
            // Starts below zero and then grows: -3, 99997, 199997 and so on, so both signs go
            // through the file.
            readings.emplace_back(kStart + static_cast<uint64_t>(i), 0u, static_cast<int64_t>(i) * 100000 - 3);
            ASSERT_TRUE(counter.write(CounterData(readings.back())));
        }
        ASSERT_TRUE(core.releaseFile(file, Core::Save));
    }

    std::vector<std::shared_ptr<DataSourcePrivate>> sources;
    const std::shared_ptr<FilePrivate> file = reopen(path, info, sources);
    ASSERT_TRUE(file);
    ASSERT_EQ(sources.size(), 2u);
    // The sources come back in the order in which they were added, the history first and the
    // counter second.
    const std::vector<HistoryData>* history = readBack<HistoryData>(sources[0]);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->size(), batches.size());
    for (size_t i = 0; i < batches.size(); ++i) {
        EXPECT_EQ((*history)[i].data(), batches[i].data());
    }
    // The state is recovered from the stored point flags, so batch 4 must report it and its
    // unflagged neighbour must not.
    EXPECT_TRUE((*history)[4].baselineChanged());
    EXPECT_FALSE((*history)[3].baselineChanged());
    const std::vector<CounterData>* counter = readBack<CounterData>(sources[1]);
    ASSERT_NE(counter, nullptr);
    ASSERT_EQ(counter->size(), readings.size());
    for (size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ((*counter)[i].data().front(), readings[i]);
    }
}

TEST_F(ZarnEndToEnd, ReadBackThroughLibrary_TesmarTrackMatchesWritten)
{
    const std::string path = scratch.path("roundtrip-tesmar.zarn");
    const FileInfo info = fileInfo("Tesmar run", Zarn::DATA_RAW_TESMAR);
    std::vector<RawDataTesmar> blocks;
    {
        File file = core.newFile(path, info);
        DataTrack<RawDataTesmar> track = file.addDevice(zarn_test::kivDevice(KIVTESMAR))
                                             .addDataSource(makeTesmarIds({1, 2, 5}), "Sensors", DIMENSION_ACCELERATION)
                                             .dataTrack<RawDataTesmar>();
        for (int i = 0; i < 5; ++i) {
            // Four blocks of 50 values and a last one of 3. At 20000 per second 50 values last 2.5
            // ms while the blocks lie 5 ms apart, so the timestamps must come from the file and
            // can't be worked out from the sample count.
            blocks.push_back(tesmarBlock(kStart + 5u * static_cast<uint64_t>(i), i == 4 ? 3 : 50, 1.0f));
            ASSERT_TRUE(track.write(blocks.back()));
        }
        ASSERT_TRUE(core.releaseFile(file, Core::Save));
    }
    std::vector<std::shared_ptr<DataSourcePrivate>> sources;
    const std::shared_ptr<FilePrivate> file = reopen(path, info, sources);
    ASSERT_TRUE(file);
    ASSERT_EQ(sources.size(), 1u);
    const std::vector<RawDataTesmar>* read = readBack<RawDataTesmar>(sources[0]);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ((*read)[i].timestamp(), blocks[i].timestamp());
        // Comparing the maps checks the channel numbers, the lengths and the values in one step.
        EXPECT_EQ((*read)[i].data().front().sensorValues, blocks[i].data().front().sensorValues);
        EXPECT_EQ((*read)[i].data().front().auxInputValues, blocks[i].data().front().auxInputValues);
    }
}

// ---- crash safety -----------------------------------------------------------------------

// A child that records into `path`, tells the parent over the pipe ('r' recorded, 's'
// saving, 'd' saved) and either waits to be killed or saves.
[[noreturn]] void recordInChild(int pipe, const std::string& path, const std::string& foreign, bool save,
                                int blocks)
{
    Core& core = Core::instance();
    const FileInfo info = fileInfo("crash", Zarn::DATA_RAW);
    // The foreign directory's file must be refused, never emptied.
    const bool foreignRefused = !core.newFile(foreign, info).isValid();
    File file = core.newFile(path, info);
    DataTrack<RawData> track =
        file.addDevice(zarn_test::kivDevice()).addDataSource(1, "Sensor 1", DATA_RAW, DIMENSION_ACCELERATION).dataTrack<RawData>();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // The refusal of the foreign directory feeds into the same flag as the track and the writes.
    // The parent therefore learns from the one letter 'r' that all of them went as expected, and
    // gets 'x' otherwise.
    bool written = foreignRefused && track.isValid();
    for (int i = 0; written && i < blocks; ++i) {
        // A count of 0 yields a block with only its time, rate and flags; the noise is added
        // below. The generator has a fixed seed, so each child records the same samples.
        RawData block = rawBlock(kStart + 40u * static_cast<uint64_t>(i), 0, 0.0f);
        for (int v = 0; v < 4000; ++v) {
            block.data().push_back(noise(random));
        }
        written = track.write(block);
    }
    const char ready = written ? 'r' : 'x';
    (void)!::write(pipe, &ready, 1);
    if (!save) {
        // pause() returns after a handled signal, so it is repeated. This child is meant to end
        // only by the parent's SIGKILL, with its file still open and unsaved.
        for (;;) {
            ::pause();
        }
    }
    (void)!::write(pipe, "s", 1);
    // The result goes to the parent as 'd' or 'f'. The child then leaves through _exit(), because
    // a normal exit or return would run cleanup on the fixture state it copied from the parent.
    const bool saved = core.releaseFile(file, Core::Save);
    (void)!::write(pipe, saved ? "d" : "f", 1);
    ::_exit(saved ? 0 : 1);
}

// Reads what the child said until the pipe closes.
std::string drain(int pipe)
{
    std::string said;
    char c = 0;
    // The read ends with 0 only when every write end of the pipe is closed. The parent must close
    // its own copy before calling this, or it would wait for ever.
    while (::read(pipe, &c, 1) == 1) {
        said.push_back(c);
    }
    return said;
}

char waitFor(int pipe)
{
    char c = 0;
    // Blocks until the child has said something. A child that ended without a word closes the
    // pipe, which gives '\0' and so fails the comparison with the expected letter.
    return ::read(pipe, &c, 1) == 1 ? c : '\0';
}

// Sets up a working directory that belongs to some other run and holds the checks that both kill
// tests share.
class ZarnCrashSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        foreign = scratch.path("other.zarn");
        std::filesystem::create_directory(foreign + ".tmpdir");
        // The file has the name that a real track would have, so a run that took the directory
        // over would overwrite or remove it and the text would change.
        zarn_test::writeFile(foreign + ".tmpdir/Track_1_1", "another run's samples");
    }

    void expectForeignDirectoryKept()
    {
        EXPECT_EQ(zarn_test::readFile(foreign + ".tmpdir/Track_1_1"), "another run's samples");
    }

    // An archive at the path must be complete: every member, every block.
    void expectNoArchiveOrComplete(const std::string& path, int blocks)
    {
        // No archive at all is a good outcome after a kill. This check alone therefore does not
        // show that a save succeeded, and a test that expects an archive must ask for it
        // separately.
        if (!zarn_test::exists(path)) {
            return;
        }
        ZarnReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        EXPECT_EQ(reader.memberNames(), sorted({"FileInfo", "Devices", "DataSources", "UserData", "TrackIndex_1_1",
                                                "Track_1_1"}));
        ASSERT_EQ(reader.dataSources().datasources_size(), 1);
        std::vector<zarn_reader::RawBlock> read;
        ASSERT_TRUE(reader.rawTrack(reader.dataSources().datasources(0), read)) << reader.error();
        // The block count catches an archive that opens and lists all its members but holds only
        // part of the recording.
        EXPECT_EQ(read.size(), static_cast<size_t>(blocks));
    }

    Scratch scratch;
    std::string foreign;
};

TEST_F(ZarnCrashSafety, KilledBeforeSave_LeavesNoArchiveAndKeepsForeignDirectory)
{
    const std::string path = scratch.path("killed.zarn");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // Does not return, so the code below runs in the parent only. The child records 20 blocks
        // and then waits.
        recordInChild(fds[1], path, foreign, false, 20);
    }
    ::close(fds[1]);
    // Waiting for the letter makes sure that all blocks were written before the kill. It is an
    // EXPECT and not an ASSERT, so the child is still killed and reaped when it reports 'x'.
    EXPECT_EQ(waitFor(fds[0]), 'r');
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    // waitpid() has returned, so the child is gone and its files no longer change. The status must
    // show death by signal, not an exit of its own.
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(zarn_test::exists(path));
    expectForeignDirectoryKept();
    // The killed run's working directory holds its samples and is not taken over.
    ASSERT_TRUE(zarn_test::exists(path + ".tmpdir/Track_1_1"));
    // Taken before the second attempt, so the last check can show that the refused newFile() did
    // not alter the samples.
    const std::string left = zarn_test::readFile(path + ".tmpdir/Track_1_1");
    // The Core is shared by the whole process and keeps its last error, so an earlier one is
    // cleared before the code is checked.
    zarn_test::clearCoreError();
    EXPECT_FALSE(Core::instance().newFile(path, fileInfo("again", Zarn::DATA_RAW)).isValid());
    EXPECT_EQ(zarn_test::lastCode(Core::instance()), Error::FileOpen);
    EXPECT_EQ(zarn_test::readFile(path + ".tmpdir/Track_1_1"), left);
}

TEST_F(ZarnCrashSafety, KilledDuringSave_LeavesNoArchiveOrACompleteOne)
{
    constexpr int kBlocks = 400;  // 6.4 MB of noise, which deflate takes a while over
    // One undisturbed run to learn how long the save takes here.
    auto run = [&](const std::string& path, std::chrono::microseconds delay, bool kill, std::string& said) {
        int fds[2];
        // The -1 stays harmless for the calibration, because the text of what the child said is
        // still empty and the check for "rsd" stops the test.
        if (::pipe(fds) != 0) {
            return -1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // The child never leaves this call, so the rest of the lambda is the parent's.
            recordInChild(fds[1], path, foreign, true, kBlocks);
        }
        ::close(fds[1]);
        said.clear();
        // Takes the 'r' and the 's' before the clock is started. The delay is thus counted from
        // the start of the save and does not include the recording.
        said.push_back(waitFor(fds[0]));
        said.push_back(waitFor(fds[0]));
        const auto start = std::chrono::steady_clock::now();
        if (kill) {
            // The kill comes before waitpid(), so the process id still belongs to this child even
            // if it has already finished, and a late kill does no harm.
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        // Returns once the child is dead or has exited, which closes its end of the pipe. In the
        // calibration run the time measured below therefore spans the whole save.
        said += drain(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    };

    std::string said;
    const int saveMicros = run(scratch.path("calibration.zarn"), {}, false, said);
    // Recorded, saving, saved. Another answer would make the measured time useless for placing the
    // kills.
    ASSERT_EQ(said, "rsd");
    expectNoArchiveOrComplete(scratch.path("calibration.zarn"), kBlocks);
    // Needed beside the check above, which also accepts a missing archive.
    ASSERT_TRUE(zarn_test::exists(scratch.path("calibration.zarn")));

    // Kills spread over the whole save and a little beyond it.
    int killedInside = 0;
    for (int step = 0; step <= 12; ++step) {
        const std::string path = scratch.path("save-" + std::to_string(step) + ".zarn");
        // Runs from 0 to 120 percent of the measured time in steps of a tenth. For a save of
        // 500000 us the kills come after 0, 50000, 100000 and so on up to 600000 us.
        const auto delay = std::chrono::microseconds(saveMicros * step / 10);
        run(path, delay, true, said);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us, child said " + said);
        ASSERT_EQ(said.substr(0, 2), "rs");
        // Only 'r' and 's' were said, so the child was killed before it could report the end of
        // its save. A third letter means that the kill came too late.
        if (said.size() == 2) {
            ++killedInside;
        }
        expectNoArchiveOrComplete(path, kBlocks);
        expectForeignDirectoryKept();
    }
    // Without a single kill inside the save the loop would have tested only finished saves, so at
    // least one is required. More can't be demanded, as the timing varies from run to run.
    EXPECT_GE(killedInside, 1);
}

}  // namespace
