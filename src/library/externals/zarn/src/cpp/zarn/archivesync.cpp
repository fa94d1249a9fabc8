#include "zarn/archivesync.h"

#include <algorithm>

#include "zarn/pathutil.h"
#include "zarn/zipfile.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kTrackPrefixes[] = {"TrackIndex_", "Track_"};

bool isStale(const std::string& name, const std::vector<std::string>& expectedNames)
{
    return std::find(expectedNames.begin(), expectedNames.end(), name) == expectedNames.end();
}

}  // namespace

ArchiveSync::ArchiveSync(const std::string& filePath)
    : m_workingDirectory(filePath + ".tmpdir")
    , m_archivePath(filePath)
    , m_zipFile(new ZipFile(filePath))
{
    if (m_zipFile->open()) {
        const int removed = PathUtil::removeAll(m_workingDirectory);
        const int created = removed >= 0 ? PathUtil::createDirectories(m_workingDirectory) : -1;
        m_ready = removed >= 0 && created >= 0;
    }
}

ArchiveSync::~ArchiveSync()
{
    m_zipFile->close();
    m_zipFile.reset();
    PathUtil::removeAll(m_workingDirectory);
}

bool ArchiveSync::isTrackName(const std::string& name)
{
    const std::string file = PathUtil::split(name).second;
    for (const char* prefix : kTrackPrefixes) {
        if (file.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ArchiveSync::memberNames(int source) const
{
    std::vector<std::string> names;
    if (source == ArchiveMembers) {
        names = m_zipFile->entries();
    } else if (source == WorkingFiles) {
        names = PathUtil::listFiles(m_workingDirectory, true);
    }
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return !isTrackName(name); }),
                names.end());
    return names;
}

bool ArchiveSync::commit()
{
    const bool closed = m_zipFile->close();
    const bool reopened = m_zipFile->open();
    return closed && reopened;
}

bool ArchiveSync::removeStaleArchiveEntries(const std::vector<std::string>& expectedNames)
{
    std::vector<std::string> stale;
    for (const std::string& name : memberNames(ArchiveMembers)) {
        if (isStale(name, expectedNames)) {
            stale.push_back(name);
        }
    }
    if (stale.empty()) {
        return true;
    }
    for (const std::string& name : stale) {
        if (!m_zipFile->remove(name)) {
            return false;
        }
    }
    return commit();
}

bool ArchiveSync::removeStaleWorkingFiles(const std::vector<std::string>& expectedNames)
{
    for (const std::string& name : memberNames(WorkingFiles)) {
        if (isStale(name, expectedNames) && PathUtil::remove(PathUtil::join(m_workingDirectory, name)) < 0) {
            return false;
        }
    }
    return true;
}

bool ArchiveSync::addWorkingFiles()
{
    bool ok = true;
    for (const std::string& name : PathUtil::listFiles(m_workingDirectory, false)) {
        const bool added = m_zipFile->addFile(m_workingDirectory, name);
        const bool committed = commit();
        ok = ok && added && committed;
    }
    return ok;
}

bool ArchiveSync::extractTrack(uint64_t deviceId, uint64_t sourceKey)
{
    const std::string suffix = std::to_string(deviceId) + "_" + std::to_string(sourceKey);
    const bool index = m_zipFile->extract(std::string(kTrackPrefixes[0]) + suffix, m_workingDirectory);
    const bool track = m_zipFile->extract(std::string(kTrackPrefixes[1]) + suffix, m_workingDirectory);
    return index && track;
}

}  // namespace zarn
}  // namespace ruk
