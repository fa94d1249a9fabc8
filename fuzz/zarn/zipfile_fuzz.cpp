// ZipFile on arbitrary archive bytes: open, list and extract every member. Whatever the
// archive says, nothing may be written outside the destination directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <zip.h>

#include "fuzz_scratch.h"
#include "zarn/pathutil.h"
#include "zarn/zipfile.h"

using namespace ruk::zarn;

namespace {

// Keeps each run quick: inflating is not what is being tried here.
constexpr zip_uint64_t kMaxExtractedBytes = 8u << 20;
constexpr int kMaxMembers = 64;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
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

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    const std::string root = zarn_fuzz::scratchDirectory();
    const std::string archive = root + "/archive.zarn";
    const std::string destination = root + "/out";
    PathUtil::removeAll(destination);
    check(PathUtil::createDirectories(destination) == 0);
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

    {
        ZipFile zip(archive);
        if (zip.open()) {
            const std::vector<std::string> names = zip.entries();
            if (stated <= kMaxExtractedBytes) {
                int tried = 0;
                for (const std::string& name : names) {
                    if (++tried > kMaxMembers) {
                        break;
                    }
                    if (!zip.extract(name, destination)) {
                        continue;
                    }
                    // What was extracted stayed below the destination and holds exactly
                    // the member's bytes.
                    check(staysBelow(name));
                    std::string expected;
                    check(memberBytes(archive, name, expected));
                    check(readWhole(destination + "/" + name) == expected);
                }
            }
        }
    }

    const std::filesystem::path rootPath(root);
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(rootPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string relative = it->path().lexically_relative(rootPath).string();
        check(relative == "archive.zarn" || relative == "out" || relative.compare(0, 4, "out/") == 0);
        check(!it->is_symlink());
    }
    return 0;
}
