#include "session/commands/ie_blocks.h"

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

constexpr size_t kTransferBlock = 256;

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

ByteArray ieFirmwareImage(uint32_t protVersion, const ByteArray& part) {
    constexpr size_t kPartSizeField = 4;
    size_t length = IEHeader::kSize + kPartSizeField + part.size();
    length += length % 2;
    const size_t extended = length + (kTransferBlock - length % kTransferBlock);
    ByteArray image;
    image.reserve(extended);
    image.resize(IEHeader::kSize + kPartSizeField, 0);
    storeBigEndian32(image.data() + IEHeader::kSize, static_cast<uint32_t>(part.size()));
    image.insert(image.end(), part.begin(), part.end());
    image.resize(length, 0);
    IEHeader header;
    header.protVersion = protVersion;
    header.length = static_cast<uint32_t>(length - IEHeader::kSize);
    header.checksum = IEHeader::checksumOf(image.data() + IEHeader::kSize, length - IEHeader::kSize);
    header.write(image.data());
    image.resize(extended, 0);
    return image;
}

}  // namespace kivUtilities
