// FileStream: the library's handle on one working file of an open data file (a path, an
// open mode and a C runtime FILE). Every failure is traced and reported by the result.
// No lock: reached only through the open file that owns its stream manager.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ruk {
namespace zarn {

// Bit 1 read, bit 2 write, bit 4 replace the whole content at every write.
enum OpenMode : int16_t {
    OpenModeNone = 0,
    OpenModeRead = 1,
    OpenModeWrite = 2,
    OpenModeReadWrite = 3,
    OpenModeWriteReplace = 6,
    OpenModeReadWriteReplace = 7,
};

// The working files of an open data file; the value names the file (see
// FileStreamManager::sectionPath).
enum class SectionType : int32_t {
    FileInfo = 0,
    Devices = 1,
    DataSources = 2,
    UserData = 3,
    TrackIndex = 100,
    Track = 101,
};

class FileStream {
public:
    enum SeekOrigin { SeekStart = 0, SeekEnd = 2 };

    FileStream() = default;
    // Opens at once when the path is not empty; the valid flag says whether it did.
    FileStream(const std::string& path, int mode);
    ~FileStream();
    FileStream(FileStream&& other) noexcept;
    FileStream& operator=(FileStream&& other) noexcept;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Mode 0 succeeds without opening; 4, 5, above 7 and negative modes are invalid. A
    // missing file is first created empty, so reading modes never fail for it.
    bool open(int mode);
    // Count written, or -1 without a handle or when a rewrite (modes 6, 7) could not
    // empty the file first.
    int64_t write(const void* bytes, int64_t count);
    int64_t write(const std::string& bytes);
    // Count read, -1 without a handle, -2 for a null buffer.
    int64_t read(void* buffer, int64_t count);
    std::string read(int64_t count);
    std::string readAll();
    // Origin 2 moves to the end, any other value to the start.
    bool seek(int origin);
    // Size including bytes still buffered in the open handle; -1 for an empty path, -2
    // when the size cannot be read.
    int64_t size();
    bool flush();
    void close();
    bool isValid() const { return m_valid; }

    // The handle's position, -1 without a handle. Kept by the stream itself: asking the
    // C runtime costs a system call, once per appended sample.
    int64_t position() const;
    // Cuts the file back to `size` bytes and moves there; used to undo a short write.
    // False when the cut failed or the file no longer holds `size` bytes.
    bool truncate(int64_t size);

    const std::string& path() const { return m_path; }
    int mode() const { return m_mode; }
    bool isOpen() const { return m_file != nullptr; }

private:
    enum class LastAccess { None, Read, Write };

    // The C runtime needs a positioning call between a read and a write on one handle.
    void switchAccess(LastAccess next);
    bool rewindEmpty();

    std::string m_path;
    int16_t m_mode = OpenModeNone;
    std::FILE* m_file = nullptr;
    bool m_valid = false;
    LastAccess m_lastAccess = LastAccess::None;
    int64_t m_position = 0;
};

}  // namespace zarn
}  // namespace ruk
