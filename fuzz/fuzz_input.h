// FuzzInput: a fuzz target's bytes read front to back; reads past the end give zeros and
// empty runs, so a target can take what it needs without counting.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/byte_array.h"

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return position >= size; }
    uint8_t byte() { return position < size ? data[position++] : 0; }
    uint16_t u16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    kivUtilities::ByteArray bytes(size_t count) {
        const size_t available = std::min(count, size - std::min(size, position));
        kivUtilities::ByteArray out(data + position, data + position + available);
        position += available;
        return out;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};
