/*
 * Checks the byte layout of a CMirlFile, the codes for malformed input, and how a file reaches the
 * disk. A file is a 1300-byte header followed by blocks, each with a 4-byte type, a 4-byte length
 * and its data. The disk tests run in a scratch directory and cover write, which replaces a file
 * and follows links, and writeNew, which must not touch a file that already has the name. For
 * writeNew the low-level file calls are swapped for fakes that refuse or fail chosen steps, then
 * put back before the results are checked.
 */
#include "parameters/mirl_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "parameters/file_publication.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using namespace testing;

// Reads the raw bytes without skipping whitespace. A file that cannot be opened gives an empty
// array, so a missing file shows up as a failed comparison and not as an exception.
ByteArray fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives a test an empty directory of its own and deletes it at the end of the scope. The path
// depends only on the random seed and the test name, so two objects alive in one test would share
// it, and the second would wipe the first. It needs a running test, because current_test_info is
// null outside one.
class ScratchDirectory {
public:
    ScratchDirectory() {
        path = std::filesystem::temp_directory_path() /
               ("kiv_mirl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run with the same seed may have left, since the tests
        // count entries and expect to start from none.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    // Counts direct entries only, with a subdirectory as one. Temporary files count too, so an
    // expected value of 1 also proves that none was left behind.
    size_t entryCount() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path),
                                                 std::filesystem::directory_iterator()));
    }
    std::filesystem::path path;
};

