// FileStreamManager: every working-file stream of one open data file: the four metadata
// streams and, per data source, its index and track streams. Hands out references that
// stay valid until the manager is destroyed. No lock: reached only through its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "zarn/datasourceid.h"
#include "zarn/filestream.h"

namespace ruk {
namespace zarn {

struct DataSourceIdHash {
    size_t operator()(const DataSourceId& id) const;
};

class FileStreamManager {
public:
    // Backslashes in the path become slashes.
    explicit FileStreamManager(const std::string& workingDirectory);
    FileStreamManager(const FileStreamManager&) = delete;
    FileStreamManager& operator=(const FileStreamManager&) = delete;

    // Creates and registers the four metadata streams (mode 7); a type that already has
    // a stream keeps it.
    bool loadHeaderSection();
    // The index stream (type 100) or the track stream (any other type) of a source,
    // created on disk and opened when `create` is set and the source has none yet; else
    // the shared empty stream.
    FileStream& stream(SectionType type, const DataSourceId& id, bool create);
    // The registered metadata stream; an unopened empty one is registered when none is.
    FileStream& headerStream(SectionType type);
    // Flushes every stream; false when any flush failed (bytes that the indexes count may
    // then be missing from the disk).
    bool flush();

    std::string sectionPath(SectionType type, const DataSourceId& id) const;
    static std::string trackName(SectionType type, uint64_t deviceId, uint64_t key);

    const std::string& workingDirectory() const { return m_workingDirectory; }

    // The process-wide stream without path or handle; every operation on it fails.
    static FileStream& emptyStream();

private:
    std::string m_workingDirectory;
    std::map<int32_t, FileStream> m_headerStreams;
    std::unordered_map<DataSourceId, std::pair<FileStream, FileStream>, DataSourceIdHash> m_trackStreams;
};

}  // namespace zarn
}  // namespace ruk
