// Small text helpers shared by the session, parameter and acquisition code: the
// upper-case extension of a path and the text form of a time stamp.
// Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kivUtilities {

// The extension of the path's file name without the dot, ASCII letters upper-cased;
// "" when the file name has none. Both '/' and '\' separate directories.
std::string upperCaseFileExtension(const std::string& path);

// Seconds since 1970-01-01 UTC in local time, laid out as ctime does
// ("Wed Jun 30 21:49:08 1993", no line end); "" for a negative time or one whose year
// does not fit four digits.
std::string timeAsString(int64_t seconds);

}  // namespace kivUtilities
