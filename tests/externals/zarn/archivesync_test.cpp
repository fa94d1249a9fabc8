/*
 * Runs ArchiveSync against real files: for an archive record.zarn it works in record.zarn.tmpdir,
 * commit() packs the files of that directory into the archive, and destruction removes the
 * directory. The tests write working files, commit with the list of tracks that are to remain, and
 * then inspect the archive through a separate ZipFile and the directory through plain reads.
 * Several of them check that data the object did not create, such as a left-over directory or a
 * foreign file at the archive path, survives. Inner scopes are significant, because the release
 * happens in the destructor.
 */
#include "zarn/archivesync.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

#include "support/storage_test_support.h"
#include "zarn/pathutil.h"
#include "zarn/zipfile.h"

namespace ruk {
namespace zarn {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// The scratch directory is a fixture member, so it outlives the ArchiveSync objects local to the
// test bodies, whose destructors still work on files inside it.
class ArchiveSyncTest : public ::testing::Test {
protected:
    std::string file() const { return scratch.path("record.zarn"); }
    // Mirrors the directory name that ArchiveSync derives from the archive path; the first test
    // compares the two through workingDirectory().
    std::string work() const { return file() + ".tmpdir"; }

    // The four metadata files that every working directory holds, then the given ones.
    void writeWorkingFiles(const Members& members) const
    {
        // A commit fails when one of these is missing, so tests that expect success need them. The
        // content carries the name, "meta Devices" for Devices, which lets a test tell which file
        // a member came from.
        for (const std::string& name : ArchiveSync::metadataNames()) {
            writeFile(work() + "/" + name, "meta " + name);
        }
        for (const auto& member : members) {
            writeFile(work() + "/" + member.first, member.second);
        }
    }

    // Reduces the written files to the list commit() expects: from Notes, TrackIndex_1_1 and
    // Track_1_1 it keeps the last two, in their given order.
    static std::vector<std::string> trackNamesOf(const Members& members)
    {
        std::vector<std::string> names;
        for (const auto& member : members) {
            if (ArchiveSync::isTrackName(member.first)) {
                names.push_back(member.first);
            }
        }
        return names;
    }

