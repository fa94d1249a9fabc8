// Frame builders shared by the message-model tests, the fuzz target and the benchmark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/byte_array.h"

namespace kivUtilities {
namespace testing {

inline void appendFrame(ByteArray& out, uint16_t id, uint16_t index, const ByteArray& payload) {
    out.appendUInt16(id);
    out.appendUInt16(index);
    out.insert(out.end(), payload.begin(), payload.end());
}

inline ByteArray frame(uint16_t id, uint16_t index, const ByteArray& payload) {
    ByteArray out;
    appendFrame(out, id, index, payload);
    return out;
}

// `size` bytes counting up from `first`, so that a shifted copy is told apart.
inline ByteArray pattern(size_t size, uint8_t first = 1) {
    ByteArray out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(first + i);
    return out;
}

// A variable payload: `head` bytes with the u16 count at `countOffset`, then `body` bytes.
inline ByteArray variablePayload(size_t head, size_t countOffset, uint16_t count, size_t body) {
    ByteArray out = pattern(head + body, 7);
    out[countOffset] = static_cast<uint8_t>(count & 0xFF);
    out[countOffset + 1] = static_cast<uint8_t>(count >> 8);
    return out;
}

inline ByteArray spectrumFragment(uint8_t number, uint8_t count, uint16_t values) {
    ByteArray out = variablePayload(12, 2, values, 4u * values);
    out[0] = number;
    out[1] = count;
    return out;
}

inline ByteArray acknowledgement(uint16_t id, uint16_t index, int16_t code) {
    ByteArray out;
    out.appendUInt16(id);
    out.appendUInt16(index);
    out.appendUInt16(static_cast<uint16_t>(code));
    out.appendUInt16(0);
    return out;
}

}  // namespace testing
}  // namespace kivUtilities
