// One libzip archive of an open data file: open, commit by closing, add a working file
// as a member, delete, extract and list members; libzip's errors go to the trace.
// No lock: used only by the owning file's ArchiveSync, on its caller's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zip;
struct zip_error;

namespace ruk {
namespace zarn {

class ZipFile {
public:
    explicit ZipFile(const std::string& archivePath);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool open();
    // Writes every pending change; on failure the changes are discarded and the handle
    // is gone until the next open().
    bool close();
    bool addFile(const std::string& baseDirectory, const std::string& memberName);
    // An absent member counts as removed.
    bool remove(const std::string& memberName);
    // Writes the member below destinationDirectory only: names that could leave it
    // (a ".." component, a leading separator, a backslash, a drive letter) are refused.
    bool extract(const std::string& memberName, const std::string& destinationDirectory);
    std::vector<std::string> entries() const;
    // Traces the given libzip error, or the archive's own when none is given.
    void handleZipError(zip_error* error = nullptr) const;

    bool isOpen() const { return m_isOpen; }
    const std::string& archivePath() const { return m_archivePath; }

    // True when a member of this name stays inside any destination it is extracted to.
    static bool isSafeMemberName(const std::string& memberName);

private:
    uint32_t m_chunkSize = 0x100000;
    uint32_t m_nameFlags = 0;
    std::string m_archivePath;
    zip* m_handle = nullptr;
    std::vector<uint8_t> m_readBuffer;
    bool m_isOpen = false;
};

}  // namespace zarn
}  // namespace ruk