TEST(MirlFile, EmptyFileIsExactlyTheHeader) {
    const ByteArray bytes = CMirlFile().toBinaryData();
    ASSERT_EQ(bytes.size(), 1300u);
    // Eight letters and four zero bytes form the 12-byte magic, and the format version 1 follows,
    // low byte first.
    const ByteArray magic{'r', 'u', 'k', ' ', 'm', 'i', 'r', 'l', 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(magic.begin(), magic.end(), bytes.begin()));
    for (size_t i = magic.size(); i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "offset " << i;
    // Ties the test helper to the real output, so the malformed cases below start from a header
    // known to be valid.
    EXPECT_EQ(bytes, mirlHeader());
}

TEST(MirlFile, MalformedDataGivesTheCodeOfItsCase) {
    ByteArray wrongMagic = mirlHeader();
    wrongMagic[3] = '_';
    ByteArray eleven = mirlHeader();
    // One byte short of the magic. Too short for the magic and a wrong magic share one code, since
    // neither can be recognised as this format.
    eleven.resize(11);
    ByteArray magicOnly = mirlHeader();
    magicOnly.resize(12);
    ByteArray fifteen = mirlHeader();
    fifteen.resize(15);
    // The device-type code occupies offsets 272 to 275, so 275 bytes cut its last byte and 276 is
    // the shortest length that parses.
    ByteArray short275 = mirlHeader();
    short275.resize(275);
    ByteArray blockHeaderCut = mirlHeader();
    // Three bytes do not even fill the 4-byte block type.
    blockHeaderCut.insert(blockHeaderCut.end(), {1, 0, 0});
    ByteArray blockLengthCut = mirlHeader();
    blockLengthCut.insert(blockLengthCut.end(), {1, 0, 0, 0, 4, 0, 0});
    ByteArray lengthOneTooMany = mirlHeader();
    appendBlock(lengthOneTooMany, 1, ByteArray(10, 7));
    // The block starts at 1300 and its length field at 1304, so this raises the stated length from
    // 10 to 11 with only 10 data bytes present.
    lengthOneTooMany[1304] = 11;
    ByteArray hugeLength = mirlHeader();
    appendBlock(hugeLength, 1, ByteArray(16, 7));
    // The data begins at offset 1308, and 1308 plus 0xFFFFFFF8 wraps to 1300 in 32 bits. That lies
    // inside the 1324-byte file, so a check on the wrapped end position would accept the block.
    // With 0xFFFFFFFF the sum wraps to 1307, with the same effect.
    hugeLength[1304] = 0xF8;
    hugeLength[1305] = hugeLength[1306] = hugeLength[1307] = 0xFF;
    ByteArray fullLength = hugeLength;
    fullLength[1304] = 0xFF;

    struct Case {
        const char* name;
        ByteArray data;
        uint32_t expected;
    };
    // The expected codes show the order of the checks: the magic first, then the version, then the
    // remaining lengths. Version 0xFFFFFFFF must count as newer, which fails if it is compared as
    // a signed number, where it would be -1 and look older.
    const Case cases[] = {
        {"empty", {}, ResultCode::ERR_NOT_SUPPORTED},
        {"11 bytes", eleven, ResultCode::ERR_NOT_SUPPORTED},
        {"wrong magic", wrongMagic, ResultCode::ERR_NOT_SUPPORTED},
        {"magic only", magicOnly, ResultCode::ERR_FILE_READ},
        {"15 bytes", fifteen, ResultCode::ERR_FILE_READ},
        {"format version 0", mirlHeader(0), ResultCode::ERR_PROJECT_OLDER},
        {"format version 2", mirlHeader(2), ResultCode::ERR_PROJECT_NEWER},
        {"format version 0xFFFFFFFF", mirlHeader(0xFFFFFFFFu), ResultCode::ERR_PROJECT_NEWER},
        {"275 bytes", short275, ResultCode::ERR_FILE_READ},
        {"block header cut after type", blockHeaderCut, ResultCode::ERR_FILE_READ},
        {"block header cut in length", blockLengthCut, ResultCode::ERR_FILE_READ},
        {"block length one too many", lengthOneTooMany, ResultCode::ERR_FILE_READ},
        {"block length 0xFFFFFFF8", hugeLength, ResultCode::ERR_FILE_READ},
        {"block length 0xFFFFFFFF", fullLength, ResultCode::ERR_FILE_READ},
    };
    for (const Case& c : cases) {
        CMirlFile file;
        EXPECT_EQ(file.setFromBinaryData(c.data), c.expected) << c.name;
    }
}

TEST(MirlFile, ShortValidFilesParseWithoutBlocks) {
    // 276 bytes end right after the device-type code, 1000 end in the zero padding, and 1300 is
    // the full header. Missing padding is accepted.
    for (size_t size : {size_t{276}, size_t{1000}, size_t{1300}}) {
        ByteArray bytes = mirlHeader(1, 0x0009);
        bytes.resize(size);
        CMirlFile file;
        // Parsing has to clear what the object held before, so this text must be gone afterwards.
        file.creator = "left over";
        ASSERT_EQ(file.setFromBinaryData(bytes), 0u) << size;
        EXPECT_EQ(file.deviceTypeCode, 9);
        EXPECT_TRUE(file.blocks.empty());
        EXPECT_TRUE(file.creator.empty());
    }
}

TEST(MirlFile, TypeAndDeviceCodeKeepTheirLow16Bits) {
    ByteArray bytes = mirlHeader();
    bytes[272] = 5;
    // The stored value becomes 0x00770005, of which only the low 16 bits, 5, are kept. The block
    // type 0x00010001 below is reduced to 1 in the same way.
    bytes[274] = 0x77;  // upper half of the stored device-type code
    appendBlock(bytes, 0x00010001u, ByteArray{1, 2, 3});
    // The data of this block would start exactly at the end of the file, so a bounds check that
    // demands at least one more byte would reject it.
    appendBlock(bytes, 7, ByteArray{});  // length 0 at the very end
    CMirlFile file;
    ASSERT_EQ(file.setFromBinaryData(bytes), 0u);
    EXPECT_EQ(file.deviceTypeCode, 5);
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[0].type, 1);
    EXPECT_EQ(file.blocks[0].data, (ByteArray{1, 2, 3}));
    EXPECT_EQ(file.blocks[1].type, 7);
    EXPECT_TRUE(file.blocks[1].data.empty());
    EXPECT_EQ(file.blocksOfType(1).size(), 1u);
    EXPECT_TRUE(file.blocksOfType(3).empty());
}

