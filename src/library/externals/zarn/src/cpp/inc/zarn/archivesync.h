// Keeps an open data file's working directory ("<path>.tmpdir") and its zip archive in
// line: removes stale track members, adds the working files, brings a track back.
// No lock: owned and driven by the open file, on its caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruk {
namespace zarn {

class ZipFile;

class ArchiveSync {
public:
    enum MemberSource { ArchiveMembers = 1, WorkingFiles = 2 };

    explicit ArchiveSync(const std::string& filePath);
    // Closes (writes) the archive, then removes the working directory.
    ~ArchiveSync();
    ArchiveSync(const ArchiveSync&) = delete;
    ArchiveSync& operator=(const ArchiveSync&) = delete;

    // Track names ("TrackIndex_..." / "Track_...") of the archive (1) or of the working
    // directory (2); any other source gives none.
    std::vector<std::string> memberNames(int source) const;
    bool removeStaleArchiveEntries(const std::vector<std::string>& expectedNames);
    bool removeStaleWorkingFiles(const std::vector<std::string>& expectedNames);
    bool addWorkingFiles();
    bool extractTrack(uint64_t deviceId, uint64_t sourceKey);

    bool isReady() const { return m_ready; }
    const std::string& workingDirectory() const { return m_workingDirectory; }
    const std::string& archivePath() const { return m_archivePath; }

    static bool isTrackName(const std::string& name);

private:
    bool commit();

    std::string m_workingDirectory;
    std::string m_archivePath;
    std::unique_ptr<ZipFile> m_zipFile;
    bool m_ready = false;
};

}  // namespace zarn
}  // namespace ruk
