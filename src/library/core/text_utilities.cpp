/*
 * Cuts the extension from a path and formats a time stamp with fixed English names, so neither
 * result depends on the host's locale.
 */
#include "core/text_utilities.h"

#include <cstdio>
#include <ctime>

namespace kivUtilities {

std::string upperCaseFileExtension(const std::string& path) {
    const std::string::size_type separator = path.find_last_of("/\\");
    const std::string::size_type nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::string::size_type dot = path.rfind('.');
    // A dot in a directory name does not count: in "a.b/c" the dot is at 1 and the name starts at
    // 4.
    if (dot == std::string::npos || dot < nameStart) return std::string();
    std::string extension = path.substr(dot + 1);
    // ASCII only, as toupper does in the "C" locale, whatever locale the host has set.
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

std::string timeAsString(int64_t seconds) {
    if (seconds < 0) return std::string();
    const std::time_t time = static_cast<std::time_t>(seconds);
    // Catches values that a narrower time_t would cut off.
    if (static_cast<int64_t>(time) != seconds) return std::string();
    std::tm local{};
    if (!localtime_r(&time, &local)) return std::string();
    // Beyond year 9999 the layout would no longer have its 24 characters.
    if (local.tm_year + 1900 > 9999) return std::string();
    static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    // The width of 3 supplies the space before the day, so day 5 prints as two spaces and "5",
    // while "%.2d" pads with zeros.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kWeekdays[local.tm_wday],
                  kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

}  // namespace kivUtilities
