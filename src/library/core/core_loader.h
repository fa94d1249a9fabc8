// CoreLoader: how ICore::instance reaches the library's own entry export. The default
// opens the shared object that holds GetKIVUtilitiesAPI; tests replace it to make each
// failure of ICore::instance reproducible. Swapped under a lock; callable from any thread.
#pragma once

#include <functional>

namespace kivUtilities {

struct CoreLoader {
    // Opens the library; null when it cannot be loaded.
    std::function<void*()> openLibrary;
    // The address of an export of the opened library; null when it is missing.
    std::function<void*(void* library, const char* name)> resolve;
};

CoreLoader platformCoreLoader();
CoreLoader currentCoreLoader();
// A loader with an empty member restores the platform loader.
void setCoreLoader(CoreLoader loader);

}  // namespace kivUtilities
