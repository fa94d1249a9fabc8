/*
 * Exercises ZipFile against real archives in a scratch directory. Files go from a work directory
 * into the archive and are extracted to a separate destination, with a close and reopen in between
 * because added or removed members are committed on close. Archives that ZipFile would not produce
 * itself are built directly with libzip. The later tests check that extraction writes nothing
 * outside the destination, whether through member names or through links already lying there, and
 * that damaged members are rejected.
 */
#include "zarn/zipfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "support/storage_test_support.h"
#include "zarn/pathutil.h"

namespace ruk {
namespace zarn {
namespace {

// Writes an archive with the given members straight through libzip, so that names
// ZipFile itself would never add can be tried.
void writeRawArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
                     bool stored = false)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& member : members) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close. The members must therefore stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, member.second.data(), member.second.size(), 0);
        ASSERT_NE(source, nullptr);
        // ZIP_FL_ENC_RAW takes the name bytes as they are. On success the archive owns the source,
        // so it is not freed here.
        const zip_int64_t index = zip_file_add(archive, member.first.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << member.first;
        if (stored) {
            ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

class ZipFileTest : public ::testing::Test {
protected:
    // Only the two directories are made. archive() is just a path until a test writes it, so
    // opening a ZipFile there starts a new archive. GoogleTest builds a fresh fixture, and with it
    // a fresh scratch directory, for each test.
    void SetUp() override
    {
        ASSERT_EQ(PathUtil::createDirectories(work()), 0);
        ASSERT_EQ(PathUtil::createDirectories(destination()), 0);
    }

    std::string archive() const { return scratch.path("data.zarn"); }
    std::string work() const { return scratch.path("work"); }
    std::string destination() const { return scratch.path("out"); }

    ScratchDirectory scratch;
};

TEST_F(ZipFileTest, AddedFilesAreListedAndExtractedAfterCommit)
{
    writeFile(work() + "/FileInfo", "info");
    // The length is given because the content starts with a NUL byte, at which a plain literal
    // would end.
    writeFile(work() + "/Track_1_2", std::string("\0\1\2", 3));
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    EXPECT_TRUE(zip.isOpen());
    EXPECT_TRUE(zip.addFile(work(), "FileInfo"));
    // The directory is passed once without and once with a trailing slash; both forms must find
    // the file.
    EXPECT_TRUE(zip.addFile(work() + "/", "Track_1_2"));
    ASSERT_TRUE(zip.close());
    ASSERT_TRUE(zip.open());

    EXPECT_EQ(zip.entries(), (std::vector<std::string>{"FileInfo", "Track_1_2"}));
    EXPECT_TRUE(zip.extract("FileInfo", destination()));
    EXPECT_TRUE(zip.extract("Track_1_2", destination()));
    EXPECT_EQ(readFile(destination() + "/FileInfo"), "info");
    EXPECT_EQ(readFile(destination() + "/Track_1_2"), std::string("\0\1\2", 3));
}

TEST_F(ZipFileTest, AddingUnderAnExistingNameReplacesTheMember)
{
    writeFile(work() + "/Devices", "first");
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    ASSERT_TRUE(zip.addFile(work(), "Devices"));
    // The first version has to be committed before it is replaced, so that the second add meets a
    // stored member and not one still pending.
    ASSERT_TRUE(zip.close() && zip.open());
    writeFile(work() + "/Devices", "second, longer");
    ASSERT_TRUE(zip.addFile(work(), "Devices"));
    ASSERT_TRUE(zip.close() && zip.open());

    EXPECT_EQ(zip.entries(), std::vector<std::string>{"Devices"});
    // The old file is longer than the member, 26 bytes against 14, so extraction must also cut off
    // the rest and not just write over the beginning.
    writeFile(destination() + "/Devices", "stale content to overwrite");
    ASSERT_TRUE(zip.extract("Devices", destination()));
    EXPECT_EQ(readFile(destination() + "/Devices"), "second, longer");
}

TEST_F(ZipFileTest, RemovingAnAbsentMemberSucceedsAndChangesNothing)
{
    writeRawArchive(archive(), {{"Keep", "k"}, {"Drop", "d"}});
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    // Removing a name that is not there counts as success, since the wanted state already holds.
    EXPECT_TRUE(zip.remove("NotThere"));
    EXPECT_TRUE(zip.remove("Drop"));
    ASSERT_TRUE(zip.close() && zip.open());
    EXPECT_EQ(zip.entries(), std::vector<std::string>{"Keep"});
}

TEST_F(ZipFileTest, PreconditionFailuresReturnFalseWithoutTrace)
{
    writeFile(work() + "/file", "x");
    ASSERT_EQ(PathUtil::createDirectories(work() + "/dir"), 0);
    ScopedRecordingTrace trace;
    // This object is never opened: each operation must report failure by its return value, and
    // entries() must be empty.
    ZipFile closed(archive());
    EXPECT_FALSE(closed.addFile(work(), "file"));
    EXPECT_FALSE(closed.remove("file"));
    EXPECT_FALSE(closed.extract("file", destination()));
    EXPECT_TRUE(closed.entries().empty());

    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    EXPECT_FALSE(zip.addFile(work(), ""));
    EXPECT_FALSE(zip.addFile(work(), "file/"));
    EXPECT_FALSE(zip.addFile(work(), "missing"));
    EXPECT_FALSE(zip.addFile(work(), "dir"));
    EXPECT_FALSE(zip.addFile(scratch.path("nowhere"), "file"));
    // The path does lead to an existing file, work/file, so it is the name with its .. part that
    // is refused and not a missing source.
    EXPECT_FALSE(zip.addFile(work(), "../work/file"));
    EXPECT_FALSE(zip.extract("file", destination()));
    EXPECT_FALSE(zip.extract("", destination()));
    // Wrong calls are reported by the return value alone; an error line is expected where libzip
    // itself fails, as in the test of a file that is no archive.
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(ZipFileTest, ArchiveWithoutMembersIsNotWritten)
{
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    // Closing succeeds although no file results: libzip does not write an archive without members.
    EXPECT_TRUE(zip.close());
    EXPECT_FALSE(fileExists(archive()));
}

TEST_F(ZipFileTest, NonZipFileFailsWithLibzipTextTraced)
{
    writeFile(archive(), "this is plainly not a zip archive, but long enough to be looked at");
    ScopedRecordingTrace trace;
    ZipFile zip(archive());
    EXPECT_FALSE(zip.open());
    EXPECT_FALSE(zip.isOpen());
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].level, kTraceError);
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::ZipFile::handleZipError");
    // The text is compared as a whole, including the space at its end.
    EXPECT_EQ(trace.lines()[0].text, "Not a zip archive ");
    EXPECT_TRUE(zip.entries().empty());
}

TEST_F(ZipFileTest, MemberWithDirectoryPartLandsInItsSubdirectory)
{
    writeRawArchive(archive(), {{"sub/dir/name", "nested"}});
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    // Only the destination itself exists beforehand, so extract has to create sub and sub/dir.
    ASSERT_TRUE(zip.extract("sub/dir/name", destination()));
    EXPECT_EQ(readFile(destination() + "/sub/dir/name"), "nested");
}

TEST_F(ZipFileTest, HostileMemberNamesAreRefusedAndNothingLeavesTheDestination)
{
    const std::vector<std::string> hostile = {
        "../escape", "../../escape", "sub/../../escape", "..", "/tmp/zarn-absolute-escape",
        "\\escape", "sub\\..\\..\\escape", "C:escape", "c:/escape",
    };
    std::vector<std::pair<std::string, std::string>> members;
    for (const std::string& name : hostile) {
        members.emplace_back(name, "hostile");
    }
    writeRawArchive(archive(), members);
    // The listing is taken after the archive is written, so it must be identical after the
    // extractions. This also catches a stray directory or a file beside the destination.
    const std::vector<std::string> before = PathUtil::listFiles(scratch.path(), true);

    ScopedRecordingTrace trace;
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    for (const std::string& name : hostile) {
        // The name check and extract are tested separately, because extract has to refuse such a
        // name even when the caller did not check it.
        EXPECT_FALSE(ZipFile::isSafeMemberName(name)) << name;
        EXPECT_FALSE(zip.extract(name, destination())) << name;
    }
    EXPECT_EQ(PathUtil::listFiles(scratch.path(), true), before);
    EXPECT_TRUE(PathUtil::listFiles(destination(), true).empty());
    // This name points outside the scratch directory, where the listing would not see it.
    EXPECT_FALSE(fileExists("/tmp/zarn-absolute-escape"));
    EXPECT_TRUE(hasLine(trace.lines(), "Refusing archive member with an unsafe name:", kTraceWarning));
}

TEST_F(ZipFileTest, ExtractDoesNotFollowLinksPlantedInTheDestination)
{
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("outside")), 0);
    writeFile(scratch.path("outside/target"), "untouched");
    // One link stands in for a directory on the way and the other for the file itself, so both the
    // path and its last part are covered.
    ASSERT_EQ(::symlink(scratch.path("outside").c_str(), (destination() + "/sub").c_str()), 0);
    ASSERT_EQ(::symlink(scratch.path("outside/target").c_str(), (destination() + "/file").c_str()), 0);
    writeRawArchive(archive(), {{"sub/target", "through a link"}, {"file", "through a link"}});

    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    EXPECT_FALSE(zip.extract("sub/target", destination()));
    EXPECT_FALSE(zip.extract("file", destination()));
    EXPECT_EQ(readFile(scratch.path("outside/target")), "untouched");
    EXPECT_EQ(PathUtil::listFiles(scratch.path("outside"), true), std::vector<std::string>{"target"});
}

