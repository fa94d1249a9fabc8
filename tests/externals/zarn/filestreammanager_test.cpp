/*
 * Checks how streams are named, created and handed out for a working directory, and how an object
 * is saved to and loaded from one. The metadata sections are opened together by loadHeaderSection,
 * while a data source gets an index and a track stream on the first request that allows creation.
 * A track request that cannot be met returns one shared empty stream, whose calls fail. Saving
 * converts the object to a message before writing; loading parses the bytes before converting them
 * back.
 */
#include "zarn/filestreammanager.h"

#include <gtest/gtest.h>

#include "CounterData.pb.h"
#include "support/storage_test_support.h"
#include "zarn/pathutil.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {
namespace {

TEST(FileStreamManagerNames, SectionPathsAndTrackNames)
{
    // Backslashes are turned into slashes on construction, so section paths use one separator.
    FileStreamManager manager("C:\\data\\run1.zarn.tmpdir");
    EXPECT_EQ(manager.workingDirectory(), "C:/data/run1.zarn.tmpdir");
    const DataSourceId simple(2, 7);
    struct Case {
        SectionType type;
        const char* path;
    };
    const Case cases[] = {
        {SectionType::FileInfo, "C:/data/run1.zarn.tmpdir/FileInfo"},
        {SectionType::Devices, "C:/data/run1.zarn.tmpdir/Devices"},
        {SectionType::DataSources, "C:/data/run1.zarn.tmpdir/DataSources"},
        {SectionType::UserData, "C:/data/run1.zarn.tmpdir/UserData"},
        {SectionType::TrackIndex, "C:/data/run1.zarn.tmpdir/TrackIndex_2_7"},
        {SectionType::Track, "C:/data/run1.zarn.tmpdir/Track_2_7"},
        {static_cast<SectionType>(4), ""},
        {static_cast<SectionType>(-1), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.sectionPath(c.type, simple), c.path) << static_cast<int>(c.type);
    }
    EXPECT_EQ(FileStreamManager::trackName(SectionType::TrackIndex, 0, 18446744073709551615ull),
              "TrackIndex_0_18446744073709551615");
    // Unlike sectionPath, which returns an empty path for unknown sections, trackName does not
    // refuse this value and falls back to the Track prefix.
    EXPECT_EQ(FileStreamManager::trackName(static_cast<SectionType>(0), 12, 34), "Track_12_34");
    // The slash is inserted even after a directory that ends in one.
    EXPECT_EQ(FileStreamManager("dir/").sectionPath(SectionType::FileInfo, simple), "dir//FileInfo");
    EXPECT_EQ(FileStreamManager("").sectionPath(SectionType::UserData, simple), "/UserData");
}

TEST(FileStreamManagerStreams, UnknownSourceWithoutCreateGivesTheSharedEmptyStream)
{
    ScratchDirectory scratch;
    FileStreamManager manager(scratch.path());
    ScopedRecordingTrace trace;
    FileStream& stream = manager.stream(SectionType::TrackIndex, DataSourceId(2, 7), false);
    // Addresses are compared because stream() returns a reference and so cannot report a missing
    // stream as null.
    EXPECT_EQ(&stream, &FileStreamManager::emptyStream());
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(stream.write("x", 1), -1);
    EXPECT_EQ(stream.size(), -1);
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_FALSE(fileExists(scratch.path("TrackIndex_2_7")));
}

TEST(FileStreamManagerStreams, CreatingOneStreamOfASourceCreatesBothFiles)
{
    ScratchDirectory scratch;
    FileStreamManager manager(scratch.path());
    const DataSourceId id(2, 7);
    FileStream& index = manager.stream(SectionType::TrackIndex, id, true);
    EXPECT_TRUE(fileExists(scratch.path("TrackIndex_2_7")));
    EXPECT_TRUE(fileExists(scratch.path("Track_2_7")));
    // The pair opens in different modes: each write replaces the whole index, while the track
    // keeps what it has.
    EXPECT_EQ(index.mode(), OpenModeReadWriteReplace);
    FileStream& track = manager.stream(SectionType::Track, id, false);
    EXPECT_EQ(track.mode(), OpenModeReadWrite);
    EXPECT_EQ(track.path(), scratch.path("Track_2_7"));
    // A repeated request returns the same object, even with create set, so references taken
    // earlier still refer to the stream in use.
    EXPECT_EQ(&manager.stream(SectionType::TrackIndex, id, true), &index);
    EXPECT_EQ(&manager.stream(static_cast<SectionType>(5), id, true), &track);
}

TEST(FileStreamManagerStreams, EachFormOfIdentityNamesItsOwnPair)
{
    ScratchDirectory scratch;
    FileStreamManager manager(scratch.path());
    DataSourceId history;
    history.deviceId = 1;
    history.historyId = HistoryId(5, HISTORY_UNSET);
    // Channels 1 and 5 give the key 65536, the same number as the simple id below. Both streams
    // therefore use the file Track_1_65536, each through its own handle.
    DataSourceId tesmar(std::vector<TesmarChannel>{1, 5});
    tesmar.deviceId = 1;
    DataSourceId simple(1, 65536);

    FileStream& h = manager.stream(SectionType::Track, history, true);
    FileStream& t = manager.stream(SectionType::Track, tesmar, true);
    FileStream& s = manager.stream(SectionType::Track, simple, true);
    EXPECT_TRUE(h.isOpen() && t.isOpen() && s.isOpen());
    EXPECT_NE(&h, &t);
    // Same key, other identity: the map keys by identity, the file by key.
    EXPECT_NE(&t, &s);
    EXPECT_EQ(t.path(), s.path());
}

TEST(FileStreamManagerStreams, IdentityWithoutDeviceOrFormIsRefusedWithAWarning)
{
    ScratchDirectory scratch;
    FileStreamManager manager(scratch.path());
    // One identity lacks the device and the other has a device but no id of any form. Asking for
    // creation does not help: each request gives one warning and no file is made.
    DataSourceId noDevice;
    noDevice.simpleId = 7;
    const DataSourceId noForm(2, kUnsetId);
    ScopedRecordingTrace trace;
    EXPECT_EQ(&manager.stream(SectionType::Track, noDevice, true), &FileStreamManager::emptyStream());
    EXPECT_EQ(&manager.stream(SectionType::Track, noForm, true), &FileStreamManager::emptyStream());
    EXPECT_EQ(countLines(trace.lines(), "Failed to find file stream with the given parameters.", kTraceWarning), 2);
    EXPECT_TRUE(PathUtil::listFiles(scratch.path(), true).empty());
}

TEST(FileStreamManagerHeaders, HeaderStreamsAreRegisteredOnceWithRewriteMode)
{
    ScratchDirectory scratch;
    FileStreamManager manager(scratch.path());
    // Until loadHeaderSection has run, a metadata stream has no handle and its calls fail.
    FileStream& before = manager.headerStream(SectionType::Devices);
    EXPECT_FALSE(before.isOpen());
    EXPECT_FALSE(before.seek(0));

    ScratchDirectory other;
    FileStreamManager fresh(other.path());
    ASSERT_TRUE(fresh.loadHeaderSection());
    for (const char* name : {"FileInfo", "Devices", "DataSources", "UserData"}) {
        EXPECT_TRUE(fileExists(other.path(name))) << name;
    }
    FileStream& info = fresh.headerStream(SectionType::FileInfo);
    EXPECT_EQ(info.mode(), OpenModeReadWriteReplace);
    // Loading a second time must keep the registered streams; replacing them would leave info
    // dangling.
    EXPECT_TRUE(fresh.loadHeaderSection());
    EXPECT_EQ(&fresh.headerStream(SectionType::FileInfo), &info);
    EXPECT_TRUE(info.isOpen());
    EXPECT_TRUE(fresh.flush());
}

TEST(FileStreamManagerHeaders, MissingWorkingDirectoryFailsTheMetadataFiles)
{
    ScratchDirectory scratch;
    FileStreamManager manager(scratch.path("missing"));
    ScopedRecordingTrace trace;
    // The manager does not create its working directory. The failure is traced once for the whole
    // set, not once per file.
    EXPECT_FALSE(manager.loadHeaderSection());
    EXPECT_EQ(countLines(trace.lines(), "Failed to create metadata files.", kTraceError), 1);
    EXPECT_FALSE(manager.headerStream(SectionType::FileInfo).isOpen());
}

// A counter reading as a serialisable object whose conversion can be made to fail.
class CounterRecord : public Serializable<Zarn::CounterData> {
public:
    bool failToMessage = false;
    // Shows whether load got as far as the conversion, which must not happen when the bytes cannot
    // be parsed.
    bool sawMessage = false;
    uint64_t timestamp = 0;
    uint64_t value = 0;

