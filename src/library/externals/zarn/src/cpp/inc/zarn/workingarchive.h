// WorkingArchive: the working directory of one open data file ("<path>.tmpdir") and the
// zip archive at its path. The directory is made by this file or not at all, and removed
// only when this file made it; each save writes the archive with one libzip commit, so
// the archive on disk is always either absent or complete.
// No lock: owned and driven by its file, on its caller's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruk {
namespace zarn {

class WorkingArchive {
public:
    // Touches nothing on disk.
    explicit WorkingArchive(const std::string& filePath);
    // Removes the working directory with its content, when this file made it and it is
    // not to be kept.
    ~WorkingArchive();
    WorkingArchive(const WorkingArchive&) = delete;
    WorkingArchive& operator=(const WorkingArchive&) = delete;

    // Creates the working directory. False, leaving everything as it is, when anything of
    // that name exists already: it may hold another run's recording.
    bool prepare();
    bool isReady() const { return ready; }

    // Makes the archive hold exactly the working directory's files in one commit: stale
    // track files and members are dropped, every working file is added, then one close.
    // The first commit creates the archive and fails when anything stands at its path.
    // Stops at the first failure, leaving the archive as it was.
    bool commit(const std::vector<std::string>& expectedTrackNames);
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
    static bool isTrackName(const std::string& name);

private:
    std::string path;
    std::string directory;
    bool created = false;
    bool ready = false;
    bool committed = false;
    bool keep = false;
};

}  // namespace zarn
}  // namespace ruk
