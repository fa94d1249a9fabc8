#include "zarn/filestream.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "zarn/pathutil.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

// fopen text per open mode; null marks an invalid mode.
constexpr const char* kModeTexts[] = {
    /* 0 */ nullptr,
    /* 1 */ "rb",
    /* 2 */ "wb",
    /* 3 */ "r+b",
    /* 4 */ nullptr,
    /* 5 */ nullptr,
    /* 6 */ "wb",
    /* 7 */ "r+b",
};

const char* modeText(int mode)
{
    if (mode < 0 || mode >= static_cast<int>(sizeof(kModeTexts) / sizeof(kModeTexts[0]))) {
        return nullptr;
    }
    return kModeTexts[mode];
}

bool replacesContent(int mode)
{
    return (mode & 6) == 6;
}

}  // namespace

FileStream::FileStream(const std::string& path, int mode)
    : m_path(path)
    , m_valid(!path.empty())
{
    if (!m_path.empty()) {
        open(mode);
    }
}

FileStream::~FileStream()
{
    close();
}

FileStream::FileStream(FileStream&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_mode(other.m_mode)
    , m_file(other.m_file)
    , m_valid(other.m_valid)
    , m_lastAccess(other.m_lastAccess)
    , m_position(other.m_position)
{
    other.m_path.clear();
    other.m_mode = OpenModeNone;
    other.m_file = nullptr;
    other.m_valid = false;
    other.m_lastAccess = LastAccess::None;
    other.m_position = 0;
}

FileStream& FileStream::operator=(FileStream&& other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_mode = other.m_mode;
        m_file = other.m_file;
        m_valid = other.m_valid;
        m_lastAccess = other.m_lastAccess;
        m_position = other.m_position;
        other.m_path.clear();
        other.m_mode = OpenModeNone;
        other.m_file = nullptr;
        other.m_valid = false;
        other.m_lastAccess = LastAccess::None;
        other.m_position = 0;
    }
    return *this;
}

bool FileStream::open(int mode)
{
    if (m_file != nullptr) {
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::open") << "File already open.";
        return false;
    }
    if (mode == OpenModeNone) {
        return true;
    }
    const char* text = modeText(mode);
    if (text == nullptr) {
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::open") << "Invalid open mode.";
        m_valid = false;
        return false;
    }
    if (!PathUtil::createFile(m_path)) {
        m_valid = false;
        return false;
    }
    m_file = std::fopen(m_path.c_str(), text);
    if (m_file == nullptr) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::open") << "Error opening file:" << error << ".";
        m_valid = false;
        return false;
    }
    m_mode = static_cast<int16_t>(mode);
    m_valid = true;
    m_lastAccess = LastAccess::None;
    m_position = 0;
    return true;
}

void FileStream::switchAccess(LastAccess next)
{
    if (m_lastAccess != LastAccess::None && m_lastAccess != next) {
        std::fseek(m_file, 0, SEEK_CUR);
    }
    m_lastAccess = next;
}

bool FileStream::rewindEmpty()
{
    // Empties the open handle in place: deleting and reopening the file would lose the
    // handle (and the stream) whenever the reopen fails.
    if (std::fflush(m_file) != 0) {
        return false;
    }
    const int64_t size = PathUtil::openFileSize(m_file);
    // An empty file is not truncated again: ext4 takes a truncate to zero for a file being
    // replaced and makes its later close, and the removal of the working directory, wait
    // for write-back.
    if (size < 0 || (size > 0 && !PathUtil::truncateOpenFile(m_file, 0)) || std::fseek(m_file, 0, SEEK_SET) != 0) {
        return false;
    }
    m_position = 0;
    return true;
}

int64_t FileStream::write(const void* bytes, int64_t count)
{
    if (m_file == nullptr || count < 0 || (bytes == nullptr && count > 0)) {
        return -1;
    }
    if (replacesContent(m_mode)) {
        if (!rewindEmpty()) {
            ZARN_TRACE_ERROR("ruk::zarn::FileStream::write") << "Failed to truncate file.";
            return -1;
        }
        m_lastAccess = LastAccess::None;
    }
    switchAccess(LastAccess::Write);
    if (count == 0) {
        return 0;
    }
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), m_file);
    m_position += static_cast<int64_t>(written);
    if (static_cast<int64_t>(written) < count) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::write") << "Error writing to file:" << error << ".";
    }
    return static_cast<int64_t>(written);
}

