// The core reached as the shared library reaches it, for tests linked against the
// archives: ICore::instance resolves the entry export inside the test program itself,
// whose creation slots the library's own slot unit fills (linked into the test).
#pragma once

#include "core/core_loader.h"
#include "kivUtilities/kivUtilities.h"

namespace kivtest {

class LibraryCore {
public:
    // reachable false: the library cannot be loaded, so ICore::instance gives null.
    explicit LibraryCore(bool reachable = true) {
        static int library;
        kivUtilities::CoreLoader loader;
        loader.openLibrary = [reachable]() -> void* { return reachable ? &library : nullptr; };
        loader.resolve = [](void*, const char*) { return reinterpret_cast<void*>(&GetKIVUtilitiesAPI); };
        kivUtilities::setCoreLoader(loader);
    }
    ~LibraryCore() { kivUtilities::setCoreLoader({}); }
    LibraryCore(const LibraryCore&) = delete;
    LibraryCore& operator=(const LibraryCore&) = delete;
};

}  // namespace kivtest
