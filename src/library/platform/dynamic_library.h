// CDynamicLibrary: the platform loader (dladdr, dlopen, dlsym) behind one small type.
// A library once opened is never closed: it stays loaded for the life of the process.
// Callable from any thread.
#pragma once

#include <string>

namespace kivUtilities {

class CDynamicLibrary {
public:
    // Opens the shared object that holds `address` (a function or object of it).
    // The result is not open when no loaded object holds the address or it cannot be
    // opened; errorText() then says why.
    static CDynamicLibrary openContaining(const void* address);

    bool isOpen() const { return handle != nullptr; }
    const std::string& errorText() const { return error; }
    // The address of an exported symbol; null when the library lacks it.
    void* resolve(const char* name) const;

private:
    void* handle = nullptr;
    std::string error;
};

}  // namespace kivUtilities
