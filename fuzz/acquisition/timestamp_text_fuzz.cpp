// Timestamp texts of every code for arbitrary 64-bit times, in two local zones: no crash,
// the plain numbers always exact, and the date forms either empty or laid out as their
// code says.
// Input: 8 bytes of time (read both as microseconds and as signed seconds), one byte
// choosing the code (all codes when absent).
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "acquisition/csv_writer.h"

namespace {

using namespace kivUtilities;

void require(bool condition) {
    if (!condition) std::abort();
}

template <typename Integer>
std::string decimal(Integer value) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// "<date> hh:mm:ss<mark>ddd" with the mark of the code.
void checkDateText(const std::string& text, uint8_t code) {
    if (text.empty()) return;
    const char mark = code <= 4 ? '.' : ',';
    require(text.size() >= 13);
    const size_t fraction = text.size() - 4;
    require(text[fraction] == mark);
    for (size_t i = fraction + 1; i < text.size(); ++i) require(std::isdigit(static_cast<unsigned char>(text[i])));
    require(text[fraction - 3] == ':' && text[fraction - 6] == ':' && text[fraction - 9] == ' ');
}

void checkAll(const CCsvWriter& writer, uint64_t microseconds, int64_t seconds) {
    const uint8_t code = writer.timestampFormat;
    const std::string us = writer.timestampUsToText(microseconds);
    const std::string s = writer.timestampToText(seconds);
    switch (code) {
        case 0:
            require(us == decimal(microseconds / 1000 + (microseconds % 1000 >= 500)));
            require(s == (seconds == 0 ? "0" : decimal(seconds) + "000"));
            break;
        case 1:
            require(us == decimal(microseconds));
            require(s == (seconds == 0 ? "0" : decimal(seconds) + "000000"));
            break;
        case 2:
            require(us.empty() || us.size() >= 24);
            require(s.empty() || s.size() >= 24);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            checkDateText(us, code);
            checkDateText(s, code);
            require(s.empty() || s.compare(s.size() - 3, 3, "000") == 0);
            break;
        default:
            require(us == decimal(microseconds));
            require(s == decimal(seconds));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool zoned = [] {
        ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        ::tzset();
        return true;
    }();
    (void)zoned;
    uint64_t microseconds = 0;
    std::memcpy(&microseconds, data, size < 8 ? size : 8);
    int64_t seconds = 0;
    std::memcpy(&seconds, &microseconds, sizeof seconds);
    CCsvWriter writer;
    if (size > 8) {
        writer.timestampFormat = data[8];
        checkAll(writer, microseconds, seconds);
        return 0;
    }
    for (int code = 0; code < 256; ++code) {
        writer.timestampFormat = static_cast<uint8_t>(code);
        checkAll(writer, microseconds, seconds);
    }
    return 0;
}
