// A scratch directory for one fuzz process, removed when the process ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zarn_fuzz {

// Plain storage: the exit handler runs after static objects are destroyed.
inline char* scratchStorage()
{
    static char root[512] = {0};
    return root;
}

inline void removeScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchStorage(), ignored);
}

inline std::string scratchDirectory()
{
    char* root = scratchStorage();
    if (root[0] == '\0') {
        const std::string pattern = (std::filesystem::temp_directory_path() / "zarn-fuzz-XXXXXX").string();
        std::snprintf(root, 512, "%s", pattern.c_str());
        if (::mkdtemp(root) == nullptr) {
            std::abort();
        }
        std::atexit(removeScratch);
    }
    return root;
}

}  // namespace zarn_fuzz
