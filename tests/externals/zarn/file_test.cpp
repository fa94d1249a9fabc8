// Files and their information: device ids and family refusals, the FileInfo value and its
// message, what a save writes and what makes it fail without losing the recording, and a
// track request on a file that has never been saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "private/datasourceprivate.h"
#include "private/fileinfoprivate.h"
#include "private/fileprivate.h"
#include "recording_trace.h"
#include "support/zarn_reader.h"
#include "support/zarn_test_files.h"
#include "zarn/core.h"
#include "zarn/datatrackprivate.h"
#include "zarn/rawdata.h"

namespace {

using namespace ruk::zarn;
using zarn_reader::ZarnReader;
using zarn_test::Scratch;

// Sample values count up from 0, so the default block holds 0, 1 and 2. Written to a track it
// takes 14 bytes, a size the mismatch test depends on.
RawData block(uint64_t timestamp, uint32_t count = 3)
{
    RawData data;
    data.timestamp(timestamp);
    data.sampleRate(1000);
    for (uint32_t i = 0; i < count; ++i) {
        data.data().push_back(static_cast<float>(i));
    }
    return data;
}

// Saves through the private object without releasing the file, so a test can save, go on changing
// the file and save again. The file's mutex is held around the call; it is recursive, so code
// under save() may lock it again on this thread.
bool saveDirectly(const File& file)
{
    const std::shared_ptr<FilePrivate> p = file.filePrivate();
    std::lock_guard<std::recursive_mutex> lock(p->mutex());
    return p->save();
}

// The Core is one instance shared by all tests, so SetUp clears its last error. Otherwise
// lastCode(core) could show an error left by an earlier test.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { zarn_test::clearCoreError(); }
    // Passes 0 instead of Core::Save, so no save is asked for here. Files that a test has already
    // released are passed in once more, and the result is not checked. This runs before the
    // fixture's members are destroyed, so scratch still exists.
    void TearDown() override
    {
        for (File& file : open) {
            core.releaseFile(file, 0);
        }
    }

    File newFile(const std::string& name, DataType type, DeviceFamily family = DEVICE_KIV)
    {
        FileInfo info("Zarn file", type);
        info.setDeviceFamily(family);
        open.push_back(core.newFile(scratch.path(name), info));
        return open.back();
    }

    Scratch scratch;
    Core& core = Core::instance();
    std::vector<File> open;
};

// The cast is unchecked and its result is used at once, so pass only a device that was accepted.
uint64_t deviceId(const Device& device)
{
    return static_cast<const DevicePrivate*>(device.objectPrivate())->id();
}

TEST_F(FileTest, AddDevice_IdsCountFromOneAndRefusalsUseNone)
{
    File file = newFile("ids.zarn", DATA_RAW);
    EXPECT_EQ(deviceId(file.addDevice(zarn_test::kivDevice(KIVA))), 1u);
    // An empty info and a PEX device in a KIV file are refused between two accepted devices. The
    // next accepted one gets id 2, not 4, so a refusal uses up no id and leaves no entry in
    // devices().
    EXPECT_FALSE(file.addDevice(DeviceInfo()).isValid());
    EXPECT_FALSE(file.addDevice(zarn_test::kivDevice(PEXA)).isValid());
    const Device second = file.addDevice(zarn_test::kivDevice(KIVH));
    EXPECT_EQ(deviceId(second), 2u);
    const std::vector<Device> devices = file.devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(deviceId(devices[0]), 1u);
    EXPECT_EQ(deviceId(devices[1]), 2u);
    // The caller's DeviceInfo keeps no id; the device's copy has it.
    EXPECT_EQ(zarn_test::kivDevice().id(), kUnsetId);
}

