#include "parameters/file_publication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "kivUtilities/result.h"

namespace kivUtilities {
namespace parameters {
namespace {

int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t systemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int systemClose(int fd) { return ::close(fd); }
int systemLink(const char* from, const char* to) { return ::link(from, to); }
int systemRenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

constexpr FileCalls kSystemCalls = {systemOpen, systemWrite, systemClose, systemLink, systemRenameNoReplace};
std::atomic<const FileCalls*> installedCalls{&kSystemCalls};

// FAT and exFAT, many network shares and some FUSE file systems have no hard links.
bool linksRefusedHere(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// A kernel or file system without the no-replace flag.
bool noReplaceRefusedHere(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// A name beside the target, so that the final rename stays within one file system; it does
// not grow with the target's name, which may already be as long as a name can be.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target, unsigned attempt) {
    static std::atomic<uint32_t> counter{0};
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char name[48];
    std::snprintf(name, sizeof name, ".mirl.%08x%04x%02x.tmp", static_cast<uint32_t>(ticks ^ (ticks >> 32)),
                  counter.fetch_add(1) & 0xFFFFu, attempt & 0xFFu);
    return target.parent_path() / name;
}

}  // namespace

const FileCalls& fileCalls() { return *installedCalls.load(); }

const FileCalls* setFileCalls(const FileCalls* calls) {
    return installedCalls.exchange(calls != nullptr ? calls : &kSystemCalls);
}

uint32_t createFile(const std::string& path, const ByteArray& bytes, const std::filesystem::perms* permissions) {
    const FileCalls& calls = fileCalls();
    int fd = -1;
    do {
        fd = calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EEXIST ? ResultCode::ERR_FILE_EXISTS : ResultCode::ERR_FILE_OPEN;
    bool ok = permissions == nullptr ||
              ::fchmod(fd, static_cast<mode_t>(*permissions & std::filesystem::perms::mask)) == 0;
    const uint8_t* data = bytes.data();
    size_t left = bytes.size();
    while (ok && left > 0) {
        const ssize_t written = calls.write(fd, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            ok = false;
        }
    }
    ok = calls.close(fd) == 0 && ok;
    if (ok) return 0;
    ::unlink(path.c_str());
    return ResultCode::ERR_FILE_WRITE;
}

uint32_t writeTemporary(const std::filesystem::path& target, const ByteArray& bytes,
                        const std::filesystem::perms* permissions, std::string& temporary) {
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        temporary = temporaryPathFor(target, attempt).string();
        const uint32_t code = createFile(temporary, bytes, permissions);
        if (code != ResultCode::ERR_FILE_EXISTS) return code;
    }
    return ResultCode::ERR_FILE_OPEN;
}

uint32_t publishNew(const std::string& temporary, const std::string& path, const ByteArray& bytes,
                    PublishForm& form) {
    const FileCalls& calls = fileCalls();
    // A link or a no-replace rename puts the complete file under the name at once or not at
    // all, and neither replaces a file that another writer put there meanwhile.
    form = PublishForm::hardLink;
    if (calls.link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    int error = errno;
    if (linksRefusedHere(error)) {
        form = PublishForm::renameNoReplace;
        if (calls.renameNoReplace(temporary.c_str(), path.c_str()) == 0) return 0;
        error = errno;
        if (noReplaceRefusedHere(error)) {
            // The last resort, whose file shows under the name while it is written. The
            // temporary goes first: on a nearly full medium its space is needed.
            form = PublishForm::createInPlace;
            ::unlink(temporary.c_str());
            return createFile(path, bytes, nullptr);
        }
    }
    ::unlink(temporary.c_str());
    return error == EEXIST ? ResultCode::ERR_FILE_EXISTS : ResultCode::ERR_FILE_WRITE;
}

}  // namespace parameters
}  // namespace kivUtilities
