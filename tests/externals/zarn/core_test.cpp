// The Core and its open-file registry: creation and release with their failure codes and
// texts, what a release leaves on disk, handles after a release, releases from other
// threads, and the Core's own destruction.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "private/coreprivate.h"
#include "private/fileprivate.h"
#include "recording_trace.h"
#include "support/zarn_test_files.h"
#include "zarn/core.h"
#include "zarn/rawdata.h"

namespace {

using namespace ruk::zarn;
using zarn_test::Scratch;

// Gives access to the registry count, which the tests read from the private object behind the Core
// singleton.
CorePrivate& corePrivate()
{
    return *static_cast<CorePrivate*>(Core::instance().objectPrivate());
}

// Accepted by newFile() as it stands; tests that need a refusal change one property of it.
FileInfo rawInfo() { return FileInfo("Zarn file", DATA_RAW); }

// Builds a sample of three floats. Its stored message takes 14 bytes, which the failed-save test
// relies on when it checks a file size.
RawData block(uint64_t timestamp)
{
    RawData data;
    data.timestamp(timestamp);
    data.sampleRate(1000);
    data.data() = {1.0f, 2.0f, 3.0f};
    return data;
}

class CoreTest : public ::testing::Test {
protected:
    // The Core is shared by all tests in the process, so an error left by an earlier test has to
    // be cleared before this one looks at it.
    void SetUp() override { zarn_test::clearCoreError(); }

    void expectCoreError(int code, const std::string& text)
    {
        EXPECT_EQ(zarn_test::lastCode(core), code);
        EXPECT_EQ(zarn_test::lastText(core), text);
    }

    Scratch scratch;
    Core& core = Core::instance();
};

TEST_F(CoreTest, Core_IsOneValidObjectNamedAfterItsClass)
{
    EXPECT_EQ(&Core::instance(), &core);
    EXPECT_TRUE(core.isValid());
    EXPECT_EQ(core.toString(), "Object, name: ruk::zarn::Core");
}

TEST_F(CoreTest, NewFile_RefusalsCarryTheirCodesAndTexts)
{
    const std::string existingFile = scratch.path("exists.zarn");
    zarn_test::writeFile(existingFile, "not ours");
    const std::string existingDirectory = scratch.path("directory.zarn");
    std::filesystem::create_directory(existingDirectory);
    const std::string leftOver = scratch.path("leftover.zarn");
    std::filesystem::create_directory(leftOver + ".tmpdir");
    zarn_test::writeFile(leftOver + ".tmpdir/Track_1_1", "samples of another run");
    // "plain" is a regular file, so no working directory can be created for a path beneath it.
    zarn_test::writeFile(scratch.path("plain"), "a file where a directory would have to be");
    const std::string underFile = scratch.path("plain/inside.zarn");
    const std::string open = scratch.path("open.zarn");
    // Held open until the end of the test: the "already open" case needs its path in the registry,
    // and the count taken below includes it.
    File first = core.newFile(open, rawInfo());
    ASSERT_TRUE(first.isValid());

    // The cast creates a value outside the range 0 to 7, which the FileInfo constructor lets
    // through and newFile() has to refuse.
    FileInfo unstorableType("Zarn file", static_cast<DataType>(20));
    FileInfo noName("", DATA_RAW);
    FileInfo noFamily = rawInfo();
    noFamily.setDeviceFamily(DEVICE_UNSET);

    struct Case {
        const char* what;
        std::string path;
        const FileInfo* info;
        int code;
        std::string text;
    };
    const FileInfo valid = rawInfo();
    const std::string badArguments = "Empty file path or invalid file information provided.";
    // The cases for an existing path and for an open file share the text "File is already open",
    // so the code alone tells them apart. The path in `open` yields FileAlreadyOpen, as an unsaved
    // file has nothing at its archive path yet.
    const Case cases[] = {
        {"empty path", "", &valid, Error::InvalidArguments, badArguments},
        {"no name", scratch.path("a.zarn"), &noName, Error::InvalidArguments, badArguments},
        {"type outside 0 to 7", scratch.path("b.zarn"), &unstorableType, Error::InvalidArguments, badArguments},
        {"no family", scratch.path("c.zarn"), &noFamily, Error::InvalidArguments, badArguments},
        {"a file exists", existingFile, &valid, Error::FileAlreadyExists, "File is already open [ " + existingFile + " ]"},
        {"a directory exists", existingDirectory, &valid, Error::FileAlreadyExists,
         "File is already open [ " + existingDirectory + " ]"},
        {"already open", open, &valid, Error::FileAlreadyOpen, "File is already open [ " + open + " ]"},
        {"working directory left over", leftOver, &valid, Error::FileOpen, "Failed to create file [ " + leftOver + " ]"},
        {"working directory impossible", underFile, &valid, Error::FileOpen, "Failed to create file [ " + underFile + " ]"},
    };
    const size_t openBefore = corePrivate().openFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared on every pass, because neighbouring cases expect the same code and text, and a
        // stale error could satisfy the check.
        zarn_test::clearCoreError();
        File file = core.newFile(c.path, *c.info);
        EXPECT_FALSE(file.isValid());
        EXPECT_FALSE(file.objectPrivate());
        expectCoreError(c.code, c.text);
    }
    // No refused file was registered, and nothing of another run was touched.
    EXPECT_EQ(corePrivate().openFileCount(), openBefore);
    // The refusal must not clean up either: the left-over directory may hold the only copy of an
    // earlier recording.
    EXPECT_EQ(zarn_test::readFile(leftOver + ".tmpdir/Track_1_1"), "samples of another run");
    EXPECT_EQ(zarn_test::readFile(existingFile), "not ours");
    EXPECT_TRUE(core.releaseFile(first, 0));
}

