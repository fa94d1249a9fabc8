// Arbitrary bytes as a file named to the session's access-rights reader, as a host names
// one: the code and the map must be those of the block's rules written plainly here (the
// marker once, version 1, a count, 5-byte entries, a later entry replacing an earlier
// one; the other codes for a missing block, an empty name, a missing file, a directory
// and a file above the size limit), the map empty on every failure, and the check that
// precedes every write from a file must refuse exactly the levels it should.
//
// Input: byte 0: bits 0-2 the file name (kNames), bits 3-4 what stands at the path (0 or
// 1 the file, 2 nothing, 3 a directory); byte 1: 0 reads through the session's own
// reader with its default limit, n > 0 with a limit of n - 1 bytes; byte 2: bits 0-2 a
// login level whose levels are checked, bit 3 checks the one level of bits 4-7 instead;
// the rest is the file's content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kivUtilities/result.h"
#include "session/access_rights_file.h"
#include "session/commands/security_levels.h"
#include "session/kiv.h"
#include "zarn/fuzz_scratch.h"

namespace {

using namespace kivUtilities;
namespace ResultCode = kivUtilities::ResultCode;

void require(bool condition) {
    if (!condition) std::abort();
}

struct Name {
    const char* text;
    bool projectFile;  // its extension upper-cased is WUNA or WUNB
};

// The extension is what follows the last dot of the name after the last slash or backslash.
constexpr Name kNames[] = {
    {"rights.wuna", true},   {"rights.WUNB", true},   {"Plant.WuNa", true},  {"rights.bin", false},
    {"rights", false},       {"a.wuna.bak", false},   {"a.wuna\\b", false},  {"", false},
};

struct Outcome {
    uint32_t code = 0;
    AccessRightsMap values;
};

Outcome failed(uint32_t code) {
    Outcome out;
    out.code = code;
    return out;
}

// The block's rules, step by step.
Outcome decodeBlock(const std::vector<uint8_t>& file, bool projectFile) {
    static const uint8_t kMarker[8] = {'A', 'c', 'R', 'i', 'F', 'o', 'Z', 'J'};
    const auto marker = std::search(file.begin(), file.end(), kMarker, kMarker + 8);
    if (marker == file.end()) return failed(projectFile ? ResultCode::ERR_PROJECT_OLDER : ResultCode::ERR_INVALID_FILE);
    size_t at = static_cast<size_t>(marker - file.begin()) + 8;
    if (std::search(file.begin() + static_cast<long>(at), file.end(), kMarker, kMarker + 8) != file.end())
        return failed(ResultCode::ERR_INVALID_FILE);
    if (at >= file.size()) return failed(ResultCode::ERR_INVALID_FILE);
    if (file[at++] != 1) return failed(ResultCode::ERR_PROJECT_NEWER);
    if (at >= file.size()) return failed(ResultCode::ERR_INVALID_FILE);
    const unsigned count = file[at++];
    Outcome out;
    for (unsigned n = 0; n < count; ++n) {
        if (at >= file.size()) return failed(ResultCode::ERR_INVALID_FILE);
        const uint16_t level = file[at++];
        if (file.size() - at < 4) return failed(ResultCode::ERR_INVALID_FILE);
        out.values[level] = static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
                            static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
        at += 4;
    }
    return out;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, file) == size);
    require(std::fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const Name& name = kNames[data[0] & 7];
    const unsigned standing = (data[0] >> 3) & 3;
    const uint8_t limitByte = data[1];
    const uint8_t levelByte = data[2];
    const std::vector<uint8_t> content(data + 3, data + size);

    const std::string path = *name.text ? zarn_fuzz::scratchDirectory() + "/" + name.text : std::string();
    std::error_code ignored;
    if (!path.empty()) {
        std::filesystem::remove_all(path, ignored);
        if (standing <= 1) writeFile(path, content.data(), content.size());
        if (standing == 3) require(std::filesystem::create_directory(path, ignored));
    }

    const std::pair<Result, AccessRightsMap> read =
        limitByte == 0 ? CKiv::parseFileForAccessRights(path)
                       : parseAccessRightsFile(path, "access_rights_file_fuzz", uint64_t(limitByte - 1));

    Outcome expected;
    if (path.empty())
        expected = failed(ResultCode::ERR_INVALID_ARGUMENT);
    else if (standing == 3)
        expected = failed(ResultCode::ERR_FILE_READ);
    else if (standing == 2)
        expected = failed(ResultCode::ERR_FILE_OPEN);
    else if (limitByte != 0 && content.size() > size_t(limitByte - 1))
        expected = failed(ResultCode::ERR_DATA_TOO_BIG);
    else
        expected = decodeBlock(content, name.projectFile);
    require(static_cast<uint32_t>(read.first.code()) == expected.code);
    require(read.first.text().empty());
    require(read.second == expected.values);

    // What a write from the file checks before its first request.
    if (expected.code == 0) {
        const std::vector<uint16_t> levels =
            (levelByte & 8) ? std::vector<uint16_t>{static_cast<uint16_t>(levelByte >> 4)}
                            : security::accessRightsLevelsForLogin(static_cast<int16_t>(levelByte & 7));
        uint32_t refusal = 0;
        for (uint16_t level : levels) {
            if (level == 4 || level > 7) {
                refusal = ResultCode::ERR_INVALID_ARGUMENT;
                break;
            }
            if (expected.values.count(level) == 0) {
                refusal = ResultCode::ERR_DOES_NOT_EXIST;
                break;
            }
        }
        require(checkAccessRightsLevels(levels, read.second, "access_rights_file_fuzz") == refusal);
    }

    if (!path.empty()) std::filesystem::remove_all(path, ignored);
    return 0;
}
