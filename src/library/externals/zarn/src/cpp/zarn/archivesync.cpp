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
    const NameSet expected(expectedNames.begin(), expectedNames.end());
    for (const std::string& name : memberNames(WorkingFiles)) {
        if (expected.count(name) == 0 && PathUtil::remove(PathUtil::join(directory, name)) < 0) {
            ZARN_TRACE_ERROR(kCommitFunction) << "Failed to remove stale working file:" << name;
            return false;
        }
    }
    return true;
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

bool ArchiveSync::commit(const std::vector<std::string>& expectedTrackNames)
{
    if (!ready) {
        return false;
    }
    if (!removeStaleWorkingFiles(expectedTrackNames)) {
        return false;
    }
    const NameSet expected(expectedTrackNames.begin(), expectedTrackNames.end());
    const std::vector<std::string> names = PathUtil::listFiles(directory, false);
    const NameSet present(names.begin(), names.end());
    for (const std::vector<std::string>* wanted : {&metadataNames(), &expectedTrackNames}) {
        for (const std::string& name : *wanted) {
            if (present.count(name) == 0) {
                ZARN_TRACE_ERROR(kCommitFunction) << "Missing working file:" << name;
                return false;
            }
        }
    }

    if (!committed && PathUtil::exists(path)) {
        ZARN_TRACE_ERROR(kCommitFunction) << "A file appeared at the archive path:" << path;
        return false;
    }
    int openError = 0;
    // Exclusive at the first commit: whatever appeared at the path meanwhile is neither
    // merged nor replaced. Later commits rewrite the archive this file wrote.
    zip_t* archive = zip_open(path.c_str(), committed ? ZIP_CHECKCONS : ZIP_CREATE | ZIP_EXCL, &openError);
    if (archive == nullptr) {
        traceOpenError(openError);
        return false;
    }

    if (committed) {
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* member = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            if (member == nullptr) {
                return abandon(archive, true);
            }
            if (isTrackName(member) && expected.count(member) == 0
                && zip_delete(archive, static_cast<zip_uint64_t>(i)) != 0) {
                return abandon(archive, true);
            }
        }
    }

    for (const std::string& name : names) {
        const std::string file = PathUtil::join(directory, name);
        // -1: to the end of the file on every libzip version.
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        if (source == nullptr) {
            return abandon(archive, true);
        }
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            return abandon(archive, true);
        }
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
