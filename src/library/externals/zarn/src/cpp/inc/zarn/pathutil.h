// Path operations of the data-file library over UTF-8 paths: the one place where the
// library reaches the file system beyond the C runtime's stream functions.
// Stateless; safe on any thread, but two threads must not work in one directory tree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ruk {
namespace zarn {

class PathUtil {
public:
    // The attribute word of exists(), in the bits callers test.
    static constexpr uint32_t kAttributeReadOnly = 0x1;
    static constexpr uint32_t kAttributeDirectory = 0x10;
    static constexpr uint32_t kAttributeNormal = 0x80;
    static constexpr uint32_t kAttributeSymbolicLink = 0x400;
    static constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

    // True when the file system knows the path; a dangling symbolic link counts.
    static bool exists(const std::string& path, uint32_t* attributes = nullptr);
    // 1 when the path already was a directory, 0 when this call created it, -1 on failure.
    static int createDirectories(const std::string& path);
    // Removes a directory tree without ever following a symbolic link: a link is removed
    // as a link. 1 when nothing was there, -1 when the path is no directory, 0 on success,
    // else the negated errno of the last failure.
    static int removeAll(const std::string& path);
    // Deletes one file: 0 deleted, 1 no such file, else the negated errno.
    static int remove(const std::string& path);
    // The regular files below the directory, relative to it, sorted; links are skipped.
    static std::vector<std::string> listFiles(const std::string& directory, bool recursive);
    // Makes sure a regular (possibly empty) file is there; false for a directory.
    static bool createFile(const std::string& path);

    static std::string join(const std::string& first, const std::string& second);
    // (parent, name) at the last separator; no separator gives an empty parent.
    static std::pair<std::string, std::string> split(const std::string& path);
    static bool isSeparator(char c);
    static bool endsWithSeparator(const std::string& path);

    // Handle-level helpers for FileStream: size and truncation of an open file, so that
    // bytes written through the handle count and rewrites keep the same handle.
    static int64_t openFileSize(std::FILE* file);
    // Size of the file at the path, -1 when it cannot be read (errno tells why).
    static int64_t fileSize(const std::string& path);
    static bool truncateOpenFile(std::FILE* file, int64_t size);

    // For extraction: makes every directory from the directory base down along relative
    // (a path of components below base), creating the missing ones. False when a
    // component is a symbolic link or no directory; nothing is created through a link.
    static bool createPlainDirectoriesBelow(const std::string& base, const std::string& relative);
    // Creates or truncates a regular file for writing; refuses a symbolic link at the path
    // itself and a file with another hard link. Null on failure (errno tells why).
    static std::FILE* openForWritingNoFollow(const std::string& path);
};

}  // namespace zarn
}  // namespace ruk
