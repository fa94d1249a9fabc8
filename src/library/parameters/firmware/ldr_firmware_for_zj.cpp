#include "parameters/firmware/ldr_firmware_for_zj.h"

#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/message_catalogue.h"

namespace kivUtilities {
namespace {

// Protocol 0x0B00 brought the second transfer record.
constexpr uint32_t kFirstProtocolVersionOfSetFirmware11 = 0x0B00;
static_assert(sizeof(nKIV::MSG_SET_FIRMWARE::Data) == CLDRFirmware_ForZJ::kBlockSize &&
                  sizeof(nKIV::MSG_SET_FIRMWARE_11::Data) == CLDRFirmware_ForZJ::kBlockSize,
              "one transfer message carries one block");
static_assert(nKIV::MSG_SET_FIRMWARE::kRule.instances * CLDRFirmware_ForZJ::kBlockSize >=
                  CLDRFirmware_ForZJ::kMaxImageSize,
              "the largest image must fit the record's block indexes");

// Firmware from 1.0.0 on carries its signature one loader block further in.
constexpr uint32_t kFirstVersionWithLateSignature = 0x10000;
constexpr size_t kEarlySignatureOffset = 10;
constexpr size_t kLateSignatureOffset = 266;

struct SignatureRow {
    uint32_t highestVersion;
    uint8_t first;
    uint8_t second;
};

constexpr SignatureRow kSignatures[] = {
    {0x00060B, 0x8C, 0x1E},
    {0x0007FF, 0xFC, 0x1E},
    {0x636363, 0x26, 0x02},
    {0xFFFFFFFF, 0x00, 0x00},
};

constexpr uint32_t kLargestVersionGroup = 255;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A version run is 6 to 9 characters of digits and exactly 3 dots, opening with three
// non-empty digit groups each closed by a dot ("7.18.0." before the extension).
bool parseVersionRun(const std::string& run, uint32_t groups[3]) {
    if (run.size() < 6 || run.size() > 9) return false;
    size_t dots = 0;
    for (char c : run) dots += (c == '.');
    if (dots != 3) return false;
    size_t position = 0;
    for (int group = 0; group < 3; ++group) {
        uint32_t value = 0;
        const size_t start = position;
        while (position < run.size() && isDigit(run[position])) value = value * 10 + uint32_t(run[position++] - '0');
        if (position == start || position == run.size() || run[position] != '.') return false;
        // A group above 255 would carry into the next one and name another version.
        if (value > kLargestVersionGroup) return false;
        groups[group] = value;
        ++position;
    }
    return true;
}

}  // namespace

CLDRFirmware_ForZJ::CLDRFirmware_ForZJ(const ByteArray& image, std::string fileName,
                                       uint32_t deviceProtocolVersion)
    : image_(image), fileName_(std::move(fileName)), deviceProtocolVersion_(deviceProtocolVersion) {}

bool CLDRFirmware_ForZJ::hasHeader() const {
    if (image_.size() < kHeaderSize) return false;
    uint32_t offset = 0;
    return ByteArray::readUInt32(image_, offset, nullptr) == kHeaderMagic;
}

uint32_t CLDRFirmware_ForZJ::fwVersion() {
    if (hasHeader()) return uint32_t(image_[4]) << 16 | uint32_t(image_[5]) << 8 | uint32_t(image_[6]);
    uint32_t version = 0;
    getFWVersionFromFileName(fileName_, version);
    return version;
}

uint32_t CLDRFirmware_ForZJ::getFWVersionFromFileName(const std::string& fileName, uint32_t& version) {
    version = 0;
    const bool isRevisionFile =
        fileName.find(".rev") != std::string::npos && fileName.find("fw_kiv") != std::string::npos;
    const size_t markerAt = fileName.find(isRevisionFile ? "fw_kiv" : "zozEz");
    if (markerAt == std::string::npos) {
        KIV_TRACE_ERROR_CODE("CLDRFirmware_ForZJ::getFWVersionFromFileName", ResultCode::ERR_INVALID_FILE);
        return ResultCode::ERR_INVALID_FILE;
    }

    size_t position = markerAt;
    for (;;) {
        while (position < fileName.size() && !isDigit(fileName[position])) ++position;
        if (position == fileName.size()) break;
        size_t end = position;
        while (end < fileName.size() && (isDigit(fileName[end]) || fileName[end] == '.')) ++end;
        uint32_t groups[3] = {0, 0, 0};
        if (parseVersionRun(fileName.substr(position, end - position), groups)) {
            major_ = groups[0];
            minor_ = groups[1];
            patch_ = groups[2];
            version = (major_ * 256 + minor_) * 256 + patch_;
            return 0;
        }
        position = end;
    }
    KIV_TRACE_ERROR_CODE("CLDRFirmware_ForZJ::getFWVersionFromFileName", ResultCode::ERR_INVALID_VERSION);
    return ResultCode::ERR_INVALID_VERSION;
}

bool CLDRFirmware_ForZJ::isValidImage() const {
    if (hasHeader()) return true;
    const uint32_t version = (major_ * 256 + minor_) * 256 + patch_;
    const SignatureRow* expected = &kSignatures[0];
    while (version > expected->highestVersion) ++expected;
    const size_t offset = version < kFirstVersionWithLateSignature ? kEarlySignatureOffset : kLateSignatureOffset;
    const bool reachable = image_.size() >= offset + 2;
    const uint8_t first = reachable ? image_[offset] : 0;
    const uint8_t second = reachable ? image_[offset + 1] : 0;
    return first == expected->first && second == expected->second;
}

uint32_t CLDRFirmware_ForZJ::padToWholeBlocks() {
    // The transfer records take block indexes 0 to 1023 and the device's loader area ends
    // at kMaxImageSize; a longer image must not be cut into blocks past it.
    if (image_.size() > maxImageSize_) return ResultCode::ERR_DATA_TOO_BIG;
    imageSize_ = static_cast<uint32_t>(image_.size());
    const uint32_t blocks = imageSize_ / kBlockSize + (imageSize_ % kBlockSize != 0 ? 1 : 0);
    image_.resize(size_t(blocks) * kBlockSize, 0);
    return 0;
}

uint16_t CLDRFirmware_ForZJ::transferMessageId() const {
    return deviceProtocolVersion_ < kFirstProtocolVersionOfSetFirmware11 ? nKIV::MSG_SET_FIRMWARE::kId
                                                                         : nKIV::MSG_SET_FIRMWARE_11::kId;
}

uint32_t CLDRFirmware_ForZJ::messagesForWritingToDevice(std::vector<CKivMessageInstance>& messages) {
    if (uint32_t r = padToWholeBlocks()) return r;
    const uint16_t id = transferMessageId();
    const size_t blocks = image_.size() / kBlockSize;
    messages.reserve(messages.size() + blocks);
    for (size_t block = 0; block < blocks; ++block)
        messages.emplace_back(id, static_cast<uint16_t>(block), image_.data() + block * kBlockSize, size_t(kBlockSize));
    return 0;
}

}  // namespace kivUtilities
