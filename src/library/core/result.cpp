/*
 * Expands resultCodes.def into a constant table of code names and searches it by halving. The two
 * name functions differ in their fallback when a row or name is absent.
 */
#include "kivUtilities/result.h"

#include <cstdio>

#include "core/result_names.h"

namespace kivUtilities {
namespace {

struct CodeName {
    uint32_t code;
    const char* resultName;
    const char* notificationName;
};

// Sorted by code (the table is written in code order), so a binary search finds a row.
constexpr CodeName kCodeNames[] = {
#define KIV_RESULT_CODE(value, constant, name, notification) {value, name, notification},
#define KIV_RESULT_MARKER(value, constant) {value, nullptr, ""},
#include "kivUtilities/resultCodes.def"
#undef KIV_RESULT_CODE
#undef KIV_RESULT_MARKER
};

// Finds the first row not below the code, then tests for equality; a code above the last row
// leaves first at the end, which must not be read.
const CodeName* findCode(uint32_t code) {
    const CodeName* first = std::begin(kCodeNames);
    const CodeName* last = std::end(kCodeNames);
    while (first < last) {
        const CodeName* middle = first + (last - first) / 2;
        if (middle->code < code)
            first = middle + 1;
        else
            last = middle;
    }
    return (first != std::end(kCodeNames) && first->code == code) ? first : nullptr;
}

}  // namespace

std::string resultCodeName(uint32_t code) {
    const CodeName* row = findCode(code);
    // Range markers have a null name here, so they print as hex like unknown codes.
    if (row && row->resultName) return row->resultName;
    // "0x", eight digits and the terminator make 11 characters.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

std::string notificationCodeName(uint32_t code) {
    const CodeName* row = findCode(code);
    if (row && row->notificationName) return row->notificationName;
    return std::to_string(code);
}

}  // namespace kivUtilities