TEST_F(FileTest, AddDevice_RefusedForInvalidInfoOrAnotherFamily)
{
    const std::string invalid = "Failed to add new device. Invalid device info.";
    const std::string family = "Failed to add new device. The device and file have different device families.";
    struct Case {
        DeviceFamily fileFamily;
        DeviceInfo info;
        bool accepted;
        std::string text;
    };
    DeviceInfo noSerial = zarn_test::kivDevice();
    noSerial.setSerialNumber("");
    // The rows try the family mismatch in both directions. An unknown or unset device type and an
    // empty serial number are reported as invalid info, not as a mismatch.
    const Case cases[] = {
        {DEVICE_KIV, zarn_test::kivDevice(KIVA), true, ""},
        {DEVICE_KIV, zarn_test::kivDevice(KIVTESMAR), true, ""},
        {DEVICE_KIV, zarn_test::kivDevice(PEXA), false, family},
        {DEVICE_KIV, zarn_test::kivDevice(PEXB), false, family},
        // The stored model number of the Tesmar device is no library type.
        {DEVICE_KIV, zarn_test::kivDevice(static_cast<DeviceType>(50)), false, invalid},
        {DEVICE_KIV, zarn_test::kivDevice(static_cast<DeviceType>(8)), false, invalid},
        {DEVICE_KIV, zarn_test::kivDevice(DEVICE_TYPE_UNSET), false, invalid},
        {DEVICE_KIV, noSerial, false, invalid},
        {DEVICE_PEX, zarn_test::kivDevice(PEXB), true, ""},
        {DEVICE_PEX, zarn_test::kivDevice(KIVB), false, family},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        // These files stay open until TearDown, so the counter gives each one its own path:
        // family0.zarn, family1.zarn and so on. The SCOPED_TRACE above reads n before it is
        // raised, so its number matches the file name.
        File file = newFile("family" + std::to_string(n++) + ".zarn", DATA_RAW, c.fileFamily);
        // Starts after newFile, so the count below sees only what addDevice traces: one line for a
        // refusal.
        ruk::zarn::testing::ScopedRecordingTrace trace;
        EXPECT_EQ(file.addDevice(c.info).isValid(), c.accepted);
        EXPECT_EQ(zarn_test::lastCode(file), c.accepted ? 0 : Error::InvalidArguments);
        EXPECT_EQ(zarn_test::lastText(file), c.text);
        if (!c.accepted) {
            ASSERT_EQ(trace.lines().size(), 1u);
            EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::File::addDevice");
        }
    }
}

TEST_F(FileTest, FileInfo_ValidOnlyWhenStorable)
{
    struct Case {
        std::string name;
        DataType type;
        DeviceFamily family;
        bool valid;
    };
    // Each invalid row breaks one condition: an empty name, a type that is unset, other or out of
    // range, or a family that is unset or unknown. The second row is valid, so a Tesmar raw type
    // is not tied to the KIV family here.
    const Case cases[] = {
        {"run", DATA_OBJECT, DEVICE_KIV, true},     {"run", DATA_RAW_TESMAR, DEVICE_PEX, true},
        {"", DATA_RAW, DEVICE_KIV, false},          {"run", DATA_UNSET, DEVICE_KIV, false},
        {"run", DATA_OTHER, DEVICE_KIV, false},     {"run", static_cast<DataType>(8), DEVICE_KIV, false},
        {"run", static_cast<DataType>(-1), DEVICE_KIV, false}, {"run", DATA_RAW, DEVICE_UNSET, false},
        {"run", DATA_RAW, static_cast<DeviceFamily>(2), false},
    };
    for (const Case& c : cases) {
        FileInfo info(c.name, c.type);
        info.setDeviceFamily(c.family);
        EXPECT_EQ(info.isValid(), c.valid) << c.name << " " << c.type << " " << c.family;
    }
}

TEST_F(FileTest, FileInfo_CopyKeepsEveryFieldAndTheCreationTime)
{
    FileInfo info("History", Zarn::DATA_RAW);
    EXPECT_EQ(info.type(), DATA_RAW);
    EXPECT_EQ(info.deviceFamily(), DEVICE_KIV);
    EXPECT_EQ(info.timezone(), 0u);
    // The clock is read after the constructor ran, so the creation time cannot be later than now.
    // The other bound adds 60000 to the creation time instead of subtracting it from now, which
    // avoids an unsigned underflow.
    const uint64_t now = FileInfoPrivate::now();
    EXPECT_LE(info.creationTime(), now);
    EXPECT_GT(info.creationTime() + 60000u, now);
    info.setCreationTime(123456);
    info.setApplicationName("app");
    FileInfo copy(info);
    EXPECT_EQ(copy.type(), DATA_RAW);
    EXPECT_EQ(copy.deviceFamily(), DEVICE_KIV);
    EXPECT_EQ(copy.creationTime(), 123456u);
    EXPECT_EQ(copy.applicationName(), "app");
    // Changing the copy must leave the source at "app", so the two may not share their data.
    copy.setApplicationName("other");
    EXPECT_EQ(info.applicationName(), "app");
    EXPECT_EQ(copy.toString(), "Object, name: ruk::zarn::FileInfo");
}

