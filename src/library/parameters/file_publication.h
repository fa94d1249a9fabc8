// How a .mirl file reaches the disk: a temporary file beside its target, written in full,
// and for a new file the step that makes it appear under its name without ever replacing
// one. The calls that decide how such a write ends (open, write, close, link and the
// no-replace rename) go through one table, which only tests replace (setFileCalls).
// Callable from any thread; the table is installed process-wide.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/byte_array.h"

namespace kivUtilities {
namespace parameters {

// The calls, with the meaning, results and errno of their POSIX namesakes; renameNoReplace
// is renameat2 with RENAME_NOREPLACE.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*close)(int fd);
    int (*link)(const char* from, const char* to);
    int (*renameNoReplace)(const char* from, const char* to);
};

// The table in use: the one installed last, else the system's own.
const FileCalls& fileCalls();
// Installs `calls` (null restores the system's) and returns the previous table; the
// table must outlive its use.
const FileCalls* setFileCalls(const FileCalls* calls);

// Creates `path` (never an existing one) holding `bytes`, closed: 0; ERR_FILE_EXISTS when
// something is there; ERR_FILE_OPEN when it cannot be created; ERR_FILE_WRITE when it
// could not be written in full, the file then removed again. `permissions`, when given,
// are set before the first byte.
uint32_t createFile(const std::string& path, const ByteArray& bytes, const std::filesystem::perms* permissions);

// A new file beside `target` holding `bytes`, its name in `temporary`: 0, or ERR_FILE_OPEN /
// ERR_FILE_WRITE with nothing left behind.
uint32_t writeTemporary(const std::filesystem::path& target, const ByteArray& bytes,
                        const std::filesystem::perms* permissions, std::string& temporary);

// How publishNew made the file appear.
enum class PublishForm { hardLink, renameNoReplace, createInPlace };

// Makes the complete file `temporary` (holding `bytes`) appear as `path`, which must not
// exist: 0, ERR_FILE_EXISTS when a file is there (it stays as it is), else ERR_FILE_OPEN or
// ERR_FILE_WRITE with no file under the name. The temporary file is gone afterwards.
uint32_t publishNew(const std::string& temporary, const std::string& path, const ByteArray& bytes,
                    PublishForm& form);

}  // namespace parameters
}  // namespace kivUtilities
