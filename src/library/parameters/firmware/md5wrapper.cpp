#include "parameters/firmware/md5wrapper.h"

#include <algorithm>
#include <cstring>

namespace kivUtilities {
namespace {

// T[i] = floor(2^32 * |sin(i + 1)|), the additive constants of the 64 steps.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation counts, four per round.
constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

inline uint32_t rotateLeft(uint32_t value, unsigned count) {
    return (value << count) | (value >> (32 - count));
}

inline uint32_t loadLittleEndian(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

void md5wrapper::resetContext() {
    std::memcpy(state_.data(), kInitialState, sizeof kInitialState);
    byteCount_ = 0;
    buffer_.fill(0);
}

void md5wrapper::transform(const uint8_t* block) {
    uint32_t words[16];
    for (unsigned i = 0; i < 16; ++i) words[i] = loadLittleEndian(block + 4 * i);

    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (unsigned step = 0; step < 64; ++step) {
        const unsigned round = step / 16;
        uint32_t mixed;
        unsigned word;
        switch (round) {
            case 0:
                mixed = (b & c) | (~b & d);
                word = step;
                break;
            case 1:
                mixed = (b & d) | (c & ~d);
                word = (5 * step + 1) % 16;
                break;
            case 2:
                mixed = b ^ c ^ d;
                word = (3 * step + 5) % 16;
                break;
            default:
                mixed = c ^ (b | ~d);
                word = (7 * step) % 16;
                break;
        }
        const uint32_t rotated = rotateLeft(a + mixed + words[word] + kSine[step], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void md5wrapper::updateContext(const uint8_t* data, size_t length) {
    // An empty part arrives as (nullptr, 0), which memcpy must not see.
    if (length == 0) return;
    size_t filled = static_cast<size_t>(byteCount_ % kBlockSize);
    byteCount_ += length;
    if (filled > 0) {
        const size_t take = std::min(length, kBlockSize - filled);
        std::memcpy(buffer_.data() + filled, data, take);
        data += take;
        length -= take;
        filled += take;
        if (filled < kBlockSize) return;
        transform(buffer_.data());
    }
    for (; length >= kBlockSize; data += kBlockSize, length -= kBlockSize) transform(data);
    if (length > 0) std::memcpy(buffer_.data(), data, length);
}

std::vector<uint8_t> md5wrapper::finalContext() {
    const uint64_t bitCount = byteCount_ * 8;
    uint8_t tail[kBlockSize * 2] = {0x80};
    const size_t filled = static_cast<size_t>(byteCount_ % kBlockSize);
    // Pad to 56 bytes modulo 64, then the message length in bits, low byte first.
    const size_t padding = (filled < 56 ? 56 : 120) - filled;
    for (unsigned i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bitCount >> (8 * i));
    updateContext(tail, padding + 8);

    std::vector<uint8_t> digest(kDigestSize);
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
    return digest;
}

}  // namespace kivUtilities
