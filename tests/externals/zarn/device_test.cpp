// Devices: the DeviceInfo value, the device record and the device list, and the three
// forms of adding a data source with the file-type rules and their refusals.
#include <gtest/gtest.h>

#include "private/datasourceprivate.h"
#include "private/deviceprivate.h"
#include "private/fileprivate.h"
#include "recording_trace.h"
#include "support/zarn_test_files.h"
#include "zarn/core.h"
#include "zarn/devicecollection.h"

namespace {

using namespace ruk::zarn;
using zarn_test::Scratch;

// The one text that argument refusals share, whichever argument was at fault. The handle's last
// error carries it bare, while the trace wraps it as "Error( InvalidArguments : [...] ) ".
const std::string kBadArguments = "Invalid arguments. Failed to add data source.";

// Validity needs a known model number and a name, serial number and address that are not empty.
// The MAC address is optional, as the rows with an empty one show.
TEST(DeviceInfoTest, ValidWithAKnownModelNameSerialNumberAndAddress)
{
    struct Case {
        // Kept as a plain number so that values outside the DeviceType enumeration, such as 8 or
        // 0xFFFFFFFF, can be put in the table and cast at the call.
        uint32_t type;
        const char* name;
        const char* serial;
        const char* address;
        const char* mac;
        bool valid;
    };
    // The accepted models tried here are 0, 7, 100 and 101, and their neighbours 8 and 102 are
    // refused. 50 is refused too: it is the stored number of the Tesmar model and not an in-memory
    // one. Each row with an empty text changes just that field, so the refusal can only come from
    // it.
    const Case cases[] = {
        {0, "n", "s", "a", "", true},          {7, "n", "s", "a", "m", true},
        {100, "n", "s", "a", "", true},        {101, "n", "s", "a", "", true},
        {6, "", "s", "a", "m", false},         {6, "n", "", "a", "m", false},
        {6, "n", "s", "", "m", false},         {0xFFFFFFFFu, "n", "s", "a", "m", false},
        {8, "n", "s", "a", "m", false},        {50, "n", "s", "a", "m", false},
        {102, "n", "s", "a", "m", false},
    };
    for (const Case& c : cases) {
        const DeviceInfo info(static_cast<DeviceType>(c.type), c.name, c.serial, c.address, c.mac, "");
        EXPECT_EQ(info.isValid(), c.valid) << c.type << " '" << c.name << "' '" << c.serial << "' '" << c.address << "'";
    }
    EXPECT_FALSE(DeviceInfo().isValid());
    EXPECT_EQ(DeviceInfo().id(), kUnsetId);
    // A fully filled device still gives an empty string here, so toString() must not be used to
    // describe a device in messages.
    EXPECT_EQ(zarn_test::kivDevice().toString(), "");
}

// The copy is changed through its setters and the original must keep its texts, so the two may not
// share state. The assignment afterwards covers the other way of copying and must replace the old
// name.
TEST(DeviceInfoTest, CopyIsDeep)
{
    DeviceInfo info = zarn_test::kivDevice();
    DeviceInfo copy(info);
    copy.setName("other");
    copy.setComment("changed");
    EXPECT_EQ(info.name(), "Pump 3");
    EXPECT_EQ(info.comment(), "north hall");
    info = copy;
    EXPECT_EQ(info.name(), "other");
}

// The model has two numbers, 7 in memory and 50 in the record, so the conversion has to map it in
// both directions. A plain cast would write 7, which the reading side refuses as an unknown stored
// model.
TEST(DeviceRecordTest, TesmarModelIsStoredAsFiftyAndReadBackAsSeven)
{
    DevicePrivate device(zarn_test::kivDevice(KIVTESMAR), {});
    Zarn::Device record;
    ASSERT_TRUE(device.toMessage(record));
    EXPECT_EQ(record.type(), Zarn::Device::KIVTESMAR);
    EXPECT_EQ(static_cast<int>(record.type()), 50);
    EXPECT_EQ(record.name(), "Pump 3");
    EXPECT_EQ(record.macaddress(), "00:1A:2B:3C:4D:5E");
    // An empty weak_ptr stands for a device that has no listener; converting to and from a record
    // works without one.
    DevicePrivate read(std::weak_ptr<DeviceChangeListener>{});
    ASSERT_TRUE(read.fromMessage(record));
    EXPECT_EQ(read.info().type(), KIVTESMAR);
    EXPECT_EQ(read.info().comment(), "north hall");
}

TEST(DeviceRecordTest, UnknownStoredModelAndInvalidInformationAreRefused)
{
    ruk::zarn::testing::ScopedRecordingTrace trace;
    Zarn::Device record;
    record.set_id(4);
    // 7 is a valid model in memory but has no meaning in a stored record, so this also catches a
    // reader that casts the stored number instead of mapping it.
    record.set_type(static_cast<Zarn::Device_Type>(7));
    DevicePrivate read(std::weak_ptr<DeviceChangeListener>{});
    EXPECT_FALSE(read.fromMessage(record));
    // The id is already taken over when the model is refused. A caller that gets false therefore
    // holds a partly filled object and must not treat it as untouched.
    EXPECT_EQ(read.id(), 4u);
    EXPECT_EQ(trace.lines().back().text, "Invalid DeviceType. ");
    EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DevicePrivate::fromMessage");

    // Model 8 makes the information invalid although all the required texts are there, so the
    // writing side refuses it before a record can reach a file.
    DevicePrivate unsaved(DeviceInfo(static_cast<DeviceType>(8), "n", "s", "a", "", ""), {});
    Zarn::Device out;
    EXPECT_FALSE(unsaved.toMessage(out));
    EXPECT_EQ(trace.lines().back().text, "Invalid DeviceInfo. ");
    EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DevicePrivate::toMessage");
}

// An empty list serialises to zero bytes, so a list member without content is a legal file state
// and must load as success, not as a failure.
TEST(DeviceCollectionTest, EmptyListIsAnEmptyMessageBothWays)
{
    DeviceCollection devices({});
    Zarn::Devices message;
    ASSERT_TRUE(devices.toMessage(message));
    EXPECT_EQ(message.ByteSizeLong(), 0u);
    ASSERT_TRUE(devices.fromMessage(Zarn::Devices()));
    EXPECT_TRUE(devices.isEmpty());
}

TEST(DeviceCollectionTest, LoadStopsAtTheFirstInvalidRecordKeepingWhatCameBefore)
{
    ruk::zarn::testing::ScopedRecordingTrace trace;
    Zarn::Devices message;
    // The record with id 3 is complete and the one with id 1 lacks its serial number. The ids run
    // downwards, so the checks below also show that the list keeps the order of the message and
    // does not sort.
    for (uint64_t id : {3u, 1u}) {
        Zarn::Device& record = *message.add_devices();
        record.set_id(id);
        record.set_type(Zarn::Device::KIVC);
        record.set_name("n");
        record.set_serialnumber(id == 1 ? "" : "s");
        record.set_address("a");
    }
    DeviceCollection devices({});
    EXPECT_FALSE(devices.fromMessage(message));
    // The count is 2 and not 1: the record that failed is itself in the list, after the good one.
    // The false return is what tells the caller that the list can't be relied on.
    ASSERT_EQ(devices.count(), 2u);
    EXPECT_EQ(devices.items()[0]->id(), 3u);
    EXPECT_EQ(devices.items()[1]->id(), 1u);
    // Guards the size() - 2 below, which would wrap round on a shorter trace. The record reports
    // its own fault first and the list then adds its line, so the order of the last two lines
    // matters.
    ASSERT_GE(trace.lines().size(), 2u);
    EXPECT_EQ(trace.lines()[trace.lines().size() - 2].text, "Invalid DeviceInfo. ");
    EXPECT_EQ(trace.lines().back().text, "Failed to deserialize devices. ");
}

// Keeps every file made by newDevice() open until the test ends, because a device handle turns
// invalid once its file is released.
class DeviceTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the files are given back while the scratch
    // directory object still exists. The flags are 0, without Save: these tests look at handles
    // and errors, not at archives.
    void TearDown() override
    {
        for (File& file : open) {
            core.releaseFile(file, 0);
        }
    }