// A hard link is a regular file to every check on its path: emptying it at open would
// empty the file outside as well, and the member would be written into it.
TEST_F(ZipFileTest, ExtractWritesNeitherThroughAHardLinkNorIntoAFifo)
{
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("outside")), 0);
    writeFile(scratch.path("outside/target"), "untouched");
    ASSERT_EQ(::link(scratch.path("outside/target").c_str(), (destination() + "/linked").c_str()), 0);
    // Opening a FIFO for writing normally blocks until a reader appears, and there is none here.
    // The refusal must therefore come without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo((destination() + "/fifo").c_str(), 0600), 0);
    writeFile(destination() + "/plain", "an older working file, longer than the member");
    writeRawArchive(archive(), {{"linked", "through a link"}, {"fifo", "into a fifo"}, {"plain", "member"}});

    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    EXPECT_FALSE(zip.extract("linked", destination()));
    EXPECT_FALSE(zip.extract("fifo", destination()));
    EXPECT_EQ(readFile(scratch.path("outside/target")), "untouched");
    // A working file of its own is still written over.
    EXPECT_TRUE(zip.extract("plain", destination()));
    EXPECT_EQ(readFile(destination() + "/plain"), "member");
}

TEST_F(ZipFileTest, ExtractMakesNoDirectoryThroughALinkPlantedInTheDestination)
{
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("outside")), 0);
    ASSERT_EQ(::symlink(scratch.path("outside").c_str(), (destination() + "/sub").c_str()), 0);
    // Two directories are missing below the link. Creating them before looking at the link would
    // leave new in the outside directory even if the file were refused afterwards.
    writeRawArchive(archive(), {{"sub/new/deeper/target", "through a link"}});

    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    EXPECT_FALSE(zip.extract("sub/new/deeper/target", destination()));
    EXPECT_FALSE(fileExists(scratch.path("outside/new")));
}