TEST(MirlFile, LongCreatorIsCutTo256BytesAndNotReadBack) {
    ScratchDirectory dir;
    CMirlFile file;
    file.creator = std::string(300, 'c');
    file.deviceTypeCode = 4;
    file.blocks.push_back(MirlBlock{1, ByteArray{9, 8, 7}});
    file.blocks.push_back(MirlBlock{3, ByteArray(40, 1)});
    const ByteArray bytes = file.toBinaryData();
    ASSERT_EQ(bytes.size(), 1300u + 8 + 3 + 8 + 40);
    // The creator field spans offsets 16 to 271. All 256 bytes are filled with no terminating
    // zero, and the device code right behind it must stay intact.
    for (size_t i = 16; i < 272; ++i) ASSERT_EQ(bytes[i], 'c') << i;
    EXPECT_EQ(bytes[272], 4);

    const std::string path = dir.file("set.mirl");
    ASSERT_EQ(file.write(path), 0u);
    EXPECT_EQ(fileBytes(path), bytes);
    CMirlFile back;
    ASSERT_EQ(back.read(path), 0u);
    // The creator is written but not restored on reading, so the two objects are compared field by
    // field.
    EXPECT_TRUE(back.creator.empty());
    EXPECT_EQ(back.deviceTypeCode, 4);
    EXPECT_EQ(back.blocks, file.blocks);
}

TEST(MirlFile, ReadFailuresGiveOpenAndReadCodes) {
    ScratchDirectory dir;
    CMirlFile file;
    EXPECT_EQ(file.read(dir.file("missing.mirl")), ResultCode::ERR_FILE_OPEN);
    std::filesystem::create_directory(dir.path / "folder.mirl");
    EXPECT_EQ(file.read(dir.file("folder.mirl")), ResultCode::ERR_FILE_READ);
    // Neither may block or read without end.
    ASSERT_EQ(mkfifo(dir.file("pipe.mirl").c_str(), 0600), 0);
    // A plain open of a pipe for reading waits for a writer, and none exists here, so a blocking
    // read would hang the test. The zero device below has no end, so reading until the end would
    // not return.
    EXPECT_EQ(file.read(dir.file("pipe.mirl")), ResultCode::ERR_FILE_READ);
    if (std::filesystem::exists("/dev/zero")) {
        EXPECT_EQ(file.read("/dev/zero"), ResultCode::ERR_FILE_READ);
    }
}

// Follows links, so for a link this gives the mode of the file behind it.
std::filesystem::perms modeOf(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

// Searches subdirectories as well, because a write through a link may place its temporary file
// beside the real file and not beside the link.
bool anyTemporaryFileUnder(const std::filesystem::path& root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".tmp") return true;
    return false;
}

