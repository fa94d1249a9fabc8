// The access-rights block that any file may carry: the 8-byte marker "AcRiFoZJ" (once
// in the whole file), a version byte (1), an entry count and 5-byte entries (u8
// access-rights level, u32 value, little-endian). Outside the block the file is not
// interpreted. Stateless functions; callable from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kivUtilities/result.h"

namespace kivUtilities {

using AccessRightsMap = std::map<uint16_t, uint32_t>;

// Larger files are refused before they are read: the whole file is held in memory.
constexpr uint64_t kMaxAccessRightsFileBytes = 64ull * 1024 * 1024;

// Finds and decodes the block; a later entry for a level replaces an earlier one. On
// any failure the map is empty and the code tells why (0x81000004 empty name,
// 0x84000001 not opened, 0x84000003 not read or not a regular file, 0x8000002C larger
// than maxBytes, 0x8000001E no block in a "WUNA"/"WUNB" file, 0x81000011 no block in
// any other file, a second marker or a cut block, 0x8000001F another version). Each
// failure writes one error line naming the code under `function`.
std::pair<Result, AccessRightsMap> parseAccessRightsFile(const std::string& path, const char* function,
                                                         uint64_t maxBytes = kMaxAccessRightsFileBytes);

// Checks, before anything is written, that every level may be written (0x81000004 for
// level 4 or above 7, without a trace line) and has an entry in the map (0x80000029,
// with a marker line under `function`); the first failing level in list order decides.
uint32_t checkAccessRightsLevels(const std::vector<uint16_t>& levels, const AccessRightsMap& values,
                                 const char* function);

}  // namespace kivUtilities
