/*
 * Decodes little-endian numbers and byte runs at a running offset, and appends integers in the
 * same byte order. The readers check the whole width before touching the data and advance the
 * offset only afterwards, so a failed read leaves it where it was.
 */
#include "core/byte_array.h"

#include <cstring>
#include <stdexcept>

namespace kivUtilities {
namespace {

void require(const ByteArray& data, uint32_t offset, uint64_t length,
             const ByteArray::ErrorCallback& onError) {
    // Reading right up to the end is allowed: with 10 bytes, offset 8 and length 2 pass, length 4
    // fails.
    if (static_cast<uint64_t>(offset) + length > data.size()) {
        if (onError) onError();
        throw std::out_of_range("Offset is out of range");
    }
}

uint32_t readLittleEndian(const ByteArray& data, uint32_t& offset, unsigned width,
                          const ByteArray::ErrorCallback& onError) {
    require(data, offset, width, onError);
    uint32_t value = 0;
    // The bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234. The cast keeps a high fourth byte from being
    // shifted into the sign bit of an int.
    for (unsigned i = 0; i < width; ++i) value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    offset += width;
    return value;
}

}  // namespace

uint8_t ByteArray::readUInt8(const ByteArray& data, uint32_t& offset, ErrorCallback onError) {
    return static_cast<uint8_t>(readLittleEndian(data, offset, 1, onError));
}

uint16_t ByteArray::readUInt16(const ByteArray& data, uint32_t& offset, ErrorCallback onError) {
    return static_cast<uint16_t>(readLittleEndian(data, offset, 2, onError));
}

uint32_t ByteArray::readUInt32(const ByteArray& data, uint32_t& offset, ErrorCallback onError) {
    return readLittleEndian(data, offset, 4, onError);
}

float ByteArray::readFloat(const ByteArray& data, uint32_t& offset, ErrorCallback onError) {
    const uint32_t bits = readLittleEndian(data, offset, 4, onError);
    float value;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, not
    // 1065353216.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ByteArray ByteArray::readBytes(const ByteArray& data, uint32_t& offset, uint32_t length,
                               ErrorCallback onError) {
    // A length of zero passes even at the very end and gives an empty array.
    require(data, offset, length, onError);
    ByteArray bytes(data.begin() + offset, data.begin() + offset + length);
    offset += length;
    return bytes;
}

void ByteArray::appendUInt16(uint16_t value) {
    push_back(static_cast<uint8_t>(value));
    push_back(static_cast<uint8_t>(value >> 8));
}

void ByteArray::appendUInt32(uint32_t value) {
    for (int i = 0; i < 4; ++i) push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace kivUtilities