TEST(MirlFile, WriteTargetsAndTheirCodes) {
    namespace fs = std::filesystem;
    using fs::perms;
    const bool root = ::geteuid() == 0;  // root may write a read-only file, as its open would
    CMirlFile written;
    written.deviceTypeCode = 6;
    const ByteArray old{'o', 'l', 'd'};
    // The text is written before the mode is set, because a file that is already 0444 could not be
    // opened for writing. Setting the mode explicitly also keeps the umask out of the result.
    const auto existing = [&](const fs::path& path, perms mode) {
        std::ofstream(path) << "old";
        fs::permissions(path, mode);
    };

    struct Case {
        const char* name;
        // Prepares the scratch directory; returns the path to write and the file whose
        // contents the write must give (empty: none, the write must fail and change nothing).
        std::function<std::pair<fs::path, fs::path>(const fs::path& dir)> prepare;
        uint32_t expected;
        // The permission bits the written file must have; none: not checked.
        perms mode;
    };
    const Case cases[] = {
        {"new file", [](const fs::path& d) { return std::make_pair(d / "new.mirl", d / "new.mirl"); }, 0, perms::none},
        {"private file keeps 0600",
         [&](const fs::path& d) { existing(d / "a.mirl", perms(0600)); return std::make_pair(d / "a.mirl", d / "a.mirl"); },
         0, perms(0600)},
        {"group-readable file keeps 0640",
         [&](const fs::path& d) { existing(d / "a.mirl", perms(0640)); return std::make_pair(d / "a.mirl", d / "a.mirl"); },
         0, perms(0640)},
        {"executable file keeps 0755",
         [&](const fs::path& d) { existing(d / "a.mirl", perms(0755)); return std::make_pair(d / "a.mirl", d / "a.mirl"); },
         0, perms(0755)},
        {"read-only file",
         [&](const fs::path& d) {
             // Replacing a file by renaming another over it needs write permission on the
             // directory only, so refusing this target takes a check of the file itself. Root
             // passes such a check, hence the two expected outcomes.
             existing(d / "a.mirl", perms(0444));
             return std::make_pair(d / "a.mirl", root ? d / "a.mirl" : fs::path());
         },
         root ? 0u : ResultCode::ERR_FILE_OPEN, perms(0444)},
        {"relative link to a file",
         [&](const fs::path& d) {
             existing(d / "real.mirl", perms(0600));
             // The target is relative to the directory of the link, so resolving it against the
             // working directory of the process would miss the file.
             fs::create_symlink("real.mirl", d / "link.mirl");
             return std::make_pair(d / "link.mirl", d / "real.mirl");
         },
         0, perms(0600)},
        {"absolute link into another directory",
         [&](const fs::path& d) {
             fs::create_directory(d / "elsewhere");
             existing(d / "elsewhere" / "real.mirl", perms(0640));
             fs::create_symlink(d / "elsewhere" / "real.mirl", d / "link.mirl");
             return std::make_pair(d / "link.mirl", d / "elsewhere" / "real.mirl");
         },
         0, perms(0640)},
        {"chain of links",
         [&](const fs::path& d) {
             existing(d / "real.mirl", perms(0600));
             fs::create_symlink("real.mirl", d / "one.mirl");
             fs::create_symlink("one.mirl", d / "two.mirl");
             return std::make_pair(d / "two.mirl", d / "real.mirl");
         },
         0, perms(0600)},
        {"link to a missing file",
         [](const fs::path& d) {
             // The link dangles, and the write must create the file it names while the link itself
             // stays.
             fs::create_symlink("later.mirl", d / "link.mirl");
             return std::make_pair(d / "link.mirl", d / "later.mirl");
         },
         0, perms::none},
        {"name as long as a name can be",
         [](const fs::path& d) {
             // 250 characters plus the 5 of the extension make 255, the usual limit for one name.
             // A temporary name made by adding a suffix to this one would be too long.
             const fs::path path = d / (std::string(250, 'n') + ".mirl");
             return std::make_pair(path, path);
         },
         0, perms::none},
        {"link loop",
         [](const fs::path& d) {
             fs::create_symlink("b.mirl", d / "a.mirl");
             fs::create_symlink("a.mirl", d / "b.mirl");
             return std::make_pair(d / "a.mirl", fs::path());
         },
         ResultCode::ERR_FILE_OPEN, perms::none},
        {"directory",
         [](const fs::path& d) {
             fs::create_directory(d / "folder.mirl");
             // Gives the directory some content, so the comparison of entries before and after
             // would notice its loss.
             std::ofstream(d / "folder.mirl" / "inside") << "x";
             return std::make_pair(d / "folder.mirl", fs::path());
         },
         ResultCode::ERR_FILE_OPEN, perms::none},
        {"link to a directory",
         [](const fs::path& d) {
             fs::create_directory(d / "folder");
             fs::create_directory_symlink("folder", d / "link.mirl");
             return std::make_pair(d / "link.mirl", fs::path());
         },
         ResultCode::ERR_FILE_OPEN, perms::none},
        {"pipe",
         [](const fs::path& d) {
             // EXPECT is needed here, since ASSERT returns without a value and this lambda has to
             // return the pair.
             EXPECT_EQ(mkfifo((d / "pipe.mirl").c_str(), 0600), 0);
             return std::make_pair(d / "pipe.mirl", fs::path());
         },
         ResultCode::ERR_FILE_OPEN, perms::none},
        {"empty path", [](const fs::path&) { return std::make_pair(fs::path(), fs::path()); },
         ResultCode::ERR_FILE_OPEN, perms::none},
        {"missing directory",
         [](const fs::path& d) { return std::make_pair(d / "no/such/dir/set.mirl", fs::path()); },
         ResultCode::ERR_FILE_OPEN, perms::none},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        const auto [path, result] = c.prepare(dir.path);
        // What the directory holds before, for a failed write to leave exactly that.
        std::vector<std::pair<fs::path, fs::file_type>> before;
        // symlink_status records a link as a link. With status, a link replaced by a regular file
        // would look unchanged.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path))
            before.emplace_back(entry.path(), entry.symlink_status().type());
        // Has to be read before the write, because afterwards it could no longer be told whether
        // the link had been replaced.
        const bool wasLink = fs::is_symlink(fs::symlink_status(path));

        EXPECT_EQ(written.write(path.string()), c.expected) << c.name;
        EXPECT_FALSE(anyTemporaryFileUnder(dir.path)) << c.name;
        if (result.empty()) {
            std::vector<std::pair<fs::path, fs::file_type>> after;
            for (const auto& entry : fs::recursive_directory_iterator(dir.path))
                after.emplace_back(entry.path(), entry.symlink_status().type());
            EXPECT_EQ(after, before) << c.name;
            // Applies to the read-only file, whose old text must survive the refused write. The
            // other failing targets are not regular files or do not exist.
            if (fs::is_regular_file(fs::symlink_status(path))) {
                EXPECT_EQ(fileBytes(path.string()), old) << c.name;
            }
            continue;
        }
        EXPECT_EQ(fileBytes(result.string()), written.toBinaryData()) << c.name;
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), wasLink) << c.name << ": a link stays a link";
        if (c.mode != perms::none) {
            EXPECT_EQ(modeOf(result), c.mode) << c.name;
        }
    }
}

