/*
 * Wraps POSIX calls for paths, directories and open files, accepting both slash and backslash as
 * separators in its own path parsing. Results come back as values instead of exceptions, and
 * several methods return 0, 1 or a negative number. Whether a symbolic link is followed differs by
 * method: stat follows it, while lstat and O_NOFOLLOW look at the link itself, so swapping one for
 * the other changes what can be reached or deleted.
 */
#include "zarn/pathutil.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

uint32_t attributesOf(const struct stat& status, bool isLink)
{
    uint32_t attributes = 0;
    if (isLink) {
        attributes |= PathUtil::kAttributeSymbolicLink;
    }
    if (S_ISDIR(status.st_mode)) {
        attributes |= PathUtil::kAttributeDirectory;
    }
    // Looks only at the mode bits, not at whether this process may write: 0444 counts as
    // read-only, 0644 does not.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= PathUtil::kAttributeReadOnly;
    }
    return attributes == 0 ? PathUtil::kAttributeNormal : attributes;
}

bool isDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Empty parts vanish, so "/a//b/" gives a and b. The leading separator is lost too, and a caller
// that needs it must restore it.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (PathUtil::isSeparator(c)) {
            if (!current.empty()) {
                parts.push_back(current);
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

bool isDotEntry(const char* name)
{
    return (name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0');
}

// Removes everything inside the directory open at dirFd (which it closes). Works on
// descriptors so that a link swapped in during the walk is never followed.
int removeContents(int dirFd)
{
    // On success the DIR takes over dirFd and closedir closes it, so an explicit close is right
    // only when fdopendir fails.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(dirFd);
        return -error;
    }
    int result = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        if (isDotEntry(entry->d_name)) {
            continue;
        }
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A failure is noted and the walk goes on, so as much as possible is removed and the
            // last error is the one returned.
            result = -errno;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const int childFd = ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                result = -errno;
                continue;
            }
            const int childResult = removeContents(childFd);
            if (childResult < 0) {
                result = childResult;
            }
            // If the child still holds entries this fails too, and its error replaces the child's:
            // -EACCES from inside becomes -ENOTEMPTY.
            if (::unlinkat(dirFd, entry->d_name, AT_REMOVEDIR) != 0) {
                result = -errno;
            }
        } else if (::unlinkat(dirFd, entry->d_name, 0) != 0) {
            result = -errno;
        }
    }
    ::closedir(dir);
    return result;
}

void collectFiles(const std::string& directory, const std::string& relative, bool recursive,
                  std::vector<std::string>& names)
{
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (isDotEntry(entry->d_name)) {
            continue;
        }
        const std::string name = entry->d_name;
        const std::string full = directory + "/" + name;
        struct stat status {};
        // lstat keeps symbolic links out of the list and out of the recursion, so a link to a
        // parent directory cannot cause a loop.
        if (::lstat(full.c_str(), &status) != 0) {
            continue;
        }
        const std::string relativeName = relative.empty() ? name : relative + "/" + name;
        if (S_ISREG(status.st_mode)) {
            names.push_back(relativeName);
        } else if (S_ISDIR(status.st_mode) && recursive) {
            collectFiles(full, relativeName, recursive, names);
        }
    }
    ::closedir(dir);
}

}  // namespace

bool PathUtil::exists(const std::string& path, uint32_t* attributes)
{
    struct stat status {};
    bool found = false;
    uint32_t word = kInvalidAttributes;
    // lstat makes a dangling link count as existing. For a link, the attributes are those of its
    // target plus the link bit, or the link bit alone when the target cannot be reached.
    if (::lstat(path.c_str(), &status) == 0) {
        found = true;
        if (S_ISLNK(status.st_mode)) {
            struct stat target {};
            word = ::stat(path.c_str(), &target) == 0 ? attributesOf(target, true)
                                                       : kAttributeSymbolicLink;
        } else {
            word = attributesOf(status, false);
        }
    }
    if (attributes != nullptr) {
        *attributes = word;
    }
    return found;
}

// Returns 0 when the last component was created, 1 when it already existed and -1 on failure. With
// a present and b missing, "a/b" sets 1 for a and then 0 for b. A path without components also
// gives 0, and directories made before a failure stay.
int PathUtil::createDirectories(const std::string& path)
{
    std::string partial;
    // Keeps the leading separators that components drops; without them an absolute path would be
    // created below the current directory.
    for (char c : path) {
        if (!isSeparator(c)) {
            break;
        }
        partial.push_back(c);
    }
    int status = 0;
    for (const std::string& component : components(path)) {
        partial += component;
        partial += "/";
        struct stat existing {};
        if (::stat(partial.c_str(), &existing) == 0) {
            if (!S_ISDIR(existing.st_mode)) {
                return -1;
            }
            status = 1;
            continue;
        }
        if (::mkdir(partial.c_str(), 0777) != 0) {
            // Another process may create the directory between stat and mkdir, which counts as
            // already existing.
            if (errno == EEXIST && isDirectory(partial)) {
                status = 1;
                continue;
            }
            return -1;
        }
        status = 0;
    }
    return status;
}