TEST_F(CoreTest, NewFile_TracesEveryRefusalAsAnError)
{
    // Must exist before the call, since it records the lines traced while it is alive.
    ruk::zarn::testing::ScopedRecordingTrace trace;
    EXPECT_FALSE(core.newFile("", rawInfo()).isValid());
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].level, kTraceError);
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::Core::newFile");
    EXPECT_EQ(trace.lines()[0].text,
              "Error( InvalidArguments : [Empty file path or invalid file information provided.] ) ");
}

TEST_F(CoreTest, ReleaseFile_InvalidOrGoneFileIsErrorTwoWithAnEmptyPath)
{
    EXPECT_FALSE(core.releaseFile(File(), Core::Save));
    expectCoreError(Error::InvalidObject, "Failed to release file [  ]");

    File file = core.newFile(scratch.path("twice.zarn"), rawInfo());
    ASSERT_TRUE(core.releaseFile(file, Core::Save));
    zarn_test::clearCoreError();
    // The handle no longer reaches its private object after the first release, so the message
    // cannot name the path the file once had. The result is the same as for a File that never had
    // one.
    EXPECT_FALSE(core.releaseFile(file, Core::Save));
    expectCoreError(Error::InvalidObject, "Failed to release file [  ]");
}

TEST_F(CoreTest, ReleaseFile_FileOutsideTheRegistryIsErrorFourteen)
{
    const std::string path = scratch.path("held.zarn");
    File file = core.newFile(path, rawInfo());
    // Another thread holding the file a moment longer keeps the handle valid.
    std::shared_ptr<FilePrivate> held = file.filePrivate();
    // Takes the file out of the registry, while `held` keeps the private object alive.
    ASSERT_TRUE(core.releaseFile(file, 0));
    ASSERT_TRUE(file.isValid());
    // The handle is valid but has no registry entry, so the code is ItemNotFound instead of
    // InvalidObject, and the text can still name the path.
    EXPECT_FALSE(core.releaseFile(file, Core::Save));
    expectCoreError(Error::ItemNotFound, "Failed to release file [ " + path + " ]");
    EXPECT_FALSE(zarn_test::exists(path));
    // Drops the last owner. Only then does the handle turn invalid, and the working directory goes
    // with the private object.
    held.reset();
    EXPECT_FALSE(file.isValid());
    EXPECT_FALSE(zarn_test::exists(path + ".tmpdir"));
}

