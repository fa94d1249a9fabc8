#include "parameters/firmware/compound_firmware_for_zj.h"

#include <cstring>
#include <exception>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/firmware/decompress_buffer.h"
#include "parameters/firmware/md5wrapper.h"

namespace kivUtilities {
namespace {

// Reads little-endian fields with a 64-bit position, so that no offset or length taken
// from the file can wrap around before it is compared with the file size.
class FieldReader {
public:
    FieldReader(const ByteArray& data, uint64_t position) : data_(data), position_(position) {}

    bool has(uint64_t count) const { return position_ <= data_.size() && count <= data_.size() - position_; }

    bool readUInt16(uint16_t& value) {
        if (!has(2)) return false;
        value = uint16_t(data_[position_] | data_[position_ + 1] << 8);
        position_ += 2;
        return true;
    }

    bool readUInt32(uint32_t& value) {
        if (!has(4)) return false;
        value = uint32_t(data_[position_]) | uint32_t(data_[position_ + 1]) << 8 |
                uint32_t(data_[position_ + 2]) << 16 | uint32_t(data_[position_ + 3]) << 24;
        position_ += 4;
        return true;
    }

    bool readText(uint64_t length, std::string& text) {
        if (!has(length)) return false;
        text.assign(reinterpret_cast<const char*>(data_.data() + position_), size_t(length));
        position_ += length;
        return true;
    }

    bool readBytes(uint8_t* target, size_t count) {
        if (!has(count)) return false;
        std::memcpy(target, data_.data() + position_, count);
        position_ += count;
        return true;
    }

    uint64_t position() const { return position_; }
    uint64_t remaining() const { return has(0) ? data_.size() - position_ : 0; }

private:
    const ByteArray& data_;
    uint64_t position_;
};

// Name length, part offset, size and digest length.
constexpr uint64_t kSmallestEntrySize = 16;

bool endsWith(const std::string& name, const char* extension) {
    const size_t length = std::strlen(extension);
    return name.size() >= length && name.compare(name.size() - length, length, extension) == 0;
}

}  // namespace

const std::array<uint8_t, 16> CCompoundFirmware_ForZJ::kSignature = {
    0xa4, 0xc4, 0x13, 0x44, 0x8a, 0x90, 0x1a, 0x72, 0xce, 0x62, 0xfa, 0x44, 0x66, 0x69, 0x70, 0x61};

CCompoundFirmware_ForZJ::CCompoundFirmware_ForZJ(const ByteArray& fileData) : CCompoundFirmware_ForZJ(ByteArray(fileData)) {}

CCompoundFirmware_ForZJ::CCompoundFirmware_ForZJ(ByteArray&& fileData) : fileData_(std::move(fileData)) {
    try {
        if (readHeader() == 0) readEntryTable();
    } catch (const std::exception&) {
        signature_.fill(0);
        tableOffset_ = 0;
        formatVersion_ = 0;
        flags_ = 0;
        entries_.clear();
    }
    try {
        fwVersion();
    } catch (const std::exception&) {
        major_ = minor_ = patch_ = 0;
    }
}

uint32_t CCompoundFirmware_ForZJ::readHeader() {
    FieldReader reader(fileData_, 0);
    uint32_t result = 0;
    if (!reader.has(kHeaderSize)) {
        result = ResultCode::ERR_FILE_READ;
    } else {
        reader.readBytes(signature_.data(), signature_.size());
        reader.readUInt32(tableOffset_);
        reader.readUInt16(formatVersion_);
        reader.readUInt16(flags_);
        if (signature_ != kSignature)
            result = ResultCode::ERR_INVALID_DATA;
        else if (formatVersion_ != 0)
            result = ResultCode::ERR_INVALID_VERSION;
    }
    if (result != 0) {
        signature_.fill(0);
        tableOffset_ = 0;
        formatVersion_ = 0;
        flags_ = 0;
    }
    return result;
}

uint32_t CCompoundFirmware_ForZJ::readEntryTable() {
    FieldReader reader(fileData_, tableOffset_);
    uint32_t count = 0;
    if (!reader.readUInt32(count)) return ResultCode::ERR_FILE_READ;
    // A count that cannot fit is refused before anything is reserved for it.
    if (uint64_t(count) * kSmallestEntrySize > reader.remaining()) return ResultCode::ERR_FILE_READ;

    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        uint32_t nameLength = 0;
        uint32_t digestLength = 0;
        if (!reader.readUInt32(nameLength) || !reader.readText(nameLength, entry.name) ||
            !reader.readUInt32(entry.partOffset) || !reader.readUInt32(entry.size) ||
            !reader.readUInt32(digestLength) || !reader.readText(digestLength, entry.digest))
            return ResultCode::ERR_FILE_READ;
        entries.push_back(std::move(entry));
    }
    entries_ = std::move(entries);
    return 0;
}

std::vector<std::string> CCompoundFirmware_ForZJ::entriesEndingWith(const char* extension) const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_)
        if (endsWith(entry.name, extension)) names.push_back(entry.name);
    return names;
}

std::vector<std::string> CCompoundFirmware_ForZJ::ldrEntries() const { return entriesEndingWith(".ldr"); }

std::vector<std::string> CCompoundFirmware_ForZJ::binEntries() const { return entriesEndingWith(".bin"); }

bool CCompoundFirmware_ForZJ::hasExpectedParts() const {
    const size_t ldrCount = ldrEntries().size();
    return ldrCount == 1 && binEntries().size() <= ldrCount;
}

ByteArray CCompoundFirmware_ForZJ::extractPart(const std::string& name) const {
    try {
        const Entry* entry = nullptr;
        for (const Entry& candidate : entries_) {
            if (candidate.name == name) {
                entry = &candidate;
                break;
            }
        }
        if (entry == nullptr) return {};

        FieldReader reader(fileData_, entry->partOffset);
        uint32_t storedLength = 0;
        if (!reader.readUInt32(storedLength) || !reader.has(storedLength)) return {};
        const uint8_t* stored = fileData_.data() + reader.position();

        ByteArray content;
        if (flags_ & kFlagCompressed) {
            const size_t limit = endsWith(entry->name, ".ldr") ? kMaxLdrPartSize : kMaxOtherPartSize;
            content = decompressBuffer(stored, storedLength, limit, entry->size);
        } else {
            content.assign(stored, stored + storedLength);
        }

        md5wrapper md5;
        md5.test();
        md5.resetContext();
        md5.updateContext(content.data(), content.size());
        if (md5.convToString(md5.finalContext()) != entry->digest) return {};
        return content;
    } catch (const std::exception&) {
        return {};
    }
}

void CCompoundFirmware_ForZJ::fwVersion() {
    major_ = minor_ = patch_ = 0;
    if (!hasExpectedParts()) {
        KIV_TRACE(trace::kWarning, "CCompoundFirmware_ForZJ::fwVersion", "Firmware version could not be decoded");
        return;
    }
    const std::string name = ldrEntries().front();
    CLDRFirmware_ForZJ image(extractPart(name), name, 0);
    const uint32_t version = image.fwVersion();
    if (version == 0) {
        KIV_TRACE(trace::kInformation, "CCompoundFirmware_ForZJ::fwVersion",
                  "The firmware version could not be recognised.");
    }
    major_ = (version >> 16) & 0xFF;
    minor_ = (version >> 8) & 0xFF;
    patch_ = version & 0xFF;
}

}  // namespace kivUtilities
