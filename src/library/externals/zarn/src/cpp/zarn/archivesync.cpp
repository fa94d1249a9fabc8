#include "zarn/archivesync.h"

#include <algorithm>
#include <unordered_set>
#include <zip.h>

#include "zarn/pathutil.h"
#include "zarn/trace.h"
#include "zarn/zipfile.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kCommitFunction = "ruk::zarn::ArchiveSync::commit";
constexpr const char* kTrackPrefixes[] = {"TrackIndex_", "Track_"};

using NameSet = std::unordered_set<std::string>;

void traceZipError(zip_error_t* error)
{
    ZARN_TRACE_ERROR(kCommitFunction) << zip_error_strerror(error);
}

void traceOpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    traceZipError(&error);
    zip_error_fini(&error);
}

// Drops every pending change; the archive on disk stays as it was.
bool abandon(zip_t* archive, bool traceArchiveError)
{
    if (traceArchiveError) {
        traceZipError(zip_get_error(archive));
    }
    zip_discard(archive);
    return false;
}

// Deletes the working track files (at any depth) that no expected name names; `kept`
// gets the remaining files directly in the directory, in name order. Stops at the first
// failure.
bool removeStale(const std::string& directory, const NameSet& expected, std::vector<std::string>* kept)
{
    for (std::string& name : PathUtil::listFiles(directory, true)) {
        if (ArchiveSync::isTrackName(name) && expected.count(name) == 0) {
            if (PathUtil::remove(PathUtil::join(directory, name)) < 0) {
                ZARN_TRACE_ERROR(kCommitFunction) << "Failed to remove stale working file:" << name;
                return false;
            }
        } else if (kept != nullptr && name.find('/') == std::string::npos) {
            kept->push_back(std::move(name));
        }
    }
    return true;
}

}  // namespace

ArchiveSync::ArchiveSync(const std::string& filePath)
    : path(filePath), directory(filePath + ".tmpdir")
{
    ready = prepare();
}

ArchiveSync::~ArchiveSync()
{
    if (created && !keep) {
        PathUtil::removeAll(directory);
    }
}

const std::vector<std::string>& ArchiveSync::metadataNames()
{
    static const std::vector<std::string> names = {"FileInfo", "Devices", "DataSources", "UserData"};
    return names;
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
        if (PathUtil::exists(path)) {
            ZipFile archive(path);
            if (archive.open()) {
                names = archive.entries();
            }
        }
    } else if (source == WorkingFiles) {
        names = PathUtil::listFiles(directory, true);
    }
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return !isTrackName(name); }),
                names.end());
    return names;
}

bool ArchiveSync::removeStaleWorkingFiles(const std::vector<std::string>& expectedNames)
{
    return removeStale(directory, NameSet(expectedNames.begin(), expectedNames.end()), nullptr);
}

bool ArchiveSync::prepare()
{
    if (PathUtil::exists(directory)) {
        return false;
    }
    // 0 only when this call made the directory itself; 1 means it appeared meanwhile.
    if (PathUtil::createDirectories(directory) != 0) {
        return false;
    }
    created = true;
    ready = true;
    return true;
}

bool ArchiveSync::commit(std::vector<std::string> expectedTrackNames)
{
    if (!ready) {
        return false;
    }
    // What staging allocates (name lists and sets) is freed before the close. Held across
    // it, it left glibc trimming the heap after every member, so that each member's fresh
    // deflate state was faulted in again: a third more time for a thousand members.
    zip_t* archive = stage(std::move(expectedTrackNames));
    if (archive == nullptr) {
        return false;
    }
    if (!committed && PathUtil::exists(path)) {
        ZARN_TRACE_ERROR(kCommitFunction) << "A file appeared at the archive path:" << path;
        return abandon(archive, false);
    }
    // libzip writes a temporary file next to the archive and renames it into place.
    if (zip_close(archive) != 0) {
        return abandon(archive, true);
    }
    committed = true;
    return true;
}

zip_t* ArchiveSync::stage(std::vector<std::string> expectedTrackNames)
{
    const NameSet expected(expectedTrackNames.begin(), expectedTrackNames.end());
    std::vector<std::string> names;
    if (!removeStale(directory, expected, &names)) {
        return nullptr;
    }
    const std::vector<std::string>& tracks = expectedTrackNames;
    for (const std::vector<std::string>* wanted : {&metadataNames(), &tracks}) {
        for (const std::string& name : *wanted) {
            if (!std::binary_search(names.begin(), names.end(), name)) {
                ZARN_TRACE_ERROR(kCommitFunction) << "Missing working file:" << name;
                return nullptr;
            }
        }
    }

    if (!committed && PathUtil::exists(path)) {
        ZARN_TRACE_ERROR(kCommitFunction) << "A file appeared at the archive path:" << path;
        return nullptr;
    }
    int openError = 0;
    // Exclusive at the first commit: whatever appeared at the path meanwhile is neither
    // merged nor replaced. Later commits rewrite the archive this file wrote.
    zip_t* archive = zip_open(path.c_str(), committed ? ZIP_CHECKCONS : ZIP_CREATE | ZIP_EXCL, &openError);
    if (archive == nullptr) {
        traceOpenError(openError);
        return nullptr;
    }

    if (committed) {
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* member = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            if (member == nullptr) {
                abandon(archive, true);
                return nullptr;
            }
            if (isTrackName(member) && expected.count(member) == 0
                && zip_delete(archive, static_cast<zip_uint64_t>(i)) != 0) {
                abandon(archive, true);
                return nullptr;
            }
        }
    }

    for (const std::string& name : names) {
        const std::string file = PathUtil::join(directory, name);
        // -1: to the end of the file on every libzip version.
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        if (source == nullptr) {
            abandon(archive, true);
            return nullptr;
        }
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            abandon(archive, true);
            return nullptr;
        }
    }
    return archive;
}

bool ArchiveSync::extractTrack(uint64_t deviceId, uint64_t sourceKey)
{
    if (!ready) {
        return false;
    }
    ZipFile archive(path);
    if (!archive.open()) {
        return false;
    }
    const std::string suffix = std::to_string(deviceId) + "_" + std::to_string(sourceKey);
    const bool index = archive.extract("TrackIndex_" + suffix, directory);
    const bool track = archive.extract("Track_" + suffix, directory);
    return index && track;
}

}  // namespace zarn
}  // namespace ruk