TEST(MirlFile, FailedWriteKeepsTheOldFile) {
    ScratchDirectory dir;
    const std::string path = dir.file("old.mirl");
    CMirlFile old;
    old.deviceTypeCode = 3;
    ASSERT_EQ(old.write(path), 0u);
    const ByteArray before = fileBytes(path);

    CMirlFile bigger;
    // The new file would need 1300 + 8 + 5000 = 6308 bytes, well past the limit of 2000 set below.
    bigger.blocks.push_back(MirlBlock{1, ByteArray(5000, 0x55)});
    // A file-size limit makes the write itself fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const uint32_t code = bigger.write(path);
    // The limit applies to the whole process, so it is lifted before any result is checked or
    // anything else is written.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(code, ResultCode::ERR_FILE_WRITE);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(dir.entryCount(), 1u) << "the temporary file must be removed";
}

TEST(MirlFile, WriteReplacesAnExistingFile) {
    ScratchDirectory dir;
    const std::string path = dir.file("set.mirl");
    // The old content is longer than the 1300 bytes that replace it, so writing over it without
    // truncating would leave a tail of z and fail the comparison.
    std::ofstream(path) << std::string(5000, 'z');
    CMirlFile file;
    file.deviceTypeCode = 8;
    ASSERT_EQ(file.write(path), 0u);
    EXPECT_EQ(fileBytes(path), file.toBinaryData());
    EXPECT_EQ(dir.entryCount(), 1u);
}

// A file system as the file calls show it: hard links and the no-replace rename refused with
// the given errors (0: the system's own call), another writer's file that appears under the
// name before it is published, and one file whose write or close fails.
struct FakeFileSystem {
    enum class Failing { nothing, temporaryWrite, targetWrite, targetClose };
    int linkError = 0;
    int renameError = 0;
    bool fileAppears = false;
    Failing failing = Failing::nothing;
    // The full path handed to writeNew. The fakes recognise the final file by comparing names with
    // it.
    std::string target;

    int links = 0;
    int renames = 0;
    int targetOpens = 0;
    // Set by fakeOpen, because write and close see only a descriptor and not a path. The value -1
    // matches no open file.
    int failingFd = -1;
    size_t writtenBeforeFailure = 0;
};

// The table of file calls holds plain functions without a context argument, so the fakes reach
// their settings and the real calls through these two globals.
FakeFileSystem* fakeFs = nullptr;
const parameters::FileCalls* systemCalls = nullptr;

bool isTemporary(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0; }

int fakeOpen(const char* path, int flags, mode_t mode) {
    const int fd = systemCalls->open(path, flags, mode);
    const bool target = path == fakeFs->target;
    // Adds 1 for each attempt on the final name, including an open that fails because the file
    // already exists.
    fakeFs->targetOpens += target;
    using Failing = FakeFileSystem::Failing;
    const Failing failing = fakeFs->failing;
    if (fd >= 0 && ((failing == Failing::temporaryWrite && isTemporary(path)) ||
                    ((failing == Failing::targetWrite || failing == Failing::targetClose) && target)))
        fakeFs->failingFd = fd;
    return fd;
}

