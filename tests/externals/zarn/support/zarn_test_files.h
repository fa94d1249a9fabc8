// Helpers for the file-level tests of the data-file library: a scratch directory removed
// after the test, whole-file access, the last error of a handle's private and a FileInfo
// or DeviceInfo ready to use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "private/objectprivate.h"
#include "recording_trace.h"
#include "zarn/core.h"
#include "zarn/deviceinfo.h"
#include "zarn/fileinfo.h"

namespace zarn_test {

class Scratch {
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarn-e2e-XXXXXX").string();
        if (::mkdtemp(&pattern[0]) != nullptr) {
            root = pattern;
        }
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path() const { return root; }
    std::string path(const std::string& relative) const { return root + "/" + relative; }

private:
    std::string root;
};

inline bool exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The last error recorded on the handle's private; null when there is none (or no
// private at all).
inline const ruk::zarn::Error* lastError(const ruk::zarn::Object& handle)
{
    const ruk::zarn::ObjectPrivate* p = handle.objectPrivate();
    return p != nullptr ? p->lastError() : nullptr;
}

inline int lastCode(const ruk::zarn::Object& handle)
{
    const ruk::zarn::Error* error = lastError(handle);
    return error != nullptr ? error->code() : 0;
}

inline std::string lastText(const ruk::zarn::Object& handle)
{
    const ruk::zarn::Error* error = lastError(handle);
    return error != nullptr ? error->text() : std::string();
}

// Clears the core's last error so that a test sees only what it caused.
inline void clearCoreError()
{
    ruk::zarn::Core::instance().objectPrivate()->setError(ruk::zarn::Error(), ruk::zarn::Location(), false);
}

// Trace lines whose text begins with `prefix` (each item of a line ends with a blank).
inline int countLines(const std::vector<ruk::zarn::testing::TraceLine>& lines, const std::string& prefix,
                      int level = -1)
{
    int found = 0;
    for (const auto& line : lines) {
        if (line.text.compare(0, prefix.size(), prefix) == 0 && (level < 0 || line.level == level)) {
            ++found;
        }
    }
    return found;
}

inline bool hasLine(const std::vector<ruk::zarn::testing::TraceLine>& lines, const std::string& prefix,
                    int level = -1)
{
    return countLines(lines, prefix, level) > 0;
}

inline ruk::zarn::DeviceInfo kivDevice(ruk::zarn::DeviceType type = ruk::zarn::KIVB)
{
    return ruk::zarn::DeviceInfo(type, "Pump 3", "SN-0042", "192.168.10.7", "00:1A:2B:3C:4D:5E", "north hall");
}

}  // namespace zarn_test
