#include "zarn/archivesync.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "storage_test_support.h"
#include "zarn/pathutil.h"
#include "zarn/zipfile.h"

namespace ruk {
namespace zarn {
namespace {

using testing::ScratchDirectory;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

class ArchiveSyncTest : public ::testing::Test {
protected:
    std::string file() const { return scratch.path("record.zarn"); }
    std::string work() const { return file() + ".tmpdir"; }

    // An archive holding the given members, written through a sync of its own.
    void storeArchive(const std::vector<std::pair<std::string, std::string>>& members)
    {
        ArchiveSync sync(file());
        ASSERT_TRUE(sync.isReady());
        for (const auto& member : members) {
            writeFile(work() + "/" + member.first, member.second);
        }
        ASSERT_TRUE(sync.addWorkingFiles());
    }

    std::vector<std::string> archiveMembers() const
    {
        ZipFile zip(file());
        EXPECT_TRUE(zip.open());
        std::vector<std::string> names = zip.entries();
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory scratch;
};

TEST_F(ArchiveSyncTest, ConstructionEmptiesALeftOverWorkingDirectory)
{
    ASSERT_EQ(PathUtil::createDirectories(work() + "/old"), 0);
    writeFile(work() + "/old/file", "left over");
    ArchiveSync sync(file());
    EXPECT_TRUE(sync.isReady());
    EXPECT_EQ(sync.workingDirectory(), work());
    EXPECT_TRUE(fileExists(work()));
    EXPECT_TRUE(PathUtil::listFiles(work(), true).empty());
}

TEST_F(ArchiveSyncTest, NotReadyWhenTheArchiveCannotBeOpened)
{
    writeFile(file(), "not an archive at all, just some text that libzip refuses");
    ArchiveSync sync(file());
    EXPECT_FALSE(sync.isReady());
}

TEST_F(ArchiveSyncTest, ReleaseWritesTheArchiveAndRemovesTheWorkingDirectory)
{
    storeArchive({{"FileInfo", "i"}, {"UserData", ""}, {"TrackIndex_1_7", "x"}, {"Track_1_7", "yz"}});
    EXPECT_FALSE(fileExists(work()));
    EXPECT_EQ(archiveMembers(), (std::vector<std::string>{"FileInfo", "TrackIndex_1_7", "Track_1_7", "UserData"}));
}

TEST_F(ArchiveSyncTest, StaleTrackMembersAreRemovedAndOthersKept)
{
    storeArchive({{"FileInfo", "i"}, {"Notes", "n"}, {"TrackIndex_1_1", "a"}, {"Track_1_1", "b"},
                  {"TrackIndex_1_2", "c"}, {"Track_1_2", "d"}});
    ArchiveSync sync(file());
    ASSERT_TRUE(sync.isReady());
    EXPECT_EQ(sync.memberNames(ArchiveSync::ArchiveMembers).size(), 4u);
    EXPECT_TRUE(sync.memberNames(3).empty());

    EXPECT_TRUE(sync.removeStaleArchiveEntries({"TrackIndex_1_1", "Track_1_1"}));
    std::vector<std::string> left = sync.memberNames(ArchiveSync::ArchiveMembers);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"TrackIndex_1_1", "Track_1_1"}));
    // Nothing stale: the archive is not touched.
    EXPECT_TRUE(sync.removeStaleArchiveEntries({"TrackIndex_1_1", "Track_1_1"}));
}

TEST_F(ArchiveSyncTest, CommittedRemovalsSurviveTheRelease)
{
    storeArchive({{"FileInfo", "i"}, {"TrackIndex_2_3", "a"}, {"Track_2_3", "b"}});
    {
        ArchiveSync sync(file());
        ASSERT_TRUE(sync.removeStaleArchiveEntries({}));
        writeFile(work() + "/FileInfo", "i");
        ASSERT_TRUE(sync.addWorkingFiles());
    }
    EXPECT_EQ(archiveMembers(), std::vector<std::string>{"FileInfo"});
}

TEST_F(ArchiveSyncTest, StaleWorkingFilesAreDeletedAndOthersKept)
{
    ArchiveSync sync(file());
    ASSERT_TRUE(sync.isReady());
    for (const char* name : {"FileInfo", "Devices", "TrackIndex_1_1", "Track_1_1", "TrackIndex_1_9", "Track_1_9"}) {
        writeFile(work() + "/" + name, "x");
    }
    EXPECT_TRUE(sync.removeStaleWorkingFiles({"TrackIndex_1_1", "Track_1_1"}));
    EXPECT_EQ(PathUtil::listFiles(work(), true),
              (std::vector<std::string>{"Devices", "FileInfo", "TrackIndex_1_1", "Track_1_1"}));
}

TEST_F(ArchiveSyncTest, AddingWorkingFilesReplacesMembersOfTheSameName)
{
    storeArchive({{"FileInfo", "old"}, {"TrackIndex_1_1", "old index"}, {"Track_1_1", "old track"}});
    {
        ArchiveSync sync(file());
        writeFile(work() + "/FileInfo", "new");
        writeFile(work() + "/TrackIndex_1_1", "new index");
        writeFile(work() + "/Track_1_1", "new track");
        EXPECT_TRUE(sync.addWorkingFiles());
    }
    EXPECT_EQ(archiveMembers(), (std::vector<std::string>{"FileInfo", "TrackIndex_1_1", "Track_1_1"}));
    ArchiveSync sync(file());
    EXPECT_TRUE(sync.extractTrack(1, 1));
    EXPECT_EQ(readFile(work() + "/Track_1_1"), "new track");
    EXPECT_EQ(readFile(work() + "/TrackIndex_1_1"), "new index");
}

TEST_F(ArchiveSyncTest, ExtractingAMissingTrackFailsCleanly)
{
    storeArchive({{"FileInfo", "i"}, {"TrackIndex_4_5", "a"}, {"Track_4_5", "b"}});
    ArchiveSync sync(file());
    EXPECT_FALSE(sync.extractTrack(4, 6));
    EXPECT_FALSE(sync.extractTrack(18446744073709551615ull, 5));
    EXPECT_TRUE(PathUtil::listFiles(work(), true).empty());
    EXPECT_TRUE(sync.extractTrack(4, 5));
    EXPECT_EQ(PathUtil::listFiles(work(), true), (std::vector<std::string>{"TrackIndex_4_5", "Track_4_5"}));
}

TEST(ArchiveSyncNames, TrackNamesAreTheirFilePartsPrefix)
{
    EXPECT_TRUE(ArchiveSync::isTrackName("TrackIndex_1_2"));
    EXPECT_TRUE(ArchiveSync::isTrackName("Track_1_2"));
    EXPECT_TRUE(ArchiveSync::isTrackName("dir/Track_1_2"));
    EXPECT_FALSE(ArchiveSync::isTrackName("Track_/x"));
    EXPECT_FALSE(ArchiveSync::isTrackName("FileInfo"));
    EXPECT_FALSE(ArchiveSync::isTrackName("track_1_2"));
    EXPECT_FALSE(ArchiveSync::isTrackName("Tracks"));
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