// Fails in two steps. The first call stores half of its data and returns that short count, so the
// caller has to continue with the rest, and the next call gives ENOSPC. If the 4319 bytes of the
// test file came in one call, 2159 would land first. A size of 1 fails at once, as its half would
// be 0.
ssize_t fakeWrite(int fd, const void* data, size_t size) {
    if (fd != fakeFs->failingFd || fakeFs->failing == FakeFileSystem::Failing::targetClose)
        return systemCalls->write(fd, data, size);
    // Part of the bytes land first, as on a medium that fills up.
    if (fakeFs->writtenBeforeFailure == 0 && size > 1) {
        const ssize_t written = systemCalls->write(fd, data, size / 2);
        if (written > 0) fakeFs->writtenBeforeFailure += static_cast<size_t>(written);
        return written;
    }
    errno = ENOSPC;
    return -1;
}

int fakeClose(int fd) {
    // The descriptor is really closed before the error is reported, so the simulated failure leaks
    // nothing.
    const int result = systemCalls->close(fd);
    if (fd != fakeFs->failingFd || fakeFs->failing != FakeFileSystem::Failing::targetClose) return result;
    errno = EIO;
    return -1;
}

int fakeLink(const char* from, const char* to) {
    ++fakeFs->links;
    // The other writer's file appears at the last moment, after any earlier look at the name. It
    // is created here for the rename and in-place cases too, because the hard link is the first
    // step tried.
    if (fakeFs->fileAppears) std::ofstream(to) << "other";
    if (fakeFs->linkError == 0) return systemCalls->link(from, to);
    errno = fakeFs->linkError;
    return -1;
}

int fakeRenameNoReplace(const char* from, const char* to) {
    ++fakeFs->renames;
    if (fakeFs->renameError == 0) return systemCalls->renameNoReplace(from, to);
    errno = fakeFs->renameError;
    return -1;
}

const parameters::FileCalls kFakeCalls = {fakeOpen, fakeWrite, fakeClose, fakeLink, fakeRenameNoReplace};

// Installs the fake file system while it lives.
class FakeFileSystemInstalled {
public:
    // The settings are stored before the table is switched, since the fakes dereference them. The
    // previous table is kept for forwarding and for the destructor. Installing twice at once would
    // store the fake table as the system one, and the fakes would then call themselves without
    // end.
    explicit FakeFileSystemInstalled(FakeFileSystem& fs) {
        fakeFs = &fs;
        systemCalls = parameters::setFileCalls(&kFakeCalls);
    }
    ~FakeFileSystemInstalled() { parameters::setFileCalls(systemCalls); }
};

