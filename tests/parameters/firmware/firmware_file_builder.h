// Builds compound firmware files for the tests: header, entry table right behind it,
// then the part records, so that cutting the file's end cuts the last part.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_array.h"
#include "parameters/firmware/compound_firmware_for_zj.h"
#include "parameters/firmware/md5wrapper.h"

namespace kivUtilities {
namespace testing {

// Gives a complete zlib stream, also for empty content, where header and checksum still take up
// bytes.
inline ByteArray zlibCompress(const ByteArray& content) {
    // compress2 reads size as the room available and overwrites it with the length written.
    // compressBound gives the worst case, so the buffer suffices even for content that does not
    // shrink, and the later resize cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    ByteArray compressed(size);
    if (compress2(compressed.data(), &size, content.data(), static_cast<uLong>(content.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    compressed.resize(size);
    return compressed;
}

inline std::string md5Text(const ByteArray& content) {
    md5wrapper md5;
    md5.updateContext(content.data(), content.size());
    return md5.convToString(md5.finalContext());
}

// The shifted index makes neighbouring 256-byte blocks differ: with seed 0, byte 0 is 0 but byte
// 256 is 0 ^ 1 = 1. Swapped or repeated blocks therefore show up in comparisons. The pattern
// repeats after 65536 bytes.
inline ByteArray patternBytes(size_t count, uint8_t seed = 0) {
    ByteArray bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 8));
    return bytes;
}

// The two optional fields let a test contradict the content: the entry table still records the
// size of content, whatever stored holds.
struct FwPart {
    FwPart(std::string partName, ByteArray partContent)
        : name(std::move(partName)), content(std::move(partContent)) {}

    std::string name;
    ByteArray content;
    std::optional<std::string> digest;  // default: the MD5 text of content
    std::optional<ByteArray> stored;    // default: content, compressed when the flag is set
};

struct FwFile {
    FwFile() = default;
    FwFile(std::vector<FwPart> fileParts) : parts(std::move(fileParts)) {}

    std::vector<FwPart> parts;
    uint16_t flags = CCompoundFirmware_ForZJ::kFlagCompressed;
    uint16_t formatVersion = 0;
};

inline ByteArray buildFirmwareFile(const FwFile& file) {
    std::vector<ByteArray> stored;
    for (const FwPart& part : file.parts) {
        if (part.stored)
            stored.push_back(*part.stored);
        else
            stored.push_back(file.flags & CCompoundFirmware_ForZJ::kFlagCompressed ? zlibCompress(part.content)
                                                                                    : part.content);
    }
    std::vector<std::string> digests;
    // Starts at 4 for the part count. Each entry adds its name length field, the name, three
    // 4-byte fields and the digest text. A three-letter name with a 32-character digest adds 4 + 3
    // + 12 + 32 = 51, giving 55 for one part.
    uint32_t tableSize = 4;
    for (const FwPart& part : file.parts) {
        digests.push_back(part.digest ? *part.digest : md5Text(part.content));
        tableSize += 4 + static_cast<uint32_t>(part.name.size()) + 12 + static_cast<uint32_t>(digests.back().size());
    }

    ByteArray data(CCompoundFirmware_ForZJ::kSignature.begin(), CCompoundFirmware_ForZJ::kSignature.end());
    data.appendUInt32(CCompoundFirmware_ForZJ::kHeaderSize);
    data.appendUInt16(file.formatVersion);
    data.appendUInt16(file.flags);

    data.appendUInt32(static_cast<uint32_t>(file.parts.size()));
    // Offsets count from the start of the file, so the table size must be known before the first
    // entry is written.
    uint32_t partOffset = CCompoundFirmware_ForZJ::kHeaderSize + tableSize;
    for (size_t i = 0; i < file.parts.size(); ++i) {
        const FwPart& part = file.parts[i];
        data.appendUInt32(static_cast<uint32_t>(part.name.size()));
        data.appendBytes(reinterpret_cast<const uint8_t*>(part.name.data()), part.name.size());
        data.appendUInt32(partOffset);
        // This is the size before compression; the stored size stands in front of the part record.
        data.appendUInt32(static_cast<uint32_t>(part.content.size()));
        data.appendUInt32(static_cast<uint32_t>(digests[i].size()));
        data.appendBytes(reinterpret_cast<const uint8_t*>(digests[i].data()), digests[i].size());
        // Each offset points at the record's 4-byte length field, so the next one lies that field
        // plus the stored bytes further on.
        partOffset += 4 + static_cast<uint32_t>(stored[i].size());
    }
    for (const ByteArray& record : stored) {
        data.appendUInt32(static_cast<uint32_t>(record.size()));
        data.appendBytes(record.data(), record.size());
    }
    return data;
}

// A loader image that opens with the 48-byte version header.
inline ByteArray ldrImageWithHeader(uint8_t major, uint8_t minor, uint8_t patch, size_t size = 300) {
    ByteArray image = patternBytes(size);
    // Bytes 0 to 3 are the magic and bytes 4 to 6 the version. They are written without a range
    // check, so size must be at least 7.
    image[0] = 0x51;
    image[1] = 0xAC;
    image[2] = 0x01;
    image[3] = 0xFE;
    image[4] = major;
    image[5] = minor;
    image[6] = patch;
    return image;
}

}  // namespace testing
}  // namespace kivUtilities