int64_t FileStream::write(const std::string& bytes)
{
    return write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

int64_t FileStream::read(void* buffer, int64_t count)
{
    if (m_file == nullptr) {
        return -1;
    }
    if (buffer == nullptr) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::read") << "nullptr passed.: " << error << "\n";
        return -2;
    }
    if (count <= 0) {
        return 0;
    }
    switchAccess(LastAccess::Read);
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), m_file);
    m_position += static_cast<int64_t>(got);
    if (static_cast<int64_t>(got) < count) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::read") << "Error reading from file: " << error << "\n";
    }
    return static_cast<int64_t>(got);
}

std::string FileStream::read(int64_t count)
{
    std::string bytes;
    if (count <= 0 || m_file == nullptr) {
        return bytes;
    }
    // Never allocate for bytes that the file does not hold: a count may come from an
    // index that disagrees with its track.
    const int64_t here = position();
    const int64_t total = size();
    if (here < 0 || total < 0) {
        // Without a size the count cannot be checked: nothing is read rather than an
        // unchecked allocation.
        return bytes;
    }
    const int64_t room = std::min(count, std::max<int64_t>(total - here, 0));
    bytes.resize(static_cast<size_t>(room));
    int64_t got = room > 0 ? read(&bytes[0], room) : 0;
    if (room < count && got == room) {
        // What the caller asked for ends beyond the end of the file.
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::read") << "Error reading from file: " << error << "\n";
    }
    bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return bytes;
}

std::string FileStream::readAll()
{
    if (m_file == nullptr) {
        return std::string();
    }
    const int64_t total = size();
    if (total <= 0 || !seek(SeekStart)) {
        return std::string();
    }
    return read(total);
}

bool FileStream::seek(int origin)
{
    if (m_file == nullptr) {
        return false;
    }
    if (std::fseek(m_file, 0, origin == SeekEnd ? SEEK_END : SEEK_SET) != 0) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::seek") << "Error seeking: " << error << "\n";
        return false;
    }
    m_lastAccess = LastAccess::None;
    m_position = origin == SeekEnd ? static_cast<int64_t>(std::ftell(m_file)) : 0;
    return true;
}

int64_t FileStream::size()
{
    if (m_path.empty()) {
        return -1;
    }
    int64_t bytes = -1;
    if (m_file != nullptr) {
        // The open handle's size, buffered bytes included.
        if (m_lastAccess == LastAccess::Write) {
            std::fflush(m_file);
        }
        bytes = PathUtil::openFileSize(m_file);
    } else {
        bytes = PathUtil::fileSize(m_path);
    }
    if (bytes < 0) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::size") << "Error getting statistics: " << error << "\n";
        return -2;
    }
    return bytes;
}

bool FileStream::flush()
{
    if (m_file == nullptr) {
        return false;
    }
    if (std::fflush(m_file) != 0) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::flush") << "Error flushing: " << error << "\n";
        return false;
    }
    return true;
}

void FileStream::close()
{
    if (m_file == nullptr) {
        return;
    }
    if (std::fclose(m_file) != 0) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::FileStream::close") << "Error closing file: " << error << "\n";
    }
    m_file = nullptr;
    m_mode = OpenModeNone;
    m_lastAccess = LastAccess::None;
}

int64_t FileStream::position() const
{
    return m_file == nullptr ? -1 : m_position;
}

bool FileStream::truncate(int64_t size)
{
    if (m_file == nullptr || size < 0) {
        return false;
    }
    // Whatever a failed write left in the C runtime's buffer must reach the disk (or
    // fail) now, or it would land behind the cut later. The file must still hold the
    // bytes before the cut: a flush that lost some of them cannot be repaired here.
    std::clearerr(m_file);
    if (std::fflush(m_file) != 0) {
        std::clearerr(m_file);
        return false;
    }
    const int64_t onDisk = PathUtil::openFileSize(m_file);
    if (onDisk < size || !PathUtil::truncateOpenFile(m_file, size)
        || std::fseek(m_file, static_cast<long>(size), SEEK_SET) != 0) {
        return false;
    }
    m_lastAccess = LastAccess::None;
    m_position = size;
    return true;
}

}  // namespace zarn
}  // namespace ruk