TEST_F(FileTest, FileInfo_VersionPartsPackAsStored)
{
    struct Case {
        uint32_t part1, part2, part3;
        uint32_t packed;
    };
    // Part 1 counts single units, part 2 counts 256 and part 3 counts 65536: 1 + 2*256 + 3*65536 =
    // 197121. Parts are not cut to eight bits, so a part 1 of 256 packs to the same number as a
    // part 2 of 1.
    const Case cases[] = {{1, 2, 3, 197121}, {256, 0, 0, 256}, {0, 1, 0, 256}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        FileInfo info("run", DATA_RAW);
        info.setVersionPart(1, c.part1);
        info.setVersionPart(2, c.part2);
        info.setVersionPart(3, c.part3);
        Zarn::FileInfo message;
        ASSERT_TRUE(info.filePrivate().toMessage(message));
        EXPECT_EQ(message.applicationversion(), c.packed);
        EXPECT_EQ(message.formatversion(), 100000u);
    }
    Zarn::FileInfo stored;
    // Unpacking takes one byte per part from the low end: 0x04, 0x03, then 0x02. The top byte 0x01
    // appears in none of the three parts.
    stored.set_applicationversion(0x01020304u);
    FileInfoPrivate read;
    ASSERT_TRUE(read.fromMessage(stored));
    EXPECT_EQ(read.versionPart1, 4u);
    EXPECT_EQ(read.versionPart2, 3u);
    EXPECT_EQ(read.versionPart3, 2u);
}

TEST_F(FileTest, FileInfo_MessageRefusesUnknownFamilyOrTypeAfterTakingTheNames)
{
    ruk::zarn::testing::ScopedRecordingTrace trace;
    Zarn::FileInfo stored;
    stored.set_applicationname("app");
    stored.set_applicationversion(0x0302);
    stored.set_devicefamily(static_cast<Zarn::DeviceFamily>(10000));
    FileInfoPrivate read;
    // The family is checked after the names and the version are taken, so a false result leaves
    // the object partly filled: version 0x0302 has already set part 2 to 3. A caller must not
    // treat the object as unchanged after a failure.
    EXPECT_FALSE(read.fromMessage(stored));
    EXPECT_EQ(read.applicationName, "app");
    EXPECT_EQ(read.versionPart2, 3u);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].text, "Invalid DeviceFamily. ");

    // The family has to be valid now, or the call would stop there again and never reach the type
    // check.
    stored.set_devicefamily(Zarn::DEVICE_PEX);
    stored.set_type(Zarn::DATA_OTHER);
    EXPECT_FALSE(read.fromMessage(stored));
    EXPECT_EQ(trace.lines().back().text, "Invalid DataType. ");

    // Unlike the public FileInfo, this private object starts without a storable family. Writing
    // refuses it with the same text as reading, so the function name in the trace tells the two
    // directions apart.
    FileInfoPrivate bare;
    bare.name = "bare";
    Zarn::FileInfo message;
    EXPECT_FALSE(bare.toMessage(message));
    EXPECT_EQ(trace.lines().back().text, "Invalid DeviceFamily. ");
    EXPECT_EQ(trace.lines().back().function, "ruk::zarn::FileInfoPrivate::toMessage");
}

TEST_F(FileTest, Save_FileWithoutDevicesHoldsTheFourMetadataMembers)
{
    File file = newFile("empty.zarn", DATA_HISTORY);
    const std::string path = file.path();
    ASSERT_TRUE(core.releaseFile(file, Core::Save));
    ZarnReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_EQ(reader.memberNames(), (std::vector<std::string>{"DataSources", "Devices", "FileInfo", "UserData"}));
    // With no devices, sources or user data these members are still present, at zero length.
    EXPECT_TRUE(reader.member("Devices").empty());
    EXPECT_TRUE(reader.member("DataSources").empty());
    EXPECT_TRUE(reader.member("UserData").empty());
    EXPECT_EQ(reader.fileInfo().formatversion(), 100000u);
    EXPECT_EQ(reader.fileInfo().type(), Zarn::DATA_HISTORY);
    EXPECT_EQ(reader.fileInfo().timezone(), 0u);
}

