#include "parameters/mirl_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/file_publication.h"

namespace kivUtilities {
namespace {

constexpr uint8_t kMagic[12] = {'r', 'u', 'k', ' ', 'm', 'i', 'r', 'l', 0, 0, 0, 0};
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kDeviceTypeOffset = 272;
constexpr uint32_t kReservedSize = 1024;

uint32_t readU32(const ByteArray& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// The file that a write to `path` replaces, as opening `path` for writing would reach it.
struct WriteTarget {
    std::filesystem::path path;  // symbolic links followed, so that the rename keeps them
    bool exists = false;
    std::filesystem::perms permissions = std::filesystem::perms::none;  // of an existing file
};

// False when `path` could not be opened for writing: a link chain that does not end, a
// directory or another file that is not a regular one (a device or a pipe is never replaced),
// or an existing file that this process may not write.
bool findWriteTarget(const std::string& path, WriteTarget& target) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40;  // as the system's own limit on a chain of links
    if (path.empty()) return false;
    std::error_code error;
    target.path = path;
    for (int links = 0;; ++links) {
        const fs::file_status own = fs::symlink_status(target.path, error);
        if (error || !fs::is_symlink(own)) break;
        if (links == kMaxLinks) return false;
        const fs::path next = fs::read_symlink(target.path, error);
        if (error) return false;
        target.path = next.is_absolute() ? next : target.path.parent_path() / next;
    }
    const fs::file_status status = fs::status(target.path, error);
    target.exists = fs::exists(status);
    if (!target.exists) return true;
    if (!fs::is_regular_file(status)) return false;
    // Opening without truncating asks the system whether the file may be written, and
    // changes nothing.
    std::FILE* probe = std::fopen(target.path.c_str(), "r+b");
    if (probe == nullptr) return false;
    std::fclose(probe);
    target.permissions = status.permissions();
    return true;
}

}  // namespace

void CMirlFile::clear() {
    creator.clear();
    deviceTypeCode = 0;
    blocks.clear();
}

ByteArray CMirlFile::toBinaryData() const {
    size_t total = kHeaderSize;
    for (const MirlBlock& block : blocks) total += 8 + block.data.size();
    ByteArray bytes;
    bytes.reserve(total);
    bytes.appendBytes(kMagic, sizeof kMagic);
    bytes.appendUInt32(kFormatVersion);
    const size_t creatorBytes = creator.size() < kCreatorSize ? creator.size() : kCreatorSize;
    bytes.appendBytes(reinterpret_cast<const uint8_t*>(creator.data()), creatorBytes);
    bytes.resize(bytes.size() + (kCreatorSize - creatorBytes), 0);
    bytes.appendUInt32(deviceTypeCode);
    bytes.resize(bytes.size() + kReservedSize, 0);
    for (const MirlBlock& block : blocks) {
        bytes.appendUInt32(block.type);
        bytes.appendUInt32(static_cast<uint32_t>(block.data.size()));
        bytes.insert(bytes.end(), block.data.begin(), block.data.end());
    }
    return bytes;
}

uint32_t CMirlFile::setFromBinaryData(const ByteArray& bytes) {
    static const char* const kFunction = "CMirlFile::setFromBinaryData";
    clear();
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_NOT_SUPPORTED);
        return ResultCode::ERR_NOT_SUPPORTED;
    }
    if (bytes.size() < 16) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_READ);
        return ResultCode::ERR_FILE_READ;
    }
    const uint32_t version = readU32(bytes, 12);
    if (version == 0) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_PROJECT_OLDER);
        return ResultCode::ERR_PROJECT_OLDER;
    }
    if (version > kFormatVersion) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_PROJECT_NEWER);
        return ResultCode::ERR_PROJECT_NEWER;
    }
    if (bytes.size() < kDeviceTypeOffset + 4) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_READ);
        return ResultCode::ERR_FILE_READ;
    }
    deviceTypeCode = static_cast<uint16_t>(readU32(bytes, kDeviceTypeOffset));

    // Lengths come from outside: every bound is taken in 64 bits before anything is copied.
    const uint64_t size = bytes.size();
    uint64_t offset = kHeaderSize;
    while (offset < size) {
        if (offset + 8 > size) {
            KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_READ);
            return ResultCode::ERR_FILE_READ;
        }
        const uint32_t type = readU32(bytes, static_cast<size_t>(offset));
        const uint64_t length = readU32(bytes, static_cast<size_t>(offset + 4));
        if (offset + 8 + length > size) {
            KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_READ);
            return ResultCode::ERR_FILE_READ;
        }
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 8);
        blocks.push_back(MirlBlock{static_cast<uint16_t>(type),
                                   ByteArray(begin, begin + static_cast<std::ptrdiff_t>(length))});
        offset += 8 + length;
    }
    return 0;
}

