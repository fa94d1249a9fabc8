// CCompoundFirmware_ForZJ: a compound firmware file (.fw): named parts, each stored with
// the MD5 digest of its content and, when the header says so, zlib-compressed. Read-only.
// Built and used on one thread; the const operations may be shared once it is built.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_array.h"
#include "parameters/firmware/ldr_firmware_for_zj.h"

namespace kivUtilities {

class CCompoundFirmware_ForZJ {
public:
    struct Entry {
        std::string name;
        uint32_t partOffset = 0;
        uint32_t size = 0;  // the content's size; only a hint for its inflation
        std::string digest;
    };

    static constexpr uint16_t kFlagCompressed = 0x0001;
    static constexpr uint32_t kHeaderSize = 24;
    static const std::array<uint8_t, 16> kSignature;

    // Inflated parts are refused above these sizes. A .ldr part is at most one loader
    // image; any other part travels to the fieldbus module in 256-byte blocks at indexes
    // 8000 to 65535 behind a 16-byte header and one fill byte at most.
    static constexpr size_t kMaxLdrPartSize = CLDRFirmware_ForZJ::kMaxImageSize;
    static constexpr size_t kMaxOtherPartSize = (65536 - 8000) * 256 - 16 - 2;

    // Never fails outward: an unusable file gives no entries and version 0.0.0.
    explicit CCompoundFirmware_ForZJ(const ByteArray& fileData);
    // Takes the bytes over instead of copying them.
    explicit CCompoundFirmware_ForZJ(ByteArray&& fileData);

    // Exactly one .ldr part, and no more .bin parts than .ldr parts.
    bool hasExpectedParts() const;
    std::vector<std::string> ldrEntries() const;
    std::vector<std::string> binEntries() const;

    // The content of the named part once it has been inflated (when the file says so)
    // and matched its digest; empty when the part is missing or fails any check.
    ByteArray extractPart(const std::string& name) const;

    // Finds the version of the .ldr part (from its header, else its name); the
    // constructor's last step.
    void fwVersion();

    uint32_t versionMajor() const { return major_; }
    uint32_t versionMinor() const { return minor_; }
    uint32_t versionPatch() const { return patch_; }

    const std::vector<Entry>& entries() const { return entries_; }

private:
    uint32_t readHeader();
    uint32_t readEntryTable();
    std::vector<std::string> entriesEndingWith(const char* extension) const;

    ByteArray fileData_;
    std::array<uint8_t, 16> signature_{};
    uint32_t tableOffset_ = 0;
    uint16_t formatVersion_ = 0;
    uint16_t flags_ = 0;
    std::vector<Entry> entries_;
    uint32_t major_ = 0;
    uint32_t minor_ = 0;
    uint32_t patch_ = 0;
};

}  // namespace kivUtilities