    std::vector<std::string> archiveMembers() const
    {
        // A fresh ZipFile reads what is on disk, independent of any state held by the ArchiveSync
        // under test. Sorting lets callers compare against a fixed list whatever the order inside
        // the archive.
        ZipFile zip(file());
        EXPECT_TRUE(zip.open());
        std::vector<std::string> names = zip.entries();
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string archiveMember(const std::string& name) const
    {
        // Extracts into a directory of its own so that the working files are not overwritten. The
        // content is read before `out` goes out of scope.
        ScratchDirectory out;
        ZipFile zip(file());
        EXPECT_TRUE(zip.open());
        EXPECT_TRUE(zip.extract(name, out.path()));
        return readFile(out.path(name));
    }

    ScratchDirectory scratch;
};

TEST_F(ArchiveSyncTest, ALeftOverWorkingDirectoryIsNeverEmptied)
{
    // The directory must exist before the constructor runs; that is what makes the object not
    // ready and its commit refused.
    ASSERT_EQ(PathUtil::createDirectories(work() + "/old"), 0);
    writeFile(work() + "/old/file", "left over");
    {
        ArchiveSync sync(file());
        EXPECT_FALSE(sync.isReady());
        EXPECT_EQ(sync.workingDirectory(), work());
        EXPECT_FALSE(sync.commit({}));
    }
    // Read after the scope has closed, so this covers the destructor too: it must not remove a
    // directory that the object did not set up itself.
    EXPECT_EQ(readFile(work() + "/old/file"), "left over");
    EXPECT_FALSE(fileExists(file()));
}

TEST_F(ArchiveSyncTest, AForeignFileAtTheArchivePathIsNeverOverwritten)
{
    writeFile(file(), "not an archive at all, just some text that libzip refuses");
    {
        ArchiveSync sync(file());
        // A file at the archive path does not stop the object from becoming ready; the conflict
        // shows at commit().
        EXPECT_TRUE(sync.isReady());
        writeWorkingFiles({{"TrackIndex_1_1", "i"}, {"Track_1_1", "t"}});
        EXPECT_FALSE(sync.commit({"TrackIndex_1_1", "Track_1_1"}));
        EXPECT_FALSE(sync.hasCommitted());
        // With no commit of its own behind it, the object has no archive to extract from, and the
        // working file must stay as written.
        EXPECT_FALSE(sync.extractTrack(1, 1));
        EXPECT_EQ(readFile(work() + "/Track_1_1"), "t");
    }
    EXPECT_EQ(readFile(file()), "not an archive at all, just some text that libzip refuses");
}

TEST_F(ArchiveSyncTest, AFileAppearingAtThePathBeforeTheFirstCommitIsNeverOverwritten)
{
    ArchiveSync sync(file());
    ASSERT_TRUE(sync.isReady());
    writeWorkingFiles({{"TrackIndex_1_1", "i"}, {"Track_1_1", "t"}});
    // The file turns up after construction, so a check made only in the constructor would miss it.
    // The commit itself has to find the path taken.
    writeFile(file(), "someone else's file");
    EXPECT_FALSE(sync.commit({"TrackIndex_1_1", "Track_1_1"}));
    EXPECT_FALSE(sync.hasCommitted());
    EXPECT_EQ(readFile(file()), "someone else's file");
    EXPECT_EQ(readFile(work() + "/Track_1_1"), "t");
}

TEST_F(ArchiveSyncTest, CommitWritesEveryWorkingFileAndReleaseRemovesTheDirectory)
{
    const Members tracks = {{"TrackIndex_1_7", "x"}, {"Track_1_7", "yz"}};
    {
        ArchiveSync sync(file());
        ASSERT_TRUE(sync.isReady());
        EXPECT_FALSE(fileExists(file()));
        writeWorkingFiles(tracks);
        ASSERT_TRUE(sync.commit(trackNamesOf(tracks)));
        EXPECT_TRUE(sync.hasCommitted());
        // The working directory keeps its files after a save.
        EXPECT_EQ(readFile(work() + "/Track_1_7"), "yz");
    }
    // The closing brace above ran the destructor: the directory is gone while the committed
    // archive stays.
    EXPECT_FALSE(fileExists(work()));
    // Four metadata files and two tracks. In byte order TrackIndex_1_7 precedes Track_1_7, because
    // 'I' (0x49) is less than '_' (0x5F).
    EXPECT_EQ(archiveMembers(), (std::vector<std::string>{"DataSources", "Devices", "FileInfo", "TrackIndex_1_7",
                                                          "Track_1_7", "UserData"}));
    EXPECT_EQ(archiveMember("Track_1_7"), "yz");
    EXPECT_EQ(archiveMember("Devices"), "meta Devices");
}

TEST_F(ArchiveSyncTest, ReleaseWithoutACommitLeavesNothingOnDisk)
{
    {
        ArchiveSync sync(file());
        ASSERT_TRUE(sync.isReady());
        writeWorkingFiles({{"Track_1_1", "t"}});
    }
    // Without a commit the samples are discarded along with the directory, and no archive is
    // created on the way out.
    EXPECT_FALSE(fileExists(work()));
    EXPECT_FALSE(fileExists(file()));
}

TEST_F(ArchiveSyncTest, StaleTrackMembersAreRemovedAndOthersKept)
{
    const Members members = {{"Notes", "n"}, {"TrackIndex_1_1", "a"}, {"Track_1_1", "b"},
                             {"TrackIndex_1_2", "c"}, {"Track_1_2", "d"}};
    ArchiveSync sync(file());
    ASSERT_TRUE(sync.isReady());
    // Before the first commit there is no archive of this file to look into.
    EXPECT_TRUE(sync.memberNames(ArchiveSync::ArchiveMembers).empty());
    writeWorkingFiles(members);
    ASSERT_TRUE(sync.commit(trackNamesOf(members)));
    // The archive now holds nine members, the five written here and four metadata files, but
    // memberNames() lists track names only, so Notes and the metadata do not count.
    EXPECT_EQ(sync.memberNames(ArchiveSync::ArchiveMembers).size(), 4u);
    // Four tracks are present in the archive and in the directory at this point, so an empty list
    // shows that 3 selects neither side.
    EXPECT_TRUE(sync.memberNames(3).empty());

    // The argument is the full set of tracks to keep, not a list of additions. Leaving out the 1_2
    // pair removes it from the archive and from the working directory.
    ASSERT_TRUE(sync.commit({"TrackIndex_1_1", "Track_1_1"}));
    std::vector<std::string> left = sync.memberNames(ArchiveSync::ArchiveMembers);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"TrackIndex_1_1", "Track_1_1"}));
    // Names without a track prefix are never dropped, from the archive or the directory.
    const std::vector<std::string> all = archiveMembers();
    EXPECT_NE(std::find(all.begin(), all.end(), "Notes"), all.end());
    EXPECT_EQ(readFile(work() + "/Notes"), "n");
    EXPECT_FALSE(fileExists(work() + "/Track_1_2"));
}