TEST_F(FileTest, Save_SourcesWithoutTrackOrIndexKeepEmptyMembers)
{
    struct Case {
        DataType type;
        bool hasTrack;
    };
    for (const Case& c : {Case{DATA_SUBOBJECT, false}, Case{DATA_IO, true}, Case{DATA_SPECTRUM, true},
                          Case{DATA_OBJECT, true}}) {
        SCOPED_TRACE("data type " + std::to_string(c.type));
        File file = newFile("notrack" + std::to_string(c.type) + ".zarn", c.type);
        const std::string path = file.path();
        DataSource source = file.addDevice(zarn_test::kivDevice()).addDataSource(9, "Object", c.type, DIMENSION_NONE);
        ASSERT_TRUE(source.isValid());
        // A DATA_SUBOBJECT source has no track object; the other three have one that never gets
        // data. The save treats them alike and writes both members, named after device id 1 and
        // source id 9.
        EXPECT_EQ(static_cast<bool>(source.sourcePrivate()->track), c.hasTrack);
        ASSERT_TRUE(core.releaseFile(file, Core::Save));
        ZarnReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        EXPECT_TRUE(reader.hasMember("TrackIndex_1_9"));
        EXPECT_TRUE(reader.member("TrackIndex_1_9").empty());
        EXPECT_TRUE(reader.hasMember("Track_1_9"));
        EXPECT_TRUE(reader.member("Track_1_9").empty());
    }
}

TEST_F(FileTest, Save_TrackLongerThanItsIndexFailsAndKeepsTheRecording)
{
    ruk::zarn::testing::ScopedRecordingTrace trace;
    File file = newFile("mismatch.zarn", DATA_RAW);
    const std::string path = file.path();
    DataSource source = file.addDevice(zarn_test::kivDevice()).addDataSource(1, "Sensor 1", DATA_RAW, DIMENSION_ACCELERATION);
    ASSERT_TRUE(source.dataTrack<RawData>().write(block(10)));
    // Bytes that the index does not know, written behind the library's back.
    const auto trackPrivate = std::static_pointer_cast<DataTrackPrivate<RawData>>(source.dataTrackPrivate());
    ASSERT_TRUE(trackPrivate);
    // Writing to the stream directly bypasses the index, which accounts only for the 14 bytes of
    // the block. The track file then has 18 bytes, and the save has to notice the difference.
    ASSERT_EQ(trackPrivate->stream()->write(std::string("junk")), 4);

    // The failed save leaves no archive at the path, while the working directory beside it stays
    // with all 18 bytes of the track.
    EXPECT_FALSE(core.releaseFile(file, Core::Save));
    EXPECT_EQ(zarn_test::lastCode(core), Error::FileSaveFailed);
    EXPECT_FALSE(zarn_test::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path + ".tmpdir/Track_1_1"), 14u + 4u);
    EXPECT_TRUE(zarn_test::hasLine(trace.lines(), "The data track does not match its index."));
    EXPECT_TRUE(zarn_test::hasLine(trace.lines(), "Failed to create zarn file."));
    // A later file on the path leaves the kept recording alone.
    FileInfo info("again", DATA_RAW);
    EXPECT_FALSE(core.newFile(path, info).isValid());
    EXPECT_EQ(zarn_test::lastCode(core), Error::FileOpen);
    EXPECT_EQ(std::filesystem::file_size(path + ".tmpdir/Track_1_1"), 18u);
}

TEST_F(FileTest, Save_MissingWorkingFileFailsBeforeTheArchiveIsTouched)
{
    ruk::zarn::testing::ScopedRecordingTrace trace;
    File file = newFile("missing.zarn", DATA_RAW);
    const std::string path = file.path();
    // The track file of a new source cannot be made: its track is never set up.
    std::filesystem::create_directory(path + ".tmpdir/Track_1_5");
    DataSource source = file.addDevice(zarn_test::kivDevice()).addDataSource(5, "Sensor 5", DATA_RAW, DIMENSION_ACCELERATION);
    ASSERT_TRUE(source.isValid());
    EXPECT_TRUE(zarn_test::hasLine(trace.lines(), "Failed to setup data track.", kTraceError));
    EXPECT_FALSE(source.dataTrack<RawData>().isValid());
    EXPECT_FALSE(saveDirectly(file));
    EXPECT_TRUE(zarn_test::hasLine(trace.lines(), "Missing working file: Track_1_5"));
    EXPECT_FALSE(zarn_test::exists(path));
}

