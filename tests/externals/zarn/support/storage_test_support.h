// Helpers for the storage tests of the data-file library: a scratch directory removed
// after the test, whole-file reads and writes, and trace-line lookups, named unqualified
// by every test that includes this header.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recording_trace.h"

namespace ruk {
namespace zarn {
namespace testing {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarn-storage-XXXXXX").string();
        if (::mkdtemp(&pattern[0]) != nullptr) {
            root = pattern;
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return root; }
    std::string path(const std::string& relative) const { return root + "/" + relative; }

private:
    std::string root;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

// Lines whose text begins with `prefix` (trace texts end every item with a blank).
inline int countLines(const std::vector<TraceLine>& lines, const std::string& prefix, int level = -1) {
    int found = 0;
    for (const TraceLine& line : lines) {
        if (line.text.compare(0, prefix.size(), prefix) == 0 && (level < 0 || line.level == level)) {
            ++found;
        }
    }
    return found;
}

inline bool hasLine(const std::vector<TraceLine>& lines, const std::string& prefix, int level = -1) {
    return countLines(lines, prefix, level) > 0;
}

}  // namespace testing

using testing::ScopedRecordingTrace;
using testing::ScratchDirectory;
using testing::countLines;
using testing::fileExists;
using testing::hasLine;
using testing::readFile;
using testing::writeFile;

}  // namespace zarn
}  // namespace ruk