TEST_F(ArchiveSyncTest, CommittedRemovalsSurviveTheRelease)
{
    const Members tracks = {{"TrackIndex_2_3", "a"}, {"Track_2_3", "b"}};
    {
        ArchiveSync sync(file());
        writeWorkingFiles(tracks);
        ASSERT_TRUE(sync.commit(trackNamesOf(tracks)));
        // An empty list is a valid commit that drops both tracks; the metadata files are still
        // written.
        ASSERT_TRUE(sync.commit({}));
    }
    // Checked after the destructor has run, so the removal must have reached the file on disk.
    EXPECT_EQ(archiveMembers(), (std::vector<std::string>{"DataSources", "Devices", "FileInfo", "UserData"}));
}

TEST_F(ArchiveSyncTest, StaleWorkingFilesAreDeletedAndOthersKept)
{
    ArchiveSync sync(file());
    ASSERT_TRUE(sync.isReady());
    for (const char* name : {"FileInfo", "Devices", "TrackIndex_1_1", "Track_1_1", "TrackIndex_1_9", "Track_1_9"}) {
        writeFile(work() + "/" + name, "x");
    }
    // Deletes the 1_9 pair, which is not in the list. FileInfo and Devices are not listed either,
    // but stay because they are not track names.
    EXPECT_TRUE(sync.removeStaleWorkingFiles({"TrackIndex_1_1", "Track_1_1"}));
    EXPECT_EQ(PathUtil::listFiles(work(), true),
              (std::vector<std::string>{"Devices", "FileInfo", "TrackIndex_1_1", "Track_1_1"}));
}

TEST_F(ArchiveSyncTest, ACommitTakesOnlyTheDirectorysOwnFilesAndDropsStaleTracksBelowIt)
{
    ArchiveSync sync(file());
    writeWorkingFiles({{"TrackIndex_1_1", "i"}, {"Track_1_1", "t"}});
    // The subdirectory separates two behaviours: its files are not packed into the archive, yet
    // the removal of stale tracks does descend into it. So sub/Track_2_2 is deleted and sub/notes
    // stays.
    ASSERT_EQ(PathUtil::createDirectories(work() + "/sub"), 0);
    writeFile(work() + "/sub/Track_2_2", "stale");
    writeFile(work() + "/sub/notes", "kept");
    ASSERT_TRUE(sync.commit({"TrackIndex_1_1", "Track_1_1"}));
    EXPECT_EQ(archiveMembers(), (std::vector<std::string>{"DataSources", "Devices", "FileInfo", "TrackIndex_1_1",
                                                          "Track_1_1", "UserData"}));
    EXPECT_FALSE(fileExists(work() + "/sub/Track_2_2"));
    EXPECT_EQ(readFile(work() + "/sub/notes"), "kept");
}

TEST_F(ArchiveSyncTest, ALaterCommitReplacesMembersOfTheSameName)
{
    const Members tracks = {{"TrackIndex_1_1", "old index"}, {"Track_1_1", "old track"}};
    ArchiveSync sync(file());
    writeWorkingFiles(tracks);
    ASSERT_TRUE(sync.commit(trackNamesOf(tracks)));
    writeFile(work() + "/FileInfo", "new");
    writeFile(work() + "/TrackIndex_1_1", "new index");
    writeFile(work() + "/Track_1_1", "new track");
    ASSERT_TRUE(sync.commit(trackNamesOf(tracks)));
    // Still six names after two commits: members were replaced, not added a second time.
    EXPECT_EQ(archiveMembers(), (std::vector<std::string>{"DataSources", "Devices", "FileInfo", "TrackIndex_1_1",
                                                          "Track_1_1", "UserData"}));
    EXPECT_EQ(archiveMember("FileInfo"), "new");
    // The track comes back from the archive over changed working files.
    writeFile(work() + "/Track_1_1", "scribbled");
    // One file is altered and the other missing, so the extraction has to overwrite the first and
    // create the second.
    ASSERT_TRUE(PathUtil::remove(work() + "/TrackIndex_1_1") == 0);
    EXPECT_TRUE(sync.extractTrack(1, 1));
    EXPECT_EQ(readFile(work() + "/Track_1_1"), "new track");
    EXPECT_EQ(readFile(work() + "/TrackIndex_1_1"), "new index");
}

