// Core: the entry of the data-file library, one per process. It creates new Zarn files
// and releases them with save or delete. Any thread may call it: its recursive mutex
// serialises newFile and releaseFile and is taken before a file's.
#pragma once

#include <string>

#include "zarn/file.h"
#include "zarn/fileinfo.h"
#include "zarn/object.h"

namespace ruk {
namespace zarn {

class CorePrivate;

class Core : public Object {
public:
    enum ReleaseMode : int {
        // Save the file to its path, then release it.
        Save = 1,
        // Release the file; an archive that it saved itself is deleted again.
        Delete = 2,
    };

    // Built on the first call; destroyed when the library is unloaded, after the files
    // still open (which are not saved).
    static Core& instance();

    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core() override;

    bool isValid() const override { return true; }

    // A new open file at a path where nothing exists yet; invalid on failure.
    File newFile(const std::string& path, const FileInfo& info);
    // Releases the file with the mode (any other value: release only); every handle of
    // the file is invalid afterwards. False when the file was not open, or its save or
    // delete failed; a failed save keeps the working directory with the recorded data.
    bool releaseFile(const File& file, int mode);

private:
    Core();

    CorePrivate* d;
};

}  // namespace zarn
}  // namespace ruk