TEST_F(FileTest, Save_TwiceKeepsTheMemberNamesAndTheLatestMetadata)
{
    File file = newFile("twice.zarn", DATA_RAW);
    const std::string path = file.path();
    DataTrack<RawData> track =
        file.addDevice(zarn_test::kivDevice()).addDataSource(7, "Sensor 7", DATA_RAW, DIMENSION_ACCELERATION).dataTrack<RawData>();
    ASSERT_TRUE(track.write(block(1)));
    ASSERT_TRUE(saveDirectly(file));
    ZarnReader first;
    ASSERT_TRUE(first.open(path)) << first.error();
    // This device has no sources, so it changes the Devices member but adds no track members.
    // Member names and track bytes therefore stay the same in both archives.
    file.addDevice(zarn_test::kivDevice(KIVC));
    ASSERT_TRUE(saveDirectly(file));
    ZarnReader second;
    ASSERT_TRUE(second.open(path)) << second.error();
    EXPECT_EQ(first.memberNames(), second.memberNames());
    EXPECT_EQ(first.devices().devices_size(), 1);
    EXPECT_EQ(second.devices().devices_size(), 2);
    EXPECT_EQ(second.member("Track_1_7"), first.member("Track_1_7"));
    // A new source after a save adds its members at the next save.
    file.devices()[1].addDataSource(3, "Sensor 3", DATA_RAW, DIMENSION_ACCELERATION);
    ASSERT_TRUE(saveDirectly(file));
    ZarnReader third;
    ASSERT_TRUE(third.open(path)) << third.error();
    EXPECT_TRUE(third.hasMember("TrackIndex_2_3"));
    EXPECT_TRUE(third.hasMember("Track_2_3"));
}

TEST_F(FileTest, Save_RepairsTextsThatAreNotUtf8)
{
    File file = newFile("utf8.zarn", DATA_RAW);
    const std::string path = file.path();
    DeviceInfo info = zarn_test::kivDevice();
    // The literal is split because a hex escape takes every hex digit that follows it: unsplit, it
    // would swallow the b and the e. A lone 0xFC is not valid UTF-8.
    info.setName("Pumpe \xFC" "ber");
    file.addDevice(info).addDataSource(1, "Sensor \xC3", DATA_RAW, DIMENSION_ACCELERATION);
    ASSERT_TRUE(core.releaseFile(file, Core::Save));
    ZarnReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_EQ(reader.devices().devices(0).name(), "Pumpe \xEF\xBF\xBD" "ber");
    // 0xC3 opens a two-byte sequence whose second byte never comes. Like 0xFC above, the one bad
    // byte becomes EF BF BD, the encoding of U+FFFD, and the text around it stays.
    EXPECT_EQ(reader.dataSources().datasources(0).info().name(), "Sensor \xEF\xBF\xBD");
}

TEST_F(FileTest, TrackRequest_OnANeverSavedFileLoadsNothingAndRecordsNothingOnTheFile)
{
    File file = newFile("unsaved.zarn", DATA_RAW);
    Device device = file.addDevice(zarn_test::kivDevice());
    // A source as a record gives it: no track yet.
    std::shared_ptr<DataSourcePrivate> loaded = std::make_shared<DataSourcePrivate>(1, 4, "Sensor 4", DATA_RAW, DIMENSION_ACCELERATION);
    // Adding to the device's list directly goes around addDataSource, which would have set up a
    // track.
    static_cast<DevicePrivate*>(device.objectPrivate())->dataSources().add(loaded);
    loaded->setDataTrackListener(file.filePrivate()->dataTrackListener());
    // The request goes through the listener to the file, which has no archive to load from and
    // keeps error 0. The source is still without a track afterwards and records InvalidObject on
    // itself.
    EXPECT_FALSE(DataSource(loaded).dataTrackPrivate());
    EXPECT_EQ(zarn_test::lastCode(file), 0);
    EXPECT_EQ(loaded->lastError()->code(), Error::InvalidObject);
    EXPECT_EQ(loaded->lastError()->text(), "Failed to access data track.");
}

