// ArchiveSync: the working directory of one open data file ("<path>.tmpdir") and the zip
// archive at its path. The directory is made by this file or not at all, and removed only
// when this file made it; each save writes the archive with one libzip commit, so the
// archive on disk is always either absent or complete, and never one this file did not
// write.
// No lock: owned and driven by its file, on its caller's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zip;

namespace ruk {
namespace zarn {

class ArchiveSync {
public:
    enum MemberSource { ArchiveMembers = 1, WorkingFiles = 2 };

    // Creates the working directory. Not ready, leaving everything as it is, when
    // anything stands at the directory's path: it may hold another run's recording. An
    // archive already at the file's path is only read (a track brought back), never
    // written.
    explicit ArchiveSync(const std::string& filePath);
    // Removes the working directory with its content, when this file made it and it is
    // not to be kept.
    ~ArchiveSync();
    ArchiveSync(const ArchiveSync&) = delete;
    ArchiveSync& operator=(const ArchiveSync&) = delete;

    bool isReady() const { return ready; }

    // Track names ("TrackIndex_..." / "Track_...") of the archive (1) or of the working
    // directory (2); any other source gives none.
    std::vector<std::string> memberNames(int source) const;
    // Deletes the working track files that no expected name names; stops at the first
    // failure.
    bool removeStaleWorkingFiles(const std::vector<std::string>& expectedNames);
    // Makes the archive hold exactly the working directory's files in one commit: stale
    // track files and members are dropped, every working file is added, then one close.
    // The first commit creates the archive and fails when anything stands at its path.
    // Stops at the first failure, leaving the archive as it was.
    bool commit(std::vector<std::string> expectedTrackNames);
    // Writes the source's two members over the working files of the same names.
    bool extractTrack(uint64_t deviceId, uint64_t sourceKey);

    // True once a commit of this file wrote the archive at the path.
    bool hasCommitted() const { return committed; }
    // The working directory stays on disk when this object goes (after a failed save:
    // it holds the only copy of the recorded samples).
    void keepWorkingDirectory() { keep = true; }
    bool keepsWorkingDirectory() const { return keep; }

    const std::string& workingDirectory() const { return directory; }
    const std::string& archivePath() const { return path; }

    // The metadata files that every working directory holds.
    static const std::vector<std::string>& metadataNames();
    // The file part of the name begins with a track prefix.
    static bool isTrackName(const std::string& name);

private:
    bool prepare();
    // Everything of a commit but the close: the archive opened with every change
    // pending, or null after a failure (nothing changed on disk).
    struct zip* stage(std::vector<std::string> expectedTrackNames);

    std::string path;
    std::string directory;
    bool created = false;
    bool ready = false;
    bool committed = false;
    bool keep = false;
};

}  // namespace zarn
}  // namespace ruk