    bool toMessage(Zarn::CounterData& message) const override
    {
        if (failToMessage) {
            return false;
        }
        message.set_timestamp(timestamp);
        message.set_value(value);
        return true;
    }
    bool fromMessage(const Zarn::CounterData& message) override
    {
        sawMessage = true;
        timestamp = message.timestamp();
        value = message.value();
        return true;
    }
};

TEST(SerializableStream, SaveWritesTheMessageAndLoadReadsItBack)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("record"), OpenModeReadWriteReplace);
    CounterRecord record;
    record.timestamp = 1700000000000ull;
    record.value = 42;
    ASSERT_TRUE(record.save(stream));
    record.value = 43;
    ASSERT_TRUE(record.save(stream));

    CounterRecord loaded;
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(loaded.timestamp, 1700000000000ull);
    EXPECT_EQ(loaded.value, 43u);
    Zarn::CounterData expected;
    expected.set_timestamp(1700000000000ull);
    expected.set_value(43);
    // Loading alone could not prove the replacement: if the second message were appended, protobuf
    // would let the later value win and still give 43. Comparing the bytes shows that only one
    // message is in the file.
    EXPECT_EQ(readFile(scratch.path("record")), expected.SerializeAsString());
}

TEST(SerializableStream, FailedConversionWritesNothing)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("record"), "kept");
    FileStream stream(scratch.path("record"), OpenModeReadWrite);
    CounterRecord record;
    record.failToMessage = true;
    // The conversion comes before any write, so a failure leaves the existing bytes alone.
    EXPECT_FALSE(record.save(stream));
    EXPECT_FALSE(record.save(FileStreamManager::emptyStream()));
    stream.close();
    EXPECT_EQ(readFile(scratch.path("record")), "kept");
}

TEST(SerializableStream, EmptyStreamLoadsTheDefaultMessageAndGarbageFails)
{
    ScratchDirectory scratch;
    FileStream empty(scratch.path("empty"), OpenModeReadWriteReplace);
    CounterRecord fromEmpty;
    fromEmpty.value = 9;
    // Zero bytes are a valid protobuf message with every field at its default, so the load
    // succeeds and resets value from 9 to 0.
    EXPECT_TRUE(fromEmpty.load(empty));
    EXPECT_TRUE(fromEmpty.sawMessage);
    EXPECT_EQ(fromEmpty.value, 0u);

    // After the field tag, both bytes have the continuation bit set, so the number never ends and
    // parsing fails. fromMessage is then not called.
    writeFile(scratch.path("garbage"), std::string("\x08\xFF\xFF", 3));
    FileStream garbage(scratch.path("garbage"), OpenModeRead);
    CounterRecord fromGarbage;
    EXPECT_FALSE(fromGarbage.load(garbage));
    EXPECT_FALSE(fromGarbage.sawMessage);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