TEST_F(CoreTest, ReleaseFile_FailedSaveIsErrorElevenAndKeepsTheRecording)
{
    const std::string path = scratch.path("unsavable.zarn");
    File file = core.newFile(path, rawInfo());
    DataTrack<RawData> track =
        file.addDevice(zarn_test::kivDevice()).addDataSource(1, "Sensor 1", DATA_RAW, DIMENSION_ACCELERATION).dataTrack<RawData>();
    // Two blocks are written so that the size check below covers more than a single message.
    ASSERT_TRUE(track.write(block(1000)));
    ASSERT_TRUE(track.write(block(1001)));
    // Something else takes the path while the file is open.
    zarn_test::writeFile(path, "someone else's file");

    // Save fails because this file never wrote the archive now at its path. The release still goes
    // through, but the working directory is kept, as it holds the only copy of the samples.
    EXPECT_FALSE(core.releaseFile(file, Core::Save));
    expectCoreError(Error::FileSaveFailed, "Failed to release file [ " + path + " ]");
    // Released all the same; the foreign file untouched; the samples still on disk.
    EXPECT_FALSE(file.isValid());
    EXPECT_FALSE(track.isValid());
    EXPECT_EQ(zarn_test::readFile(path), "someone else's file");
    // Each block is one tag byte, one length byte and three floats of 4 bytes: 1 + 1 + 12 = 14.
    // Two blocks give 28, so the messages lie back to back with nothing between them.
    EXPECT_EQ(std::filesystem::file_size(path + ".tmpdir/Track_1_1"), 2 * 14u);
    EXPECT_TRUE(zarn_test::exists(path + ".tmpdir/TrackIndex_1_1"));
}

TEST_F(CoreTest, ReleaseFile_DeleteFailureIsErrorThirteen)
{
    const std::string path = scratch.path("delete.zarn");
    File file = core.newFile(path, rawInfo());
    // Saving through the private object leaves the file open with an archive of its own, a state
    // that releaseFile() in save mode would end.
    std::shared_ptr<FilePrivate> filePrivate = file.filePrivate();
    {
        std::lock_guard<std::recursive_mutex> lock(filePrivate->mutex());
        ASSERT_TRUE(filePrivate->save());
    }
    // This extra owner has to go before the release; otherwise the private object would live on
    // and the handle would still be valid at the end.
    filePrivate.reset();
    // The saved archive cannot be deleted once a directory has taken its place.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // The file inside makes the directory non-empty, so an ordinary remove of the path fails. A
    // recursive one would succeed and lose "inside".
    zarn_test::writeFile(path + "/inside", "kept");
    EXPECT_FALSE(core.releaseFile(file, Core::Delete));
    expectCoreError(Error::FileRemove, "Failed to release file [ " + path + " ]");
    // A failed delete is reported, but the file is closed all the same.
    EXPECT_FALSE(file.isValid());
    EXPECT_EQ(zarn_test::readFile(path + "/inside"), "kept");
}

TEST_F(CoreTest, ReleaseFile_DeleteModeRemovesOnlyAnArchiveTheFileWrote)
{
    // Saved by the file itself, then released in delete mode: gone.
    const std::string own = scratch.path("own.zarn");
    File file = core.newFile(own, rawInfo());
    {
        std::shared_ptr<FilePrivate> p = file.filePrivate();
        // Declared after `p`, so the lock is given up before that owner goes away and the mutex is
        // still alive when unlocked.
        std::lock_guard<std::recursive_mutex> lock(p->mutex());
        ASSERT_TRUE(p->save());
    }
    ASSERT_TRUE(zarn_test::exists(own));
    EXPECT_TRUE(core.releaseFile(file, Core::Delete));
    EXPECT_FALSE(zarn_test::exists(own));
    EXPECT_FALSE(zarn_test::exists(own + ".tmpdir"));

    // Never saved; something else appeared at the path meanwhile: left alone.
    const std::string foreign = scratch.path("foreign.zarn");
    file = core.newFile(foreign, rawInfo());
    zarn_test::writeFile(foreign, "someone else's file");
    // Succeeds although it deletes no archive: the file never wrote one, so what lies at the path
    // is not its own to remove.
    EXPECT_TRUE(core.releaseFile(file, Core::Delete));
    EXPECT_EQ(zarn_test::readFile(foreign), "someone else's file");
    EXPECT_FALSE(zarn_test::exists(foreign + ".tmpdir"));
}

