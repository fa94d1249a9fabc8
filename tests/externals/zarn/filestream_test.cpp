/*
 * Checks a file stream against real files in scratch directories. The mode number decides what a
 * write does: 2 and 3 keep earlier content, while 6 and 7 replace it each time. The tests also pin
 * down how the handle, the valid flag and the mode change together, since a refused mode, a second
 * open, a close and a move each leave a different combination. Content is flushed or the stream
 * closed before readFile looks at it from outside, because written bytes may still sit in the
 * stream's buffer.
 */
#include "zarn/filestream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/storage_test_support.h"

namespace ruk {
namespace zarn {
namespace {

TEST(FileStreamModes, OpenModeTable)
{
    struct Case {
        int mode;
        bool opens;
        bool handle;
        const char* trace;
    };
    // Mode 0 counts as success but gives no handle. From 4 to 7 only 6 and 7 open, so the bit
    // worth 4 is accepted only together with the bit worth 2.
    const Case cases[] = {
        {0, true, false, nullptr},
        {1, true, true, nullptr},
        {2, true, true, nullptr},
        {3, true, true, nullptr},
        {6, true, true, nullptr},
        {7, true, true, nullptr},
        {4, false, false, "Invalid open mode."},
        {5, false, false, "Invalid open mode."},
        {8, false, false, "Invalid open mode."},
        {0x7FFF, false, false, "Invalid open mode."},
        {-1, false, false, "Invalid open mode."},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        ScopedRecordingTrace trace;
        FileStream stream(scratch.path("file"), 0);
        ASSERT_TRUE(stream.isValid());
        ASSERT_FALSE(fileExists(scratch.path("file")));

        EXPECT_EQ(stream.open(c.mode), c.opens) << c.mode;
        EXPECT_EQ(stream.isOpen(), c.handle) << c.mode;
        // A refused mode also clears the valid flag, which was true after construction with mode
        // 0.
        EXPECT_EQ(stream.isValid(), c.opens) << c.mode;
        EXPECT_EQ(stream.mode(), c.handle ? c.mode : 0) << c.mode;
        // Every real mode first creates the file, so reading modes work on a new file.
        EXPECT_EQ(fileExists(scratch.path("file")), c.handle) << c.mode;
        if (c.trace != nullptr) {
            ASSERT_EQ(trace.lines().size(), 1u) << c.mode;
            EXPECT_TRUE(hasLine(trace.lines(), c.trace, kTraceError)) << c.mode;
            EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::FileStream::open");
        } else {
            EXPECT_TRUE(trace.lines().empty()) << c.mode;
        }
    }
}

TEST(FileStreamModes, RewriteModesReplaceAndOthersAppend)
{
    struct Case {
        int mode;
        const char* content;
    };
    const Case cases[] = {{2, "abcde"}, {3, "abcde"}, {6, "de"}, {7, "de"}};
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        FileStream stream(scratch.path("file"), c.mode);
        ASSERT_TRUE(stream.isOpen());
        EXPECT_EQ(stream.write("abc", 3), 3);
        EXPECT_EQ(stream.write(std::string("de")), 2);
        // Asked while the stream is still open: in modes 6 and 7 the second write has replaced the
        // first, so the size is 2, not 5.
        EXPECT_EQ(stream.size(), static_cast<int64_t>(std::string(c.content).size())) << c.mode;
        stream.close();
        EXPECT_EQ(readFile(scratch.path("file")), c.content) << c.mode;
    }
}

TEST(FileStreamModes, RewriteOfZeroBytesEmptiesTheFile)
{
    for (int mode : {6, 7}) {
        ScratchDirectory scratch;
        writeFile(scratch.path("file"), "old content");
        FileStream stream(scratch.path("file"), mode);
        // A write of zero bytes is still a rewrite: it returns 0 and removes the old content.
        // Returning early on length 0 would leave that content in place.
        EXPECT_EQ(stream.write("", 0), 0);
        EXPECT_EQ(stream.size(), 0);
        stream.close();
        EXPECT_EQ(readFile(scratch.path("file")), "");
    }
}

TEST(FileStreamModes, RewriteOfAnEmptyFileDoesNotTruncateItAgain)
{
    // Every truncate stamps the file; an already empty one must be left alone (a truncate
    // to zero costs a write-back wait on ext4 when the directory is removed). Mode 6 opens
    // with "wb", which truncates at the open already; mode 7 does not.
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "");
    // The entries are the access and the modification time. A stamp far in the past makes any
    // later change to the file show up in st_mtim.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, scratch.path("file").c_str(), old, 0), 0);
    FileStream stream(scratch.path("file"), 7);
    EXPECT_EQ(stream.write("", 0), 0);
    ASSERT_TRUE(stream.flush());
    struct stat info {};
    ASSERT_EQ(::stat(scratch.path("file").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(info.st_size, 0);
    // A later rewrite still replaces what was written before it.
    ASSERT_EQ(stream.write(std::string("abc")), 3);
    ASSERT_EQ(stream.write(std::string("de")), 2);
    stream.close();
    EXPECT_EQ(readFile(scratch.path("file")), "de");
}

TEST(FileStreamModes, RewriteTruncatesTheOpenFileInPlace)
{
    // A second name for the same file sees the new content only when the rewrite keeps
    // the file and its handle (deleting and reopening would leave the old file behind).
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "original content");
    ASSERT_EQ(::link(scratch.path("file").c_str(), scratch.path("alias").c_str()), 0);
    FileStream stream(scratch.path("file"), 7);
    ASSERT_EQ(stream.write(std::string("new")), 3);
    ASSERT_TRUE(stream.flush());
    EXPECT_EQ(readFile(scratch.path("alias")), "new");
    EXPECT_EQ(stream.readAll(), "new");
}

TEST(FileStreamModes, ReadingModeOnAMissingFileCreatesItEmpty)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("file"), 1);
    EXPECT_TRUE(stream.isOpen());
    EXPECT_TRUE(fileExists(scratch.path("file")));
    EXPECT_EQ(stream.readAll(), "");
    EXPECT_EQ(stream.size(), 0);
}