// The mask can be read only by setting it, so it is 0 for a moment and then restored. It belongs
// to the whole process, so no other thread should create files meanwhile.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(MirlFile, WriteNewOnFileSystemsWithoutHardLinksOrNoReplaceRenames) {
    using Failing = FakeFileSystem::Failing;
    // How far the publishing got: no step (the temporary file failed), the hard link, the
    // no-replace rename, or the file created in place.
    enum Reached { none, link, rename, inPlace };
    struct Case {
        const char* name;
        int linkError;
        int renameError;
        bool fileAppears;
        Failing failing;
        uint32_t expected;
        Reached reached;
    };
    // Only errors that mean the operation is unavailable lead on to the next step. EIO stops with
    // ERR_FILE_WRITE, and a name already taken stops with ERR_FILE_EXISTS, both without a further
    // attempt.
    const Case cases[] = {
        {"hard link", 0, 0, false, Failing::nothing, 0, link},
        {"links refused (EPERM): rename", EPERM, 0, false, Failing::nothing, 0, rename},
        {"links refused (ENOTSUP): rename", ENOTSUP, 0, false, Failing::nothing, 0, rename},
        {"links refused, rename refused (EINVAL): in place", EPERM, EINVAL, false, Failing::nothing, 0, inPlace},
        {"links refused (ENOSYS), rename refused (ENOSYS): in place", ENOSYS, ENOSYS, false, Failing::nothing, 0,
         inPlace},
        {"file appears: hard link", 0, 0, true, Failing::nothing, ResultCode::ERR_FILE_EXISTS, link},
        {"file appears: rename", EPERM, 0, true, Failing::nothing, ResultCode::ERR_FILE_EXISTS, rename},
        {"file appears: in place", EPERM, EINVAL, true, Failing::nothing, ResultCode::ERR_FILE_EXISTS, inPlace},
        {"temporary write fails: links", 0, 0, false, Failing::temporaryWrite, ResultCode::ERR_FILE_WRITE, none},
        {"temporary write fails: no links", EPERM, 0, false, Failing::temporaryWrite, ResultCode::ERR_FILE_WRITE, none},
        {"temporary write fails: neither", EPERM, EINVAL, false, Failing::temporaryWrite, ResultCode::ERR_FILE_WRITE,
         none},
        {"in place: write fails part-way", EPERM, EINVAL, false, Failing::targetWrite, ResultCode::ERR_FILE_WRITE,
         inPlace},
        {"in place: close fails", EPERM, EINVAL, false, Failing::targetClose, ResultCode::ERR_FILE_WRITE, inPlace},
        {"link fails otherwise (EIO): no fallback", EIO, 0, false, Failing::nothing, ResultCode::ERR_FILE_WRITE, link},
        {"rename fails otherwise (EIO): no fallback", EPERM, EIO, false, Failing::nothing, ResultCode::ERR_FILE_WRITE,
         rename},
    };
    CMirlFile written;
    written.deviceTypeCode = 6;
    written.blocks.push_back(MirlBlock{1, ByteArray(3000, 0x5A)});
    written.blocks.push_back(MirlBlock{3, ByteArray{1, 2, 3}});
    // A new file must get the mode an ordinary create would give, for example 0644 under a umask
    // of 022, whichever way it was published.
    const auto newFileMode = std::filesystem::perms(0666 & ~currentUmask());

    for (const Case& c : cases) {
        ScratchDirectory dir;
        FakeFileSystem fs;
        fs.linkError = c.linkError;
        fs.renameError = c.renameError;
        fs.fileAppears = c.fileAppears;
        fs.failing = c.failing;
        fs.target = dir.file("set.mirl");
        uint32_t code = 0;
        TraceCapture trace;
        {
            // The inner scope puts the system calls back before the checks below touch the files.
            FakeFileSystemInstalled installed(fs);
            code = written.writeNew(fs.target);
        }
        EXPECT_EQ(code, c.expected) << c.name;
        EXPECT_FALSE(anyTemporaryFileUnder(dir.path)) << c.name;
        // For a case that reaches the rename, these counters are 1, 1 and 0. Reaching the in-place
        // step gives 1 in all three.
        EXPECT_EQ(fs.links, c.reached >= link ? 1 : 0) << c.name;
        EXPECT_EQ(fs.renames, c.reached >= rename ? 1 : 0) << c.name;
        EXPECT_EQ(fs.targetOpens, c.reached == inPlace ? 1 : 0) << c.name;
        EXPECT_EQ(trace.has(trace::kWarning, "written in place: " + fs.target), c.reached == inPlace) << c.name;
        if (c.failing == Failing::targetWrite) {
            // Proves that an incomplete file really stood under the final name, so the empty
            // directory expected below means it was removed again.
            EXPECT_GT(fs.writtenBeforeFailure, 0u) << c.name << ": part of the file was under the name";
        }

        if (c.expected == ResultCode::ERR_FILE_EXISTS) {
            // The other writer's content must be untouched, neither replaced nor deleted during
            // cleanup.
            EXPECT_EQ(fileBytes(fs.target), (ByteArray{'o', 't', 'h', 'e', 'r'})) << c.name;
            EXPECT_EQ(dir.entryCount(), 1u) << c.name;
        } else if (c.expected != 0) {
            EXPECT_EQ(dir.entryCount(), 0u) << c.name << ": nothing under the name";
        } else {
            EXPECT_EQ(fileBytes(fs.target), written.toBinaryData()) << c.name;
            CMirlFile back;
            ASSERT_EQ(back.read(fs.target), 0u) << c.name;
            EXPECT_EQ(back.deviceTypeCode, 6) << c.name;
            EXPECT_EQ(back.blocks, written.blocks) << c.name;
            EXPECT_EQ(modeOf(fs.target), newFileMode) << c.name;
            EXPECT_EQ(dir.entryCount(), 1u) << c.name;
        }
    }
}

}  // namespace
}  // namespace kivUtilities
