#include "zarn/utf8.h"

#include <cstddef>
#include <cstdint>

namespace ruk {
namespace zarn {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed; `consumed` is
// then the length of its maximal ill-formed subpart (at least 1).
std::size_t sequenceAt(const std::string& text, std::size_t pos, std::size_t& consumed) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    consumed = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;       // no overlong forms
        if (lead == 0xED) high = 0x9F;      // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;       // no overlong forms
        if (lead == 0xF4) high = 0x8F;      // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size()) {
            return 0;
        }
        const uint8_t next = byte(pos + i);
        const uint8_t min = i == 1 ? low : 0x80;
        const uint8_t max = i == 1 ? high : 0xBF;
        if (next < min || next > max) {
            return 0;
        }
        consumed = i + 1;
    }
    return length;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t consumed;
        const std::size_t length = sequenceAt(text, pos, consumed);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string repairUtf8(const std::string& text) {
    if (isValidUtf8(text)) {
        return text;
    }
    std::string repaired;
    repaired.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t consumed;
        const std::size_t length = sequenceAt(text, pos, consumed);
        if (length == 0) {
            repaired += kReplacement;
            pos += consumed;
        } else {
            repaired.append(text, pos, length);
            pos += length;
        }
    }
    return repaired;
}

}  // namespace zarn
}  // namespace ruk
