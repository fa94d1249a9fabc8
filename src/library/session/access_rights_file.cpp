#include "session/access_rights_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/trace.h"
#include "core/text_utilities.h"
#include "session/commands/security_levels.h"

namespace kivUtilities {
namespace {

constexpr char kMarker[] = "AcRiFoZJ";
constexpr size_t kMarkerSize = sizeof kMarker - 1;
constexpr uint8_t kVersion = 1;
constexpr size_t kEntrySize = 5;

using Bytes = std::vector<uint8_t>;

// Raised inside the reader and caught by it alone; the line is written where it is raised.
[[noreturn]] void fail(const char* function, uint32_t code) {
    KIV_TRACE(trace::kError, function, resultCodeName(code));
    throw Result(code);
}

Bytes readWhole(const std::string& path, const char* function, uint64_t maxBytes) {
    // A FIFO or a device named as the file would block the open or never end.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        fail(function, ResultCode::ERR_FILE_READ);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) fail(function, ResultCode::ERR_FILE_OPEN);
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > maxBytes) {
        std::fclose(file);
        fail(function, ResultCode::ERR_DATA_TOO_BIG);
    }
    Bytes content;
    if (!error) content.reserve(static_cast<size_t>(size));
    uint8_t chunk[65536];
    size_t got = 0;
    bool tooBig = false;
    // Bounded also while reading, in case the file grows after its size was taken.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (content.size() + got > maxBytes) {
            tooBig = true;
            break;
        }
        content.insert(content.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);  // a failing close changes nothing that was read
    if (failed) fail(function, ResultCode::ERR_FILE_READ);
    if (tooBig) fail(function, ResultCode::ERR_DATA_TOO_BIG);
    return content;
}

Bytes::const_iterator findMarker(Bytes::const_iterator from, Bytes::const_iterator to) {
    return std::search(from, to, kMarker, kMarker + kMarkerSize);
}

AccessRightsMap decode(const std::string& path, const char* function, uint64_t maxBytes) {
    if (path.empty()) fail(function, ResultCode::ERR_INVALID_ARGUMENT);
    const std::string extension = upperCaseFileExtension(path);
    const bool projectFile = extension == "WUNA" || extension == "WUNB";
    const Bytes content = readWhole(path, function, maxBytes);

    const auto marker = findMarker(content.begin(), content.end());
    if (marker == content.end())
        fail(function, projectFile ? ResultCode::ERR_PROJECT_OLDER : ResultCode::ERR_INVALID_FILE);
    const auto blockBody = marker + static_cast<long>(kMarkerSize);
    if (findMarker(blockBody, content.end()) != content.end()) fail(function, ResultCode::ERR_INVALID_FILE);

    size_t at = static_cast<size_t>(blockBody - content.begin());
    auto left = [&] { return content.size() - at; };
    if (left() < 1) fail(function, ResultCode::ERR_INVALID_FILE);
    if (content[at++] != kVersion) fail(function, ResultCode::ERR_PROJECT_NEWER);
    if (left() < 1) fail(function, ResultCode::ERR_INVALID_FILE);
    const unsigned count = content[at++];

    AccessRightsMap values;
    for (unsigned i = 0; i < count; ++i) {
        if (left() < kEntrySize) fail(function, ResultCode::ERR_INVALID_FILE);
        const uint16_t level = content[at];
        const uint32_t value = static_cast<uint32_t>(content[at + 1]) | static_cast<uint32_t>(content[at + 2]) << 8 |
                               static_cast<uint32_t>(content[at + 3]) << 16 |
                               static_cast<uint32_t>(content[at + 4]) << 24;
        values[level] = value;
        at += kEntrySize;
    }
    return values;
}

}  // namespace

std::pair<Result, AccessRightsMap> parseAccessRightsFile(const std::string& path, const char* function,
                                                         uint64_t maxBytes) {
    try {
        return {Result(0), decode(path, function, maxBytes)};
    } catch (const Result& failure) {
        return {Result(failure.code()), AccessRightsMap()};
    }
}

uint32_t checkAccessRightsLevels(const std::vector<uint16_t>& levels, const AccessRightsMap& values,
                                 const char* function) {
    for (uint16_t level : levels) {
        if (!security::isWritableAccessRightsLevel(level)) return ResultCode::ERR_INVALID_ARGUMENT;
        if (values.count(level) == 0) {
            KIV_TRACE_ERROR_CODE(function, ResultCode::ERR_DOES_NOT_EXIST);
            return ResultCode::ERR_DOES_NOT_EXIST;
        }
    }
    return 0;
}

}  // namespace kivUtilities