TEST_F(CoreTest, ReleaseWithoutSave_LeavesNeitherArchiveNorWorkingDirectory)
{
    // Modes other than Save, the unnamed values 3 and -1 included, discard the recording and still
    // count as a successful release.
    for (int mode : {static_cast<int>(Core::Delete), 0, 3, -1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // Adding 1 keeps a minus sign out of the file name: mode -1 gives "unsaved0" and mode 3
        // gives "unsaved4".
        const std::string path = scratch.path("unsaved" + std::to_string(mode + 1) + ".zarn");
        File file = core.newFile(path, rawInfo());
        DataTrack<RawData> track =
            file.addDevice(zarn_test::kivDevice()).addDataSource(2, "Sensor 2", DATA_RAW, DIMENSION_ACCELERATION).dataTrack<RawData>();
        ASSERT_TRUE(track.write(block(5)));
        // Confirms that samples had reached the disk, so their absence after the release means
        // something.
        ASSERT_TRUE(zarn_test::exists(path + ".tmpdir/Track_1_2"));
        EXPECT_TRUE(core.releaseFile(file, mode));
        EXPECT_FALSE(zarn_test::exists(path));
        EXPECT_FALSE(zarn_test::exists(path + ".tmpdir"));
    }
}

TEST_F(CoreTest, ReleaseFile_EveryHandleIsInvalidAfterwardsAndRecordsNothing)
{
    ruk::zarn::testing::ScopedRecordingTrace trace;
    File file = core.newFile(scratch.path("handles.zarn"), rawInfo());
    Device device = file.addDevice(zarn_test::kivDevice());
    DataSource source = device.addDataSource(3, "Sensor 3", DATA_RAW, DIMENSION_ACCELERATION);
    DataTrack<RawData> track = source.dataTrack<RawData>();
    // A second handle to the same file, which must become invalid although the release was called
    // on the other one.
    File copy = file;
    ASSERT_TRUE(file.isValid() && device.isValid() && source.isValid() && track.isValid());
    ASSERT_TRUE(core.releaseFile(file, Core::Save));
    // Counted after the release, so that lines traced while the file was being created and saved
    // do not matter.
    const size_t linesBefore = trace.lines().size();

    for (const Object* handle : std::vector<const Object*>{&file, &copy, &device, &source, &track}) {
        EXPECT_FALSE(handle->isValid());
        EXPECT_EQ(handle->objectPrivate(), nullptr);
    }
    // From here on the calls go to dead handles. They have to return empty or invalid results
    // without touching freed objects or throwing.
    EXPECT_EQ(file.path(), "");
    EXPECT_TRUE(file.devices().empty());
    EXPECT_FALSE(file.addDevice(zarn_test::kivDevice()).isValid());
    EXPECT_FALSE(device.addDataSource(4, "Sensor 4", DATA_RAW, DIMENSION_ACCELERATION).isValid());
    EXPECT_EQ(source.dataType(), DATA_UNSET);
    EXPECT_FALSE(source.dataTrackPrivate());
    EXPECT_FALSE(source.dataTrack<RawData>().isValid());
    EXPECT_FALSE(track.write(block(9)));
    // Using a dead handle must not trace anything, in contrast to a refused newFile(), which
    // traces an error.
    EXPECT_EQ(trace.lines().size(), linesBefore);
}

TEST_F(CoreTest, NewFile_AfterSavedReleaseOfThePathIsErrorSix)
{
    const std::string path = scratch.path("saved.zarn");
    ASSERT_TRUE(core.releaseFile(core.newFile(path, rawInfo()), Core::Save));
    // The path has left the registry, so it is the archive on disk that causes the refusal: the
    // code is FileAlreadyExists, not FileAlreadyOpen.
    EXPECT_FALSE(core.newFile(path, rawInfo()).isValid());
    expectCoreError(Error::FileAlreadyExists, "File is already open [ " + path + " ]");
}

TEST_F(CoreTest, ReleaseFromAnotherThread_WorksAndTheNextFileOnThePathIsNotRefused)
{
    const std::string path = scratch.path("threads.zarn");
    File file = core.newFile(path, rawInfo());
    ASSERT_TRUE(file.isValid());
    bool released = false;
    // The join comes before `released` is read, so the plain bool needs no atomic. The same holds
    // for `second` and `saved` below.
    std::thread([&] { released = core.releaseFile(file, 0); }).join();
    EXPECT_TRUE(released);
    EXPECT_FALSE(file.isValid());

    // Created on another thread, released here, created here again, saved there.
    File second;
    std::thread([&] { second = core.newFile(path, rawInfo()); }).join();
    ASSERT_TRUE(second.isValid());
    // Released without saving, so no archive is left and the path can be used for a third file.
    ASSERT_TRUE(core.releaseFile(second, 0));
    File third = core.newFile(path, rawInfo());
    ASSERT_TRUE(third.isValid());
    bool saved = false;
    std::thread([&] { saved = core.releaseFile(third, Core::Save); }).join();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(zarn_test::exists(path));
}

TEST_F(CoreTest, ManyThreads_CreateWriteAndSaveTheirOwnFiles)
{
    constexpr int kThreads = 6;
    constexpr int kFiles = 8;
    std::atomic<int> saved{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int f = 0; f < kFiles; ++f) {
                // Thread and file number make each path unique, "t2f5.zarn" for example, so the
                // threads compete for the Core and its registry but not for a path.
                File file = core.newFile(scratch.path("t" + std::to_string(t) + "f" + std::to_string(f) + ".zarn"),
                                         rawInfo());
                DataTrack<RawData> track = file.addDevice(zarn_test::kivDevice())
                                               .addDataSource(1, "Sensor 1", DATA_RAW, DIMENSION_ACCELERATION)
                                               .dataTrack<RawData>();
                bool ok = track.write(block(1));
                // The release stands before && so that it runs even if the write failed; the other
                // way round a failed write would leave the file open.
                ok = core.releaseFile(file, f % 2 == 0 ? Core::Save : Core::Delete) && ok;
                saved += ok ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(saved.load(), kThreads * kFiles);
    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        // A working directory left behind would be named "t0f1.zarn.tmpdir", whose extension is
        // ".tmpdir", and would fail here.
        EXPECT_EQ(entry.path().extension(), ".zarn");
        ++archives;
    }
    // Files with an even number are saved and the others deleted: 6 * 8 = 48 releases leave 24
    // archives.
    EXPECT_EQ(archives, kThreads * kFiles / 2);
}

TEST_F(CoreTest, CoreDestruction_ClosesOpenFilesBeforeProtobufGoes)
{
    const std::string path = scratch.path("open-at-exit.zarn");
    // The Core is destroyed when its process exits, so a child process does that while the parent
    // stays to look at the result.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File file = Core::instance().newFile(path, rawInfo());
        DataTrack<RawData> track =
            file.addDevice(zarn_test::kivDevice()).addDataSource(1, "Sensor 1", DATA_RAW, DIMENSION_ACCELERATION).dataTrack<RawData>();
        const bool ok = file.isValid() && track.write(block(1)) && zarn_test::exists(path + ".tmpdir/Track_1_1");
        // A normal exit runs the Core's destructor with the file still open.
        std::exit(ok ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, which is how a crash in the destructor would show.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The Core's destructor closes an open file without saving it: neither an archive nor a
    // working directory remains.
    EXPECT_FALSE(zarn_test::exists(path));
    EXPECT_FALSE(zarn_test::exists(path + ".tmpdir"));
}

}  // namespace
