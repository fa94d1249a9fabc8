#include "session/commands/ie_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kivUtilities {
namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void storeBigEndian32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void storeBigEndian16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

}  // namespace

IEHeader IEHeader::read(const uint8_t* wire) {
    IEHeader h;
    h.protVersion = bigEndian32(wire);
    h.checksum = static_cast<uint16_t>(wire[4] << 8 | wire[5]);
    h.reserved = static_cast<uint16_t>(wire[6] << 8 | wire[7]);
    h.length = bigEndian32(wire + 8);
    return h;
}

void IEHeader::write(uint8_t* wire) const {
    storeBigEndian32(wire, protVersion);
    storeBigEndian16(wire + 4, checksum);
    storeBigEndian16(wire + 6, reserved);
    storeBigEndian32(wire + 8, length);
}

uint16_t IEHeader::checksumOf(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t at = 0; at + 1 < size; at += 2) {
        sum += uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(sum);
}

bool IEHeader::isKnownProtocolVersion(uint32_t version) {
    return version == 0x100 || version == 0x200 || version == 0x300;
}

std::string IEHeader::versionText(uint32_t version) {
    return std::to_string(version / 256) + "." + std::to_string(version % 256);
}

IEFirmwareImage::IEFirmwareImage(uint32_t protVersion, ByteArray part) : part_(std::move(part)) {
    size_t length = kPrefixSize + part_.size();
    length += length % 2;
    size_ = length + (kBlockSize - length % kBlockSize);
    storeBigEndian32(prefix_ + IEHeader::kSize, static_cast<uint32_t>(part_.size()));
    // The words from byte 12 on: the part size, the part from an even offset, and an odd
    // last byte with the zero fill byte. The sum does not depend on how it is grouped.
    uint32_t sum = IEHeader::checksumOf(prefix_ + IEHeader::kSize, kPrefixSize - IEHeader::kSize);
    sum += IEHeader::checksumOf(part_.data(), part_.size());
    sum = (sum & 0xFFFF) + (sum >> 16);
    if (part_.size() % 2) {
        sum += part_.back();
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    IEHeader header;
    header.protVersion = protVersion;
    header.length = static_cast<uint32_t>(length - IEHeader::kSize);
    header.checksum = static_cast<uint16_t>(sum);
    header.write(prefix_);
}

void IEFirmwareImage::copyBlock(size_t block, uint8_t* out) const {
    const size_t from = block * kBlockSize;
    const size_t to = from + kBlockSize;
    size_t at = from;
    for (; at < to && at < kPrefixSize; ++at) *out++ = prefix_[at];
    if (at < to && at - kPrefixSize < part_.size()) {
        const size_t count = std::min(to - at, part_.size() - (at - kPrefixSize));
        std::memcpy(out, part_.data() + (at - kPrefixSize), count);
        out += count;
        at += count;
    }
    std::memset(out, 0, to - at);
}

ByteArray IEFirmwareImage::bytes() const {
    ByteArray image(size_);
    for (size_t block = 0; block < blockCount(); ++block) copyBlock(block, image.data() + block * kBlockSize);
    return image;
}

}  // namespace kivUtilities
