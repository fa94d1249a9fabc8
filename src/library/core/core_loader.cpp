/*
 * Keeps one process-wide CoreLoader behind a mutex. Readers get a copy of it, so a loader obtained
 * before a swap stays usable while another thread installs a new one.
 */
#include "core/core_loader.h"

#include <mutex>

#include "kivUtilities/kivUtilities.h"
#include "platform/dynamic_library.h"

namespace kivUtilities {
namespace {

std::mutex gLoaderMutex;

// Built on first use and never deleted, so it still exists during static destruction; callers must
// hold gLoaderMutex.
CoreLoader& loaderSlot() {
    static CoreLoader* const loader = new CoreLoader(platformCoreLoader());
    return *loader;
}

}  // namespace

CoreLoader platformCoreLoader() {
    CoreLoader loader;
    loader.openLibrary = []() -> void* {
        // Opened once and never released: the library stays loaded for the process's life.
        static CDynamicLibrary* const library = new CDynamicLibrary(
            CDynamicLibrary::openContaining(reinterpret_cast<const void*>(&GetKIVUtilitiesAPI)));
        // A failed open is remembered too: later calls return null without opening again.
        return library->isOpen() ? library : nullptr;
    };
    loader.resolve = [](void* library, const char* name) -> void* {
        return library ? static_cast<CDynamicLibrary*>(library)->resolve(name) : nullptr;
    };
    return loader;
}

CoreLoader currentCoreLoader() {
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    return loaderSlot();
}

void setCoreLoader(CoreLoader loader) {
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    loaderSlot() = (loader.openLibrary && loader.resolve) ? std::move(loader) : platformCoreLoader();
}

}  // namespace kivUtilities