    // Each call makes a new file with one device. The number in the path is the count of open
    // files before the push, so the first call uses f0.zarn and the second f1.zarn, and paths do
    // not clash within a test.
    Device newDevice(DataType fileType, DeviceType type = KIVB)
    {
        open.push_back(core.newFile(scratch.path("f" + std::to_string(open.size()) + ".zarn"),
                                    FileInfo("Zarn file", fileType)));
        return open.back().addDevice(zarn_test::kivDevice(type));
    }

    Scratch scratch;
    Core& core = Core::instance();
    std::vector<File> open;
};

// A file takes only the sources that suit its type, and only through the matching form of the
// call. A history file takes counters through the simple form and histories through the history
// form; a Tesmar file takes only the Tesmar form.
TEST_F(DeviceTest, AddDataSource_FollowsTheFileTypeRules)
{
    // Each value picks one overload of addDataSource() in the switch below: by plain id, by Tesmar
    // inputs, or by history id.
    enum Form { Simple, Tesmar, History };
    struct Case {
        DataType fileType;
        Form form;
        DataType sourceType;
        bool accepted;
    };
    const Case cases[] = {
        {DATA_HISTORY, Simple, DATA_COUNTER, true},
        {DATA_HISTORY, History, DATA_HISTORY, true},
        {DATA_HISTORY, Simple, DATA_RAW, false},
        // A history source without a history id could never be written.
        {DATA_HISTORY, Simple, DATA_HISTORY, false},
        {DATA_HISTORY, Tesmar, DATA_RAW_TESMAR, false},
        {DATA_RAW, Simple, DATA_RAW, true},
        {DATA_RAW, Simple, DATA_COUNTER, false},
        {DATA_RAW, History, DATA_HISTORY, false},
        {DATA_RAW, Tesmar, DATA_RAW_TESMAR, false},
        {DATA_RAW_TESMAR, Tesmar, DATA_RAW_TESMAR, true},
        {DATA_RAW_TESMAR, Simple, DATA_RAW, false},
        {DATA_RAW_TESMAR, History, DATA_HISTORY, false},
        {DATA_COUNTER, Simple, DATA_COUNTER, true},
        {DATA_OBJECT, Simple, DATA_OBJECT, true},
        {DATA_OBJECT, Simple, DATA_RAW, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("file " + std::to_string(c.fileType) + " form " + std::to_string(c.form) + " source " +
                     std::to_string(c.sourceType));
        // A new file and device for each row, so id 5 can't collide with an earlier row and the
        // last error read below belongs to this call.
        Device device = newDevice(c.fileType);
        DataSource source;
        // Only the simple form passes the source type on. The other two imply it, so there the
        // table's sourceType serves as the expected type of an accepted source.
        switch (c.form) {
        case Simple: source = device.addDataSource(5, "Source", c.sourceType, DIMENSION_NONE); break;
        case Tesmar: source = device.addDataSource(makeTesmarIds({1}), "Source", DIMENSION_NONE); break;
        case History: source = device.addDataSource(HistoryId{5, HISTORY_AVERAGE}, "Source", DIMENSION_NONE); break;
        }
        EXPECT_EQ(source.isValid(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(source.dataType(), c.sourceType);
        } else {
            EXPECT_EQ(zarn_test::lastCode(device), Error::InvalidArguments);
            EXPECT_EQ(zarn_test::lastText(device), kBadArguments);
        }
    }
}

TEST_F(DeviceTest, AddDataSource_RefusesArgumentsThatCouldNotBeSaved)
{
    Device raw = newDevice(DATA_RAW);
    struct Case {
        const char* what;
        std::string name;
        PhysicalDimension dimension;
        bool accepted;
    };
    const Case cases[] = {
        {"dimension 7", "s", DIMENSION_DIGITAL, true},
        {"dimension 0", "s", DIMENSION_NONE, true},
        {"empty name", "", DIMENSION_NONE, false},
        {"dimension unset", "s", DIMENSION_UNSET, false},
        {"dimension 9", "s", static_cast<PhysicalDimension>(9), false},
        {"dimension -1", "s", static_cast<PhysicalDimension>(-1), false},
    };
    // The id goes up with each call, so the sources accepted as 10 and 11 do not make a later row
    // fail as a duplicate. A refusal then comes from the name or the dimension alone.
    uint64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh in each round, so the count of exactly one line covers this call and not the
        // earlier refusals.
        ruk::zarn::testing::ScopedRecordingTrace trace;
        EXPECT_EQ(raw.addDataSource(id++, c.name, DATA_RAW, c.dimension).isValid(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(zarn_test::lastText(raw), kBadArguments);
            ASSERT_EQ(trace.lines().size(), 1u);
            EXPECT_EQ(trace.lines()[0].text, "Error( InvalidArguments : [" + kBadArguments + "] ) ");
            EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::Device::addDataSource");
        }
    }
    // The history type has its own check: neither the unset value nor 4, which lies outside the
    // accepted values, gets through, although the object id, name and dimension are fine.
    Device history = newDevice(DATA_HISTORY);
    EXPECT_FALSE(history.addDataSource(HistoryId{1, HISTORY_UNSET}, "h", DIMENSION_NONE).isValid());
    EXPECT_FALSE(history.addDataSource(HistoryId{1, static_cast<HistoryDataType>(4)}, "h", DIMENSION_NONE).isValid());
    Device tesmar = newDevice(DATA_RAW_TESMAR, KIVTESMAR);
    // The inner braces form a single input with type 7 and number 0, so a bad input type is enough
    // to refuse the whole list.
    EXPECT_FALSE(tesmar.addDataSource(TesmarIds{{static_cast<IOType>(7), 0}}, "t", DIMENSION_NONE).isValid());
    EXPECT_EQ(zarn_test::lastText(tesmar), kBadArguments);
}

TEST_F(DeviceTest, AddDataSource_DuplicateKeyOnOneDeviceIsErrorThree)
{
    // Built by hand because newDevice() gives each device its own file, and this test needs two
    // devices in one file. The handle is also put into open so that TearDown() releases it.
    File file = core.newFile(scratch.path("dup.zarn"), FileInfo("Zarn file", DATA_HISTORY));
    open.push_back(file);
    Device first = file.addDevice(zarn_test::kivDevice());
    Device second = file.addDevice(zarn_test::kivDevice(KIVC));
    ASSERT_TRUE(first.addDataSource(5, "Counter 5", DATA_COUNTER, DIMENSION_NONE).isValid());
    {
        ruk::zarn::testing::ScopedRecordingTrace trace;
        EXPECT_FALSE(first.addDataSource(5, "Counter 5 again", DATA_COUNTER, DIMENSION_NONE).isValid());
        EXPECT_EQ(zarn_test::lastCode(first), Error::OperationFailed);
        // A duplicate is a failed operation and not a bad argument, so the code differs from the
        // refusals above and the text names the id. Its trace line carries the bare text, without
        // the "Error( ... )" wrapping.
        EXPECT_EQ(zarn_test::lastText(first), "Failed to create data source with id:5.");
        ASSERT_EQ(trace.lines().size(), 1u);
        EXPECT_EQ(trace.lines()[0].level, kTraceError);
        EXPECT_EQ(trace.lines()[0].text, "Failed to create data source with id:5. ");
    }
    // Keys need to be unique only within one device, so the second device may have its own source
    // 5.
    EXPECT_TRUE(second.addDataSource(5, "Counter 5", DATA_COUNTER, DIMENSION_NONE).isValid());
    // Object 5 sits beside counter 5 on the same device because a history key is built from the
    // object id and the history type together. Repeating both gives the same key and is refused;
    // the 2 in the text is the number of HISTORY_SPEED.
    ASSERT_TRUE(first.addDataSource(HistoryId{5, HISTORY_SPEED}, "Object 5", DIMENSION_NONE).isValid());
    EXPECT_FALSE(first.addDataSource(HistoryId{5, HISTORY_SPEED}, "Object 5", DIMENSION_NONE).isValid());
    EXPECT_EQ(zarn_test::lastCode(first), Error::OperationFailed);
    EXPECT_EQ(zarn_test::lastText(first), "Failed to create history data source with object id:5 and type:2.");
}

TEST_F(DeviceTest, AddDataSource_TesmarKeysTellSourcesApart)
{
    Device device = newDevice(DATA_RAW_TESMAR, KIVTESMAR);
    const DataSource inputs15 = device.addDataSource(makeTesmarIds({1, 5}), "1 and 5", DIMENSION_ACCELERATION);
    const DataSource input2 = device.addDataSource(makeTesmarIds({2}), "2", DIMENSION_ACCELERATION);
    ASSERT_TRUE(inputs15.isValid());
    ASSERT_TRUE(input2.isValid());
    // The figures fit a key to which channel 1 contributes 0, channel 2 contributes 1 and channel
    // 5 contributes 65536. Channels 1 and 5 thus give 0 + 65536 = 65536, and channel 2 alone gives
    // 1.
    EXPECT_EQ(inputs15.sourcePrivate()->key(), 65536u);
    EXPECT_EQ(input2.sourcePrivate()->key(), 1u);
    // Channels 1 and 2 give 0 + 1 = 1, the key that channel 2 alone already holds. The lists
    // differ, yet the device refuses the second one, because sources are told apart by key and not
    // by list.
    EXPECT_FALSE(device.addDataSource(makeTesmarIds({1, 2}), "1 and 2", DIMENSION_ACCELERATION).isValid());
    EXPECT_EQ(zarn_test::lastCode(device), Error::OperationFailed);
    EXPECT_EQ(zarn_test::lastText(device), "Failed to create Tesmar data source with key:1.");
    // The identity as the acquisition reader builds it.
    EXPECT_TRUE(device.addDataSource(DataSourceId(std::vector<TesmarChannel>{3}), "3", Zarn::DIMENSION_ACCELERATION)
                    .isValid());
}

TEST_F(DeviceTest, AddDataSource_OnAGoneFileFailsQuietlyOrAsTheFileWent)
{
    File file = core.newFile(scratch.path("gone.zarn"), FileInfo("Zarn file", DATA_RAW));
    Device device = file.addDevice(zarn_test::kivDevice());
    Device kept = file.addDevice(zarn_test::kivDevice(KIVC));
    // Someone holds the second device a moment longer than its file lives.
    std::shared_ptr<DevicePrivate> held = file.filePrivate()->devices().items()[1];
    // The release ends the file and the first device, while the shared pointer taken above keeps
    // the second device's record alive. That gives the two states compared below.
    ASSERT_TRUE(core.releaseFile(file, 0));

    ruk::zarn::testing::ScopedRecordingTrace trace;
    EXPECT_FALSE(device.isValid());
    // The empty name would normally be refused with a trace line. With the device itself gone the
    // call returns before any argument check, so the trace stays empty.
    EXPECT_FALSE(device.addDataSource(1, "", DATA_RAW, DIMENSION_NONE).isValid());
    EXPECT_TRUE(trace.lines().empty());

    ASSERT_TRUE(kept.isValid());
    EXPECT_FALSE(kept.addDataSource(1, "Sensor 1", DATA_RAW, DIMENSION_NONE).isValid());
    // This device still exists, so the call gets as far as the argument check, which needs the
    // file for its type rules. The warning about the lost file comes first and the usual argument
    // error follows.
    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_EQ(trace.lines()[0].level, kTraceWarning);
    EXPECT_EQ(trace.lines()[0].text, "File has already been destroyed. ");
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::DevicePrivate::dataSourcesArgsValid");
    EXPECT_EQ(zarn_test::lastCode(kept), Error::InvalidArguments);
    // The refused source must not be left behind in the device that outlived its file.
    EXPECT_TRUE(held->dataSources().isEmpty());
}

}  // namespace
