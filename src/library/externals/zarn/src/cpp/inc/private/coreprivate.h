// CorePrivate: the registry of open files behind the Core, the only lasting owner of each
// file. Every operation runs under its recursive mutex, which comes before a file's mutex
// and the trace holder's in the library's lock order.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "private/objectprivate.h"

namespace ruk {
namespace zarn {

class File;
class FileInfo;
class FilePrivate;

class CorePrivate : public ObjectPrivate {
public:
    CorePrivate();
    ~CorePrivate() override;

    // Creates and registers a new file; null on failure (the reason recorded here).
    std::shared_ptr<FilePrivate> file(const std::string& path, const FileInfo& info);
    bool releaseFile(const File& file, int mode);
    // Destroys every open file unsaved.
    void dropRegistry();

    std::size_t openFileCount() const;
    std::recursive_mutex& mutex() const { return coreMutex; }

private:
    std::vector<std::shared_ptr<FilePrivate>> registry;
    mutable std::recursive_mutex coreMutex;
};

}  // namespace zarn
}  // namespace ruk