TEST_F(FileTest, TrackRequest_FailedExtractionIsErrorSixteenWithoutATrace)
{
    File file = newFile("extract.zarn", DATA_RAW);
    Device device = file.addDevice(zarn_test::kivDevice());
    // The archive now exists but has no members for source 9, which is added only afterwards. The
    // request therefore does try to extract, and fails.
    ASSERT_TRUE(saveDirectly(file));
    ruk::zarn::testing::ScopedRecordingTrace trace;
    std::shared_ptr<DataSourcePrivate> loaded = std::make_shared<DataSourcePrivate>(1, 9, "Sensor 9", DATA_RAW, DIMENSION_ACCELERATION);
    static_cast<DevicePrivate*>(device.objectPrivate())->dataSources().add(loaded);
    loaded->setDataTrackListener(file.filePrivate()->dataTrackListener());
    EXPECT_FALSE(DataSource(loaded).dataTrackPrivate());
    EXPECT_EQ(zarn_test::lastCode(file), Error::DecompressionFailed);
    EXPECT_EQ(zarn_test::lastText(file), "Failed to extract track data files");
    EXPECT_EQ(zarn_test::countLines(trace.lines(), "Failed to extract data track information for Device id: 1 Source id: 9 "), 1);
    EXPECT_FALSE(zarn_test::hasLine(trace.lines(), "Error( DecompressionFailed"));
}

TEST_F(FileTest, TrackRequest_ForAnUnknownDeviceOrSourceIsTracedInDetail)
{
    File file = newFile("unknown.zarn", DATA_HISTORY);
    const std::string path = file.path();
    Device device = file.addDevice(zarn_test::kivDevice());
    // Both sources are saved, so the archive has members for the ids 2 and 6. Later requests for
    // them can be extracted, and what fails is the lookup in the other open file.
    device.addDataSource(2, "Counter 2", DATA_COUNTER, DIMENSION_NONE);
    device.addDataSource(HistoryId{6, HISTORY_SPEED}, "Object 6", DIMENSION_NONE);
    ASSERT_TRUE(core.releaseFile(file, Core::Save));

    // Another open file on the saved archive that knows neither the device nor its sources.
    const std::shared_ptr<FilePrivate> other = FilePrivate::create(path, FileInfo("other", DATA_HISTORY));
    ASSERT_TRUE(other->isReady());
    ruk::zarn::testing::ScopedRecordingTrace trace;
    other->onTrackDataRequested(DataSourceId(1, 2));
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].level, kTraceDetail);
    EXPECT_EQ(trace.lines()[0].text, "No actual device with id 1 was found. ");
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::FilePrivate::onTrackDataRequested");

    other->devices().add(zarn_test::kivDevice());
    // Reading a record gives the device id 1, the id used by the requests. With the device known,
    // the next request gets one step further and stops at the source.
    other->devices().items()[0]->fromMessage([] {
        Zarn::Device record;
        record.set_id(1);
        record.set_type(Zarn::Device::KIVB);
        record.set_name("n");
        record.set_serialnumber("s");
        record.set_address("a");
        return record;
    }());
    other->onTrackDataRequested(DataSourceId(1, 2));
    EXPECT_EQ(trace.lines().back().text, "No actual data source with id 2 was found. ");
    DataSourceId history;
    history.deviceId = 1;
    history.historyId = HistoryId{6, HISTORY_SPEED};
    other->onTrackDataRequested(history);
    EXPECT_EQ(trace.lines().back().text, "No actual data source with id 6 was found. ");
    DataSourceId tesmar;
    tesmar.deviceId = 1;
    tesmar.tesmarIds = makeTesmarIds({1});
    // Key 0 has no members in this archive: the extraction fails first.
    other->onTrackDataRequested(tesmar);
    EXPECT_TRUE(zarn_test::hasLine(trace.lines(), "Failed to extract data track information for Device id: 1 Source id: 0"));
}

}  // namespace