// Returns 0 when the tree was removed, 1 when there was nothing at the path, and a negative number
// otherwise. A symbolic link to a directory is refused, not followed.
int PathUtil::removeAll(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? 1 : -errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return -1;
    }
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        return -errno;
    }
    const int result = removeContents(dirFd);
    // An rmdir error takes precedence over what removeContents reported.
    if (::rmdir(path.c_str()) != 0) {
        return -errno;
    }
    return result;
}

// Unlinks a symbolic link itself, not its target. A missing file gives 1, other failures the
// negated errno.
int PathUtil::remove(const std::string& path)
{
    if (::unlink(path.c_str()) == 0) {
        return 0;
    }
    return errno == ENOENT ? 1 : -errno;
}

std::vector<std::string> PathUtil::listFiles(const std::string& directory, bool recursive)
{
    std::vector<std::string> names;
    if (!isDirectory(directory)) {
        return names;
    }
    std::string root = directory;
    // Stops at one character so that the root directory "/" is not reduced to an empty path.
    while (root.size() > 1 && isSeparator(root.back())) {
        root.pop_back();
    }
    collectFiles(root, std::string(), recursive, names);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool PathUtil::createFile(const std::string& path)
{
    struct stat status {};
    // An existing file is left as it is, because "wb" below would empty it. FileStream::open
    // relies on the file being there afterwards, since "r+b" does not create one.
    if (::stat(path.c_str(), &status) == 0) {
        return !S_ISDIR(status.st_mode);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        const int error = errno;
        ZARN_TRACE_ERROR("ruk::zarn::PathUtil::createFile") << "Error creating file:" << error;
        return false;
    }
    std::fclose(file);
    return true;
}

std::string PathUtil::join(const std::string& first, const std::string& second)
{
    if (first.empty()) {
        return second;
    }
    if (second.empty()) {
        return first;
    }
    // Adds no second separator but removes none either: "a/" and "/b" give "a//b".
    if (endsWithSeparator(first) || isSeparator(second.front())) {
        return first + second;
    }
    return first + "/" + second;
}

std::pair<std::string, std::string> PathUtil::split(const std::string& path)
{
    // The separator itself is dropped: "a/b/c" gives "a/b" and "c", while "/c" and "c" both give
    // an empty first part.
    const std::string::size_type at = path.find_last_of("\\/");
    if (at == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, at), path.substr(at + 1)};
}

bool PathUtil::isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool PathUtil::endsWithSeparator(const std::string& path)
{
    return !path.empty() && isSeparator(path.back());
}

int64_t PathUtil::openFileSize(std::FILE* file)
{
    // fstat does not see bytes still in the stdio buffer, so a writer has to flush first.
    struct stat status {};
    if (file == nullptr || ::fstat(::fileno(file), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

int64_t PathUtil::fileSize(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

bool PathUtil::truncateOpenFile(std::FILE* file, int64_t size)
{
    // ftruncate leaves the file position where it was; a caller that goes on writing must seek, as
    // FileStream::truncate does.
    return file != nullptr && size >= 0 && ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0;
}

bool PathUtil::createPlainDirectoriesBelow(const std::string& base, const std::string& relative)
{
    std::string current = base;
    struct stat status {};
    // The base may itself be a link to a directory, but each component below it is checked with
    // lstat and must be a real directory.
    if (::stat(current.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    for (const std::string& component : components(relative)) {
        current = join(current, component);
        if (::lstat(current.c_str(), &status) != 0) {
            // EEXIST means that something appeared after the first lstat; the second one then
            // decides what it is.
            if (errno != ENOENT || (::mkdir(current.c_str(), 0777) != 0 && errno != EEXIST)) {
                return false;
            }
            if (::lstat(current.c_str(), &status) != 0) {
                return false;
            }
        }
        if (!S_ISDIR(status.st_mode)) {
            return false;
        }
    }
    return true;
}

std::FILE* PathUtil::openForWritingNoFollow(const std::string& path)
{
    struct stat existing {};
    // A missing path passes, since the open below creates the file.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK: a FIFO slipped in after the check must not block the open. No O_TRUNC:
    // the file is emptied only once it is known to be a regular file with no other name,
    // since a hard link would carry the cut and the write to a file elsewhere.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    // Checks the descriptor, not the path, so a later rename cannot change which file was
    // examined.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The "w" in fdopen does not truncate, hence the ftruncate before it. On success the FILE owns
    // fd and the caller must fclose it.
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace zarn
}  // namespace ruk