TEST(FileStreamModes, OpeningTwiceFailsAndLeavesTheStreamAsItWas)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("file"), 3);
    ScopedRecordingTrace trace;
    // The refusal changes nothing: the mode stays 3 and the stream stays valid, unlike after a bad
    // mode number. The write at the end proves that the handle is still writable.
    EXPECT_FALSE(stream.open(1));
    EXPECT_TRUE(hasLine(trace.lines(), "File already open.", kTraceError));
    EXPECT_EQ(stream.mode(), 3);
    EXPECT_TRUE(stream.isValid());
    EXPECT_EQ(stream.write("xy", 2), 2);
}

TEST(FileStreamModes, FailedOpenTracesErrnoAndClearsTheValidFlag)
{
    ScratchDirectory scratch;
    ScopedRecordingTrace trace;
    FileStream stream(scratch.path("missing/file"), 3);
    EXPECT_FALSE(stream.isValid());
    EXPECT_FALSE(stream.isOpen());
    EXPECT_TRUE(hasLine(trace.lines(), "Error creating file: ", kTraceError));
}

TEST(FileStreamOperations, EmptyPathStreamFailsEverythingWithoutTrace)
{
    ScopedRecordingTrace trace;
    // Mode 7 would be valid, but with an empty path the stream stays closed and its calls quietly
    // return -1, false or an empty string.
    FileStream stream("", 7);
    char buffer[4];
    EXPECT_FALSE(stream.isValid());
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.write("abc", 3), -1);
    EXPECT_EQ(stream.read(buffer, 4), -1);
    EXPECT_EQ(stream.read(4), "");
    EXPECT_EQ(stream.readAll(), "");
    EXPECT_FALSE(stream.seek(0));
    EXPECT_FALSE(stream.flush());
    EXPECT_EQ(stream.size(), -1);
    EXPECT_EQ(stream.position(), -1);
    stream.close();
    EXPECT_TRUE(trace.lines().empty());
}

TEST(FileStreamOperations, SizeCountsBytesStillInTheBuffer)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("file"), 3);
    ASSERT_EQ(stream.write("12345", 5), 5);
    EXPECT_EQ(stream.size(), 5);
    FileStream closed(scratch.path("other"), 0);
    // A stream made with mode 0 has no handle, so its size has to come from the file at its path,
    // here written after the stream was made.
    writeFile(scratch.path("other"), "1234567");
    EXPECT_EQ(closed.size(), 7);
}

