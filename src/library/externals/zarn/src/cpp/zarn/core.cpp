/*
 * Gives the process one object, built on first use, through which files are created and released.
 * Both calls hold the private object's recursive mutex while that object does the work, and it may
 * lock again inside.
 */
#include "zarn/core.h"

#include <google/protobuf/stubs/common.h>

#include "private/coreprivate.h"
#include "private/fileprivate.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

Core& Core::instance()
{
    static Core core;
    return core;
}

Core::Core()
    : Object(new CorePrivate())
{
    d = static_cast<CorePrivate*>(objectPrivate());
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    Trace::instance();
}

Core::~Core()
{
    // The open files go first: closing them may still need the schema's classes.
    d->dropRegistry();
    // Ends protobuf for the whole process, so no message may be used afterwards.
    google::protobuf::ShutdownProtobufLibrary();
}

File Core::newFile(const std::string& path, const FileInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex());
    if (path.empty() || !info.isValid()) {
        d->setError(Error::InvalidArguments, ZARN_LOCATION("ruk::zarn::Core::newFile"),
                    "Empty file path or invalid file information provided.");
        return File();
    }
    const std::shared_ptr<FilePrivate> file = d->file(path, info);
    // Null means CorePrivate::file has already set the error.
    return file ? File(file) : File();
}

bool Core::releaseFile(const File& file, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex());
    return d->releaseFile(file, mode);
}

}  // namespace zarn
}  // namespace ruk
