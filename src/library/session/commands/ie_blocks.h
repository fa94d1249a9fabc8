// The data blocks of a Fieldbus device's Industrial-Ethernet module: the 12-byte big-endian
// IEHeader with its checksum, the firmware transfer image, and the module's settings blocks
// of board types 3, 4 and 6. Blocks are kept as their wire bytes; the accessors read and
// write the fields in place, so that every byte the library does not model in a block read
// back (board type 3) goes back to the module as it came. Plain values, no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/byte_array.h"

namespace kivUtilities {

struct IEHeader {
    static constexpr size_t kSize = 12;

    uint32_t protVersion = 0;
    uint16_t checksum = 0;
    uint16_t reserved = 0;
    uint32_t length = 0;

    static IEHeader read(const uint8_t* wire);
    void write(uint8_t* wire) const;

    // 16-bit sum with end-around carry of the little-endian words of data[0 .. size), an
    // odd last byte left out.
    static uint16_t checksumOf(const uint8_t* data, size_t size);
    // 1.0, 2.0 and 3.0: the versions of the module's protocol that the library speaks.
    static bool isKnownProtocolVersion(uint32_t version);
    // "major.minor" of a protocol version.
    static std::string versionText(uint32_t version);
};

// The firmware transfer image of the module: header, big-endian part size, the part, a
// fill byte to an even length, then zero bytes to the next whole 256-byte block (a whole
// block of zeros when it ends on one already). Only the 16 bytes before the part are kept
// beside it, so that an image of many megabytes is never held twice; its blocks are
// copied out one at a time as they are sent.
class IEFirmwareImage {
public:
    static constexpr size_t kBlockSize = 256;

    IEFirmwareImage(uint32_t protVersion, ByteArray part);

    // The extended size, whole blocks.
    size_t size() const { return size_; }
    size_t blockCount() const { return size_ / kBlockSize; }
    // Writes the kBlockSize bytes of that block to `out`.
    void copyBlock(size_t block, uint8_t* out) const;
    ByteArray bytes() const;

private:
    static constexpr size_t kPrefixSize = IEHeader::kSize + 4;
    uint8_t prefix_[kPrefixSize] = {};
    ByteArray part_;
    size_t size_ = 0;
};
// The largest extended image: block indexes 8000 + i must stay within 16 bits.
constexpr size_t kMaxIeFirmwareImageSize = 0xE0C000;

// A settings block of `Size` bytes in wire order.
template <size_t Size>
struct IESettingsBlock {
    static constexpr size_t kSize = Size;
    std::array<uint8_t, Size> bytes{};

    IEHeader header() const { return IEHeader::read(bytes.data()); }
    // The header's stored checksum against the one computed over bytes 12 to the end.
    bool checksumMatches() const {
        return header().checksum == IEHeader::checksumOf(bytes.data() + IEHeader::kSize, Size - IEHeader::kSize);
    }
    // Sets the version and the length and computes the checksum over the block as sent;
    // the reserved bytes stay as they are.
    void fillHeader(uint32_t protVersion) {
        IEHeader h = header();
        h.protVersion = protVersion;
        h.length = static_cast<uint32_t>(Size - IEHeader::kSize);
        h.checksum = IEHeader::checksumOf(bytes.data() + IEHeader::kSize, Size - IEHeader::kSize);
        h.write(bytes.data());
    }
    ByteArray toBytes() const { return ByteArray(bytes.begin(), bytes.end()); }

    std::array<uint8_t, 4> addressAt(size_t offset) const {
        return {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
    }
    void setAddressAt(size_t offset, const std::array<uint8_t, 4>& address) {
        for (size_t i = 0; i < 4; ++i) bytes[offset + i] = address[i];
    }
    // The text up to the first zero byte within the field.
    std::string textAt(size_t offset, size_t field) const;
    // The whole field zero-filled, then the text; the caller has checked that it is shorter.
    void setTextAt(size_t offset, size_t field, const std::string& text);
};

// The module's settings pages: indexes 2000 to 2010 of the fieldbus messages, 256 bytes each.
constexpr uint16_t kIeSettingsFirstPage = 2000;
constexpr uint16_t kIeSettingsLastPage = 2010;
constexpr size_t kIeSettingsPageSize = 256;

// Board type 3: name at 12 (240 bytes), address, subnet mask and gateway at 252, 256, 260.
struct IESettingsBoard3 : IESettingsBlock<288> {
    static constexpr size_t kName = 12, kNameField = 240, kAddress = 252, kSubnetMask = 256, kGateway = 260;
};
// Board type 4: address, subnet mask and gateway at 12, 16, 20, name at 24, flags at 264.
struct IESettingsBoard4 : IESettingsBlock<268> {
    static constexpr size_t kAddress = 12, kSubnetMask = 16, kGateway = 20, kName = 24, kNameField = 240,
                            kFlags = 264;
    static constexpr uint8_t kFlagDhcp = 2;
};
// Board type 6: address, subnet mask and gateway at 16, 20, 24, big-endian port at 28.
struct IESettingsBoard6 : IESettingsBlock<32> {
    static constexpr size_t kAddress = 16, kSubnetMask = 20, kGateway = 24, kPort = 28;
    uint16_t port() const { return static_cast<uint16_t>(bytes[kPort] << 8 | bytes[kPort + 1]); }
    void setPort(uint16_t port) {
        bytes[kPort] = static_cast<uint8_t>(port >> 8);
        bytes[kPort + 1] = static_cast<uint8_t>(port);
    }
};

template <size_t Size>
std::string IESettingsBlock<Size>::textAt(size_t offset, size_t field) const {
    std::string text;
    for (size_t i = offset; i < offset + field && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
    return text;
}

template <size_t Size>
void IESettingsBlock<Size>::setTextAt(size_t offset, size_t field, const std::string& text) {
    for (size_t i = 0; i < field; ++i) bytes[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

}  // namespace kivUtilities
