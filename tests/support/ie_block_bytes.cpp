/*
 * Sums a block's words and writes its header; since the header carries the sum and length of the
 * body, the body must be complete before putHeader runs.
 */
#include "support/ie_block_bytes.h"

namespace kivtest {
namespace ie {

uint16_t wordSum(const Bytes& bytes, size_t from, size_t to) {
    uint32_t sum = 0;
    for (size_t at = from; at + 1 < to; at += 2) {
        sum += bytes[at] + (bytes[at + 1] << 8);
        // Folding after each addition keeps the sum within 16 bits: 0xFFFF + 0x0001 gives 0x10000,
        // which becomes 1. An odd last byte is not summed.
        if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
    }
    return static_cast<uint16_t>(sum);
}

uint32_t bigEndian32(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void putHeader(Bytes& block, uint32_t protVersion, uint16_t reserved) {
    // The block must already hold the 12 header bytes, or this subtraction wraps.
    const uint32_t length = static_cast<uint32_t>(block.size() - 12);
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(protVersion >> (24 - 8 * i));
        block[8 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    block[6] = static_cast<uint8_t>(reserved >> 8);
    block[7] = static_cast<uint8_t>(reserved);
    const uint16_t sum = wordSum(block, 12, block.size());
    block[4] = static_cast<uint8_t>(sum >> 8);
    block[5] = static_cast<uint8_t>(sum);
}

}  // namespace ie
}  // namespace kivtest
