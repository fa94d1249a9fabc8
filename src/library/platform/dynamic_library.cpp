#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace kivUtilities {

CDynamicLibrary CDynamicLibrary::openContaining(const void* address) {
    CDynamicLibrary library;
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        library.error = "no loaded object holds the address";
        return library;
    }
    dlerror();
    library.handle = dlopen(info.dli_fname, RTLD_NOW);
    if (!library.handle) {
        const char* text = dlerror();
        library.error = text ? text : "dlopen failed";
    }
    return library;
}

void* CDynamicLibrary::resolve(const char* name) const {
    if (!handle || !name) return nullptr;
    return dlsym(handle, name);
}

}  // namespace kivUtilities