TEST(FileStreamOperations, SeekOriginOtherThanEndMovesToTheStart)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "abcdef");
    FileStream stream(scratch.path("file"), 3);
    for (int origin : {0, 1, -5}) {
        // The argument is an origin, not an offset: 2 goes to the end at position 6, and 1 goes to
        // 0, not to byte 1. Starting each round at the end proves the move back.
        ASSERT_TRUE(stream.seek(2));
        EXPECT_EQ(stream.position(), 6);
        ASSERT_TRUE(stream.seek(origin));
        EXPECT_EQ(stream.position(), 0) << origin;
        EXPECT_EQ(stream.read(2), "ab");
    }
}

TEST(FileStreamOperations, ReadAcrossTheEndReturnsWhatIsThereAndTraces)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "abc");
    FileStream stream(scratch.path("file"), 1);
    ScopedRecordingTrace trace;
    // A short read is traced as an error but still returns the three bytes it got.
    EXPECT_EQ(stream.read(1000000000), "abc");
    EXPECT_TRUE(hasLine(trace.lines(), "Error reading from file: ", kTraceError));
    EXPECT_EQ(stream.read(0), "");
    // A null buffer gives -2, which sets it apart from the -1 of a stream without a handle.
    EXPECT_EQ(stream.read(nullptr, 3), -2);
    EXPECT_TRUE(hasLine(trace.lines(), "nullptr passed.: ", kTraceError));
}

TEST(FileStreamOperations, ReadAfterWriteOnOneHandleSeesTheBytes)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("file"), 3);
    ASSERT_EQ(stream.write("hello", 5), 5);
    ASSERT_TRUE(stream.seek(0));
    EXPECT_EQ(stream.read(2), "he");
    // C streams need a reposition between a read and a following write, and the test makes none,
    // so the stream must handle the switch itself. The bytes land at position 2, so mode 3 writes
    // at the current position, not always at the end.
    EXPECT_EQ(stream.write("LL", 2), 2);
    ASSERT_TRUE(stream.seek(0));
    EXPECT_EQ(stream.read(5), "heLLo");
}

TEST(FileStreamOperations, TruncateCutsBackAndLaterWritesFollowTheCut)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("file"), 3);
    ASSERT_EQ(stream.write("abcdef", 6), 6);
    ASSERT_TRUE(stream.truncate(3));
    // The cut also moves the position from 6 to 3; otherwise XY would land behind a gap.
    EXPECT_EQ(stream.position(), 3);
    EXPECT_EQ(stream.size(), 3);
    EXPECT_EQ(stream.write("XY", 2), 2);
    EXPECT_EQ(stream.readAll(), "abcXY");
    // The file has 5 bytes by now. A cut beyond the end is refused, so truncate cannot be used to
    // grow a file.
    EXPECT_FALSE(stream.truncate(100));
    EXPECT_FALSE(stream.truncate(-1));
}

TEST(FileStreamOperations, MovingTakesEverythingAndLeavesAnEmptyStream)
{
    ScratchDirectory scratch;
    FileStream source(scratch.path("file"), 7);
    FileStream target(std::move(source));
    EXPECT_TRUE(target.isOpen());
    EXPECT_EQ(target.mode(), 7);
    EXPECT_EQ(target.path(), scratch.path("file"));
    // Looking at the moved-from stream is intended: it must give up its handle, or two streams
    // would close the same file.
    EXPECT_FALSE(source.isOpen());
    EXPECT_FALSE(source.isValid());
    EXPECT_EQ(source.mode(), 0);
    EXPECT_EQ(source.path(), "");

    FileStream assigned;
    assigned = std::move(target);
    EXPECT_TRUE(assigned.isOpen());
    EXPECT_FALSE(target.isOpen());
    EXPECT_EQ(assigned.write("ok", 2), 2);
}

TEST(FileStreamOperations, CloseForgetsTheHandleButKeepsTheValidFlag)
{
    ScratchDirectory scratch;
    FileStream stream(scratch.path("file"), 2);
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.mode(), 0);
    EXPECT_TRUE(stream.isValid());
    EXPECT_EQ(stream.write("x", 1), -1);
    // Closing is not a failure, so the same object can be opened again, even in another mode.
    EXPECT_TRUE(stream.open(1));
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