std::vector<ByteArray> CMirlFile::blocksOfType(uint16_t type) const {
    std::vector<ByteArray> found;
    for (const MirlBlock& block : blocks)
        if (block.type == type) found.push_back(block.data);
    return found;
}

size_t CMirlFile::countBlocksOfType(uint16_t type) const {
    size_t count = 0;
    for (const MirlBlock& block : blocks)
        if (block.type == type) ++count;
    return count;
}

uint32_t CMirlFile::read(const std::string& path) {
    static const char* const kFunction = "CMirlFile::read";
    clear();
    // A device or a pipe named as a set (/dev/zero, a FIFO) would block the open or be read
    // without end; a missing file still fails to open below.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_READ);
        return ResultCode::ERR_FILE_READ;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_OPEN);
        return ResultCode::ERR_FILE_OPEN;
    }
    ByteArray bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.appendBytes(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_READ);
        return ResultCode::ERR_FILE_READ;
    }
    return setFromBinaryData(bytes);
}

uint32_t CMirlFile::write(const std::string& path) const {
    static const char* const kFunction = "CMirlFile::write";
    const ByteArray bytes = toBinaryData();

    // The old file stays untouched until the new one has been written, flushed and
    // closed without error; only then is it renamed over the target. The replaced file's
    // permission bits are set before any byte is written, so that the contents of a
    // private file are never readable by others.
    WriteTarget target;
    if (!findWriteTarget(path, target)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_OPEN);
        return ResultCode::ERR_FILE_OPEN;
    }
    std::string temporary;
    if (uint32_t failed =
            parameters::writeTemporary(target.path, bytes, target.exists ? &target.permissions : nullptr, temporary)) {
        KIV_TRACE_ERROR_CODE(kFunction, failed);
        return failed;
    }
    if (std::rename(temporary.c_str(), target.path.c_str()) != 0) {
        std::remove(temporary.c_str());
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_WRITE);
        return ResultCode::ERR_FILE_WRITE;
    }
    return 0;
}

uint32_t CMirlFile::writeNew(const std::string& path) const {
    static const char* const kFunction = "CMirlFile::writeNew";
    namespace fs = std::filesystem;
    std::error_code error;
    if (path.empty() || fs::exists(fs::symlink_status(path, error))) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_EXISTS);
        return ResultCode::ERR_FILE_EXISTS;
    }
    const ByteArray bytes = toBinaryData();
    std::string temporary;
    if (uint32_t failed = parameters::writeTemporary(fs::path(path), bytes, nullptr, temporary)) {
        KIV_TRACE_ERROR_CODE(kFunction, failed);
        return failed;
    }
    parameters::PublishForm form = parameters::PublishForm::hardLink;
    const uint32_t code = parameters::publishNew(temporary, path, bytes, form);
    if (form == parameters::PublishForm::createInPlace) {
        KIV_TRACE(trace::kWarning, kFunction,
                  "Neither a hard link nor a rename that keeps an existing file is possible here; the file is "
                  "written in place: " + path);
    }
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    }
    return 0;
}

}  // namespace kivUtilities
