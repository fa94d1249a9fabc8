// ByteArray: the library's byte buffer, with bounded little-endian readers.
// The readers take a running offset and an error callback (may be empty); past the end
// they call the callback and then throw std::out_of_range("Offset is out of range").
// Bounds are compared in 64-bit arithmetic, so no offset or length wraps.
// A plain value without a lock; the static readers touch only their arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kivUtilities {

class ByteArray : public std::vector<uint8_t> {
public:
    using std::vector<uint8_t>::vector;
    ByteArray() = default;
    ByteArray(const std::vector<uint8_t>& other) : std::vector<uint8_t>(other) {}
    ByteArray(std::vector<uint8_t>&& other) : std::vector<uint8_t>(std::move(other)) {}

    using ErrorCallback = std::function<void()>;

    static uint8_t readUInt8(const ByteArray& data, uint32_t& offset, ErrorCallback onError = {});
    static uint16_t readUInt16(const ByteArray& data, uint32_t& offset, ErrorCallback onError = {});
    static uint32_t readUInt32(const ByteArray& data, uint32_t& offset, ErrorCallback onError = {});
    static float readFloat(const ByteArray& data, uint32_t& offset, ErrorCallback onError = {});
    static ByteArray readBytes(const ByteArray& data, uint32_t& offset, uint32_t length,
                               ErrorCallback onError = {});

    // Little-endian appenders for the encoders.
    void appendUInt8(uint8_t value) { push_back(value); }
    void appendUInt16(uint16_t value);
    void appendUInt32(uint32_t value);
    void appendBytes(const uint8_t* bytes, size_t count) { insert(end(), bytes, bytes + count); }
};

}  // namespace kivUtilities