TEST_F(ZipFileTest, StoredMemberWithDamagedBytesIsNotExtracted)
{
    // Stored, not deflated: only the checksum can tell the damage.
    std::string content;
    for (int i = 0; i < 3000; ++i) {
        content.push_back(static_cast<char>('A' + i % 26));
    }
    writeRawArchive(archive(), {{"Track_1_2", content}, {"Sound", content}}, true);
    std::string bytes = readFile(archive());
    // The first match lies in Track_1_2, which was added first, although Sound has the same
    // content.
    const size_t first = bytes.find(content.substr(0, 64));
    ASSERT_NE(first, std::string::npos);
    // Flips one bit inside the 3000 content bytes, so headers, names and sizes stay intact and the
    // archive still opens.
    bytes[first + 1000] ^= 0x01;
    writeFile(archive(), bytes);

    ScopedRecordingTrace trace;
    ZipFile zip(archive());
    ASSERT_TRUE(zip.open());
    EXPECT_FALSE(zip.extract("Track_1_2", destination()));
    // The mismatch is known only after the content has been read, so this also requires that no
    // partly written file stays behind.
    EXPECT_FALSE(fileExists(destination() + "/Track_1_2"));
    EXPECT_TRUE(hasLine(trace.lines(), "CRC error", kTraceError));
    // The undamaged member is still extracted: one bad member does not spoil the rest of the
    // archive.
    ASSERT_TRUE(zip.extract("Sound", destination()));
    EXPECT_EQ(readFile(destination() + "/Sound"), content);
}

TEST(ZipFileNames, SafeNamesStayBelowTheirDestination)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // A name is refused for a .. that forms a whole path part, not for two dots within a part, so
    // a..b and ..hidden pass. x/../y is refused although it would resolve to y, still below the
    // destination. Backslashes, drive prefixes and the empty name are refused as well.
    const Case cases[] = {
        {"Track_1_2", true},  {"sub/name", true},    {"a..b", true},     {"..hidden", true},
        {"./name", true},     {"..", false},         {"../x", false},    {"x/..", false},
        {"x/../y", false},    {"/x", false},         {"\\x", false},     {"x\\y", false},
        {"C:x", false},       {"z:", false},         {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZipFile::isSafeMemberName(c.name), c.safe) << c.name;
    }
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
