#include "private/coreprivate.h"

#include <algorithm>
#include <utility>

#include "private/fileprivate.h"
#include "zarn/core.h"
#include "zarn/file.h"
#include "zarn/pathutil.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kFileFunction = "ruk::zarn::CorePrivate::file";
constexpr const char* kReleaseFunction = "ruk::zarn::CorePrivate::releaseFile";

}  // namespace

CorePrivate::CorePrivate() { setName("ruk::zarn::Core"); }

CorePrivate::~CorePrivate() = default;

std::size_t CorePrivate::openFileCount() const
{
    std::lock_guard<std::recursive_mutex> lock(coreMutex);
    return registry.size();
}

void CorePrivate::dropRegistry()
{
    std::vector<std::shared_ptr<FilePrivate>> open;
    {
        std::lock_guard<std::recursive_mutex> lock(coreMutex);
        open.swap(registry);
    }
    open.clear();
}

std::shared_ptr<FilePrivate> CorePrivate::file(const std::string& path, const FileInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(coreMutex);
    if (PathUtil::exists(path)) {
        setError(Error::FileAlreadyExists, ZARN_LOCATION(kFileFunction), "File is already open [", path, "]");
        return nullptr;
    }
    for (const std::shared_ptr<FilePrivate>& open : registry) {
        if (open->path() == path) {
            setError(Error::FileAlreadyOpen, ZARN_LOCATION(kFileFunction), "File is already open [", path, "]");
            return nullptr;
        }
    }
    std::shared_ptr<FilePrivate> file = FilePrivate::create(path, info);
    // Only a file whose working directory this call made, with its metadata streams, is
    // registered; any other is destroyed here and removes only what it made itself.
    if (!file->isReady()) {
        setError(Error::FileOpen, ZARN_LOCATION(kFileFunction), "Failed to create file [", path, "]");
        return nullptr;
    }
    registry.push_back(file);
    return file;
}

bool CorePrivate::releaseFile(const File& handle, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(coreMutex);
    std::shared_ptr<FilePrivate> file = handle.filePrivate();
    if (!file || !handle.isValid()) {
        setError(Error::InvalidObject, ZARN_LOCATION(kReleaseFunction), "Failed to release file [",
                 file ? file->path() : std::string(), "]");
        return false;
    }
    const std::string path = file->path();
    // Judged by identity: the registry holds this very file, whichever thread made it.
    const auto registered = std::find(registry.begin(), registry.end(), file);
    if (registered == registry.end()) {
        setError(Error::ItemNotFound, ZARN_LOCATION(kReleaseFunction), "Failed to release file [", path, "]");
        return false;
    }

    bool ok = true;
    if (mode == Core::Save) {
        bool saved = false;
        {
            std::lock_guard<std::recursive_mutex> fileLock(file->mutex());
            saved = file->save();
            if (!saved) {
                // The working directory holds the only copy of the recording.
                file->archive().keepWorkingDirectory();
            }
        }
        if (!saved) {
            ok = false;
            setError(Error::FileSaveFailed, ZARN_LOCATION(kReleaseFunction), "Failed to release file [", path, "]");
        }
    }

    // Only an archive that this file committed itself may be deleted: anything else at
    // the path belongs to someone else.
    const bool ownArchive = file->archive().hasCommitted();
    registry.erase(registered);
    // The file is destroyed here unless another thread holds it for a moment; then it
    // goes when that thread lets it go.
    file.reset();

    if (mode == Core::Delete && ownArchive && PathUtil::exists(path) && PathUtil::remove(path) != 0) {
        setError(Error::FileRemove, ZARN_LOCATION(kReleaseFunction), "Failed to release file [", path, "]");
        ok = false;
    }
    return ok;
}

}  // namespace zarn
}  // namespace ruk