TEST_F(ArchiveSyncTest, AFailedCommitLeavesTheArchiveAsTheLastCommitWroteIt)
{
    const Members tracks = {{"TrackIndex_1_1", "index"}, {"Track_1_1", "track"}};
    ArchiveSync sync(file());
    writeWorkingFiles(tracks);
    ASSERT_TRUE(sync.commit(trackNamesOf(tracks)));
    // The whole archive is kept as bytes, so a rewrite that leaves the member list the same but
    // changes content is noticed as well.
    const std::string before = readFile(file());
    struct Case {
        const char* what;
        std::vector<std::string> expected;
        const char* missing;
    };
    // The cases share one ArchiveSync. The first asks for a 1_2 pair that was never written; the
    // second asks only for existing tracks, so the removed UserData is the one thing that can make
    // it fail.
    const Case cases[] = {
        {"an expected track file is missing", {"TrackIndex_1_1", "Track_1_1", "TrackIndex_1_2", "Track_1_2"}, nullptr},
        {"a metadata file is missing", {"TrackIndex_1_1", "Track_1_1"}, "UserData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives a failing commit something new to write: if it got as far as the archive, the
        // bytes would differ from `before`.
        writeFile(work() + "/FileInfo", "changed");
        if (c.missing != nullptr) {
            ASSERT_EQ(PathUtil::remove(work() + "/" + c.missing), 0);
        }
        EXPECT_FALSE(sync.commit(c.expected));
        EXPECT_EQ(readFile(file()), before);
        // Reports that some commit has succeeded, so a later failure does not reset it.
        EXPECT_TRUE(sync.hasCommitted());
    }
}

TEST_F(ArchiveSyncTest, ExtractingAMissingTrackFailsCleanly)
{
    const Members tracks = {{"TrackIndex_4_5", "a"}, {"Track_4_5", "b"}};
    ArchiveSync sync(file());
    writeWorkingFiles(tracks);
    ASSERT_TRUE(sync.commit(trackNamesOf(tracks)));
    // Clears the tracks out of the working directory but not out of the archive, so whatever
    // appears there later was extracted.
    ASSERT_TRUE(sync.removeStaleWorkingFiles({}));
    EXPECT_FALSE(sync.extractTrack(4, 6));
    // The number is the largest 64-bit unsigned value; an identifier at the limit must fail like
    // any other absent track.
    EXPECT_FALSE(sync.extractTrack(18446744073709551615ull, 5));
    // Neither failed extraction may leave a file behind, not even one half of a pair.
    EXPECT_TRUE(sync.memberNames(ArchiveSync::WorkingFiles).empty());
    EXPECT_TRUE(sync.extractTrack(4, 5));
    EXPECT_EQ(sync.memberNames(ArchiveSync::WorkingFiles), (std::vector<std::string>{"TrackIndex_4_5", "Track_4_5"}));
    EXPECT_EQ(readFile(work() + "/Track_4_5"), "b");
}

TEST(ArchiveSyncNames, TrackNamesAreTheirFilePartsPrefix)
{
    EXPECT_TRUE(ArchiveSync::isTrackName("TrackIndex_1_2"));
    EXPECT_TRUE(ArchiveSync::isTrackName("Track_1_2"));
    EXPECT_TRUE(ArchiveSync::isTrackName("dir/Track_1_2"));
    // The prefix is tested on the part after the last slash: "dir/Track_1_2" is judged as
    // "Track_1_2", while "Track_/x" is judged as "x". The match is case-sensitive and includes the
    // underscore, which is why "Tracks" fails.
    EXPECT_FALSE(ArchiveSync::isTrackName("Track_/x"));
    EXPECT_FALSE(ArchiveSync::isTrackName("FileInfo"));
    EXPECT_FALSE(ArchiveSync::isTrackName("track_1_2"));
    EXPECT_FALSE(ArchiveSync::isTrackName("Tracks"));
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
