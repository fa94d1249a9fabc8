/*
 * Turns numeric codes into display names by using the code as an array index, with a fallback text
 * for codes past the end.
 */
#include "core/name_tables.h"

#include <iterator>

namespace kivUtilities {
namespace {

// Indexed by code.
constexpr const char* kDeviceTypeNames[] = {
    "KIVA",   // 0
    "KIVB",   // 1
    "KIVBE",  // 2
    "KIVC",   // 3
    "KIVD",   // 4
    "KIVF",   // 5
    "KIVG",   // 6
    "KIVH",   // 7
    "KIVJ",   // 8
    "KIVK",   // 9
};

// The position is the code, so new names go at the end.
constexpr const char* kProgramTypeNames[] = {
    "Standard",  // 0
    "BSP",       // 1
    "ExtSub",    // 2
    "Stream",    // 3
    "Tesmar",    // 4
    "Drul",      // 5
    "Fieldbus",  // 6
};

}  // namespace

// The bound follows the table size: 9 gives "KIVK", 10 gives "unknown".
std::string deviceTypeAsString(uint8_t deviceType) {
    return deviceType < std::size(kDeviceTypeNames) ? kDeviceTypeNames[deviceType] : "unknown";
}

std::string firmwareTypeAsString(uint8_t programType) {
    return programType < std::size(kProgramTypeNames) ? kProgramTypeNames[programType] : "Unknown program";
}

}  // namespace kivUtilities
