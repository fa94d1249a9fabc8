// ZipFile on arbitrary archive bytes: open, list and extract every member into a
// destination where links and other non-regular files were planted first, at members'
// names and at their first directories: symbolic links to a file and to a directory
// outside, a FIFO, a hard link to a file outside. Whatever the archive says and whatever
// stands in the destination, nothing outside it may change and nothing may be written
// through a link. Input: one byte choosing what to plant, then the archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "fuzz_samples.h"
#include "fuzz_scratch.h"
#include "zarn/pathutil.h"
#include "zarn/zipfile.h"

using namespace ruk::zarn;
using zarn_fuzz::check;
using zarn_fuzz::readWhole;

namespace {

// Keeps each run quick: inflating is not what is being tried here.
constexpr zip_uint64_t kMaxExtractedBytes = 8u << 20;
constexpr int kMaxMembers = 64;

enum Plant { Nothing, LinkToFile, LinkToDirectory, Fifo, HardLink, Count };

// What the outside directory holds before each run; it must hold exactly that after.
constexpr const char* kVictimBytes = "outside, not to be touched";

bool plant(int kind, const std::string& at, const std::string& outside)
{
    switch (kind) {
    case LinkToFile: return ::symlink((outside + "/victim").c_str(), at.c_str()) == 0;
    case LinkToDirectory: return ::symlink(outside.c_str(), at.c_str()) == 0;
    case Fifo: return ::mkfifo(at.c_str(), 0600) == 0;
    case HardLink: return ::link((outside + "/victim").c_str(), at.c_str()) == 0;
    default: return false;
    }
}

void resetOutside(const std::string& outside)
{
    PathUtil::removeAll(outside);
    check(PathUtil::createDirectories(outside) == 0);
    std::ofstream victim(outside + "/victim", std::ios::binary | std::ios::trunc);
    victim << kVictimBytes;
}

// The outside directory holds the victim alone, unchanged.
void checkOutside(const std::string& outside)
{
    std::error_code ignored;
    size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(outside, ignored); it != std::filesystem::directory_iterator();
         it.increment(ignored)) {
        ++entries;
    }
    check(entries == 1);
    check(readWhole(outside + "/victim") == kVictimBytes);
}

// Written apart from ZipFile's own test: no ".." component, no root, no drive, no
// backslash.
bool staysBelow(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos
        || (name.size() >= 2 && name[1] == ':')) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The member's bytes as a second libzip handle reads them; false when it cannot.
bool memberBytes(const std::string& archive, const std::string& name, std::string& bytes)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) {
        return false;
    }
    bool ok = false;
    if (zip_file_t* member = zip_fopen(zip, name.c_str(), 0)) {
        char buffer[65536];
        zip_int64_t got = 0;
        bytes.clear();
        while ((got = zip_fread(member, buffer, sizeof(buffer))) > 0) {
            bytes.append(buffer, static_cast<size_t>(got));
        }
        ok = got == 0 && zip_fclose(member) == 0;
    }
    zip_discard(zip);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint8_t plantChoice = data[0];
    ++data;
    --size;
    const std::string root = zarn_fuzz::scratchDirectory();
    const std::string archive = root + "/archive.zarn";
    const std::string destination = root + "/out";
    const std::string outside = root + "/outside";
    PathUtil::removeAll(destination);
    check(PathUtil::createDirectories(destination) == 0);
    resetOutside(outside);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // Member sizes as the archive states them, to skip what would take long to inflate.
    zip_uint64_t stated = 0;
    int error = 0;
    if (zip_t* peek = zip_open(archive.c_str(), ZIP_RDONLY, &error)) {
        const zip_int64_t count = zip_get_num_entries(peek, 0);
        for (zip_int64_t i = 0; i < count && i < kMaxMembers; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(peek, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
                stated += stat.size;
            }
        }
        zip_discard(peek);
    }

    std::set<std::string> planted;
    {
        ZipFile zip(archive);
        if (zip.open()) {
            const std::vector<std::string> names = zip.entries();
            // Member i gets plant (choice + i) mod 5 at its name, or at its first directory
            // when it has one; only names that stay below the destination are planted.
            int i = 0;
            for (const std::string& name : names) {
                if (i >= kMaxMembers) {
                    break;
                }
                const int kind = (plantChoice + i++) % Count;
                if (kind == Nothing || !staysBelow(name)) {
                    continue;
                }
                const size_t slash = name.find('/');
                const std::string at = destination + "/" + (slash == std::string::npos ? name : name.substr(0, slash));
                if (plant(kind, at, outside)) {
                    planted.insert(at.substr(root.size() + 1));
                }
            }
            if (stated <= kMaxExtractedBytes) {
                int tried = 0;
                for (const std::string& name : names) {
                    if (++tried > kMaxMembers) {
                        break;
                    }
                    if (!zip.extract(name, destination)) {
                        continue;
                    }
                    // What was extracted stayed below the destination, is a plain file of
                    // its own and holds exactly the member's bytes.
                    check(staysBelow(name));
                    const std::string target = destination + "/" + name;
                    struct stat status {};
                    check(::lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1);
                    std::string expected;
                    check(memberBytes(archive, name, expected));
                    check(readWhole(target) == expected);
                }
            }
        }
    }

    checkOutside(outside);
    const std::filesystem::path rootPath(root);
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(rootPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string relative = it->path().lexically_relative(rootPath).string();
        check(relative == "archive.zarn" || relative == "out" || relative.compare(0, 4, "out/") == 0
              || relative == "outside" || relative == "outside/victim");
        // The only links are those planted, and they still stand.
        check(!it->is_symlink() || planted.count(relative) == 1);
    }
    return 0;
}
