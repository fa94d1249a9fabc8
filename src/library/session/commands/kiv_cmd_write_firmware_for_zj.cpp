#include "session/commands/kiv_cmd_write_firmware_for_zj.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "core/text_utilities.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "parameters/firmware/compound_firmware_for_zj.h"
#include "parameters/firmware/ldr_firmware_for_zj.h"
#include "protocol/program_type.h"
#include "protocol/special_telegrams.h"
#include "session/commands/ie_blocks.h"
#include "session/commands/setup_mode.h"

namespace kivUtilities {
namespace {

#define KIV_FW_FUNCTION(name) "CKivCmdWriteFirmware_ForZJ::" name

constexpr uint32_t kLowestSupported = 0x701;
constexpr uint32_t kHighestSupported = 0x20008;
constexpr uint16_t kIeFirmwareId = 73;
constexpr uint16_t kIeFirmwareFirstIndex = 8000;
constexpr size_t kBlockSize = 256;
constexpr uint8_t kTelegramStartFirmware = 2;
constexpr uint8_t kTelegramProbe = 3;

struct RevisionRange {
    uint8_t revision;
    uint32_t lowest;
    uint32_t highest;
};

constexpr RevisionRange kRevisionRanges[] = {
    {5, 0x700, 0x718}, {6, 0x905, 0xFFFF}, {7, 0x922, 0xFFFF}, {8, 0xD00, 0xFFFFFFFF}};

std::string versionText(uint32_t version) {
    return std::to_string((version >> 16) & 0xFF) + "." + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string(version & 0xFF);
}

void refusal(const char* function, const char* text, uint32_t code) {
    KIV_TRACE(trace::kError, function, text);
    KIV_TRACE_ERROR_CODE(function, code);
}

enum class FileRead { ok, openFailed, tooBig };

// A regular file of at most `limit` bytes, read whole. The size is looked at before the
// first byte is read, and the read stops past the limit should the file grow meanwhile.
FileRead readWholeFile(const std::string& path, uint64_t limit, ByteArray& bytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(fs::status(path, error))) return FileRead::openFailed;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return FileRead::openFailed;
    if (size > limit) return FileRead::tooBig;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return FileRead::openFailed;
    ByteArray read;
    read.reserve(static_cast<size_t>(size));
    uint8_t chunk[65536];
    size_t got = 0;
    bool grown = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (read.size() + got > limit) {
            grown = true;
            break;
        }
        read.insert(read.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (grown) return FileRead::tooBig;
    if (failed) return FileRead::openFailed;
    bytes = std::move(read);
    return FileRead::ok;
}

}  // namespace

bool CKivCmdWriteFirmware_ForZJ::isFirmwareFile() const {
    const std::string extension = upperCaseFileExtension(fileName);
    return extension == "FW" || extension == "LDR";
}

bool CKivCmdWriteFirmware_ForZJ::isSupported(uint32_t version) {
    static const char* const kFunction = KIV_FW_FUNCTION("isSupported");
    if (version == 0) {
        KIV_TRACE(trace::kError, kFunction, "The version of the firmware could not be found");
        return false;
    }
    if (version < kLowestSupported) {
        KIV_TRACE(trace::kError, kFunction, "This version of the firmware is not supported anymore");
        return false;
    }
    if (version > kHighestSupported) {
        KIV_TRACE(trace::kError, kFunction, "This version of the firmware is not supported yet");
        return false;
    }
    return true;
}

bool CKivCmdWriteFirmware_ForZJ::isFirmwareCompatibleWithDevice(uint32_t version) const {
    static const char* const kFunction = KIV_FW_FUNCTION("isFirmwareCompatibleWithDevice");
    if (version == 0) {
        KIV_TRACE(trace::kError, kFunction, "The version of the firmware could not be found");
        return false;
    }
    const uint8_t revision = commStack ? commStack->storedVersion()[22] : 0;
    for (const RevisionRange& range : kRevisionRanges)
        if (range.revision == revision) return version >= range.lowest && version <= range.highest;
    KIV_TRACE(trace::kError, kFunction,
              "Error : found board revision " + std::to_string(revision) + ". Not supported.");
    return false;
}

uint32_t CKivCmdWriteFirmware_ForZJ::versionRefusal(uint32_t version, const char* function) const {
    if (!isSupported(version)) {
        refusal(function, "This firmware is not supported", ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION);
        return ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION;
    }
    if (!isFirmwareCompatibleWithDevice(version)) {
        refusal(function, "This firmware is not compatible with the device", ResultCode::ERR_INCOMPATIBLE_DEVICE);
        return ResultCode::ERR_INCOMPATIBLE_DEVICE;
    }
    return 0;
}

class FirmwareBlocks {
public:
    using MessageList = CKivCmdWriteFirmware_ForZJ::MessageList;

    // The messages of a list built beforehand.
    explicit FirmwareBlocks(const MessageList& list) : list_(&list), count_(list.size()) {}
    // The blocks of an image of whole blocks: `copy` writes block n's bytes. Every block
    // goes out in the same message, with `id` at index firstIndex + n.
    FirmwareBlocks(uint16_t id, uint16_t firstIndex, size_t count, std::function<void(size_t, uint8_t*)> copy)
        : count_(count), firstIndex_(firstIndex), copy_(std::move(copy)), message_(id, firstIndex, ByteArray(kBlockSize)) {}

    size_t size() const { return count_; }
    // Valid until the next call.
    const RawMessage& operator[](size_t n) {
        if (list_) return (*list_)[n];
        message_.index = static_cast<uint16_t>(firstIndex_ + n);
        copy_(n, message_.payload.data());
        return message_;
    }

private:
    const MessageList* list_ = nullptr;
    size_t count_ = 0;
    uint16_t firstIndex_ = 0;
    std::function<void(size_t, uint8_t*)> copy_;
    RawMessage message_;
};

namespace {

FirmwareBlocks ieBlocksOf(const IEFirmwareImage& image) {
    return FirmwareBlocks(kIeFirmwareId, kIeFirmwareFirstIndex, image.blockCount(),
                          [&image](size_t n, uint8_t* out) { image.copyBlock(n, out); });
}

FirmwareBlocks deviceBlocksOf(const CLDRFirmware_ForZJ& image) {
    const uint8_t* bytes = image.image().data();
    return FirmwareBlocks(image.transferMessageId(), 0, image.image().size() / kBlockSize,
                          [bytes](size_t n, uint8_t* out) { std::memcpy(out, bytes + n * kBlockSize, kBlockSize); });
}

CKivCmdWriteFirmware_ForZJ::MessageList listOf(FirmwareBlocks&& blocks) {
    CKivCmdWriteFirmware_ForZJ::MessageList list;
    list.reserve(blocks.size());
    for (size_t n = 0; n < blocks.size(); ++n) list.push_back(blocks[n]);
    return list;
}

}  // namespace

uint32_t CKivCmdWriteFirmware_ForZJ::execute() {
    static const char* const kFunction = KIV_FW_FUNCTION("execute");
    if (!isFirmwareFile()) {
        KIV_TRACE(trace::kError, kFunction, "The given file is not a firmware file (supported files: *.fw or *.ldr)");
        return ResultCode::ERR_INVALID_FILE;
    }
    // A directory, a device or a pipe is no firmware file: opening one would not fail.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    const uintmax_t size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(fileName, error) : 0;
    if (!std::filesystem::is_regular_file(status) || error) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_OPEN);
        return ResultCode::ERR_FILE_OPEN;
    }
    KIV_TRACE(trace::kInformation, kFunction, "The firmware file has a size of " + std::to_string(size));

    // The transfer walks the images; no list of their blocks is built.
    std::unique_ptr<CLDRFirmware_ForZJ> device;
    std::unique_ptr<IEFirmwareImage> ie;
    uint32_t r = 0;
    if (upperCaseFileExtension(fileName) == "FW") {
        r = readCompoundImages(device, ie);
        if (r == 0) {
            FirmwareBlocks ieBlocks = ieBlocksOf(*ie);
            FirmwareBlocks deviceBlocks = deviceBlocksOf(*device);
            r = writeCompound(ieBlocks, deviceBlocks);
        }
    } else {
        r = readLdrImage(device);
        if (r == 0) {
            FirmwareBlocks deviceBlocks = deviceBlocksOf(*device);
            r = writeLdr(deviceBlocks);
        }
    }
    if (r != 0) KIV_TRACE_ERROR_CODE(kFunction, r);
    return r;
}

uint32_t CKivCmdWriteFirmware_ForZJ::readCompoundFirmwareFromFile(MessageList& ieList, MessageList& deviceList) {
    std::unique_ptr<CLDRFirmware_ForZJ> device;
    std::unique_ptr<IEFirmwareImage> ie;
    if (uint32_t r = readCompoundImages(device, ie)) return r;
    ieList = listOf(ieBlocksOf(*ie));
    deviceList = listOf(deviceBlocksOf(*device));
    return 0;
}

uint32_t CKivCmdWriteFirmware_ForZJ::readLdrFirmwareFromFile(MessageList& deviceList) {
    std::unique_ptr<CLDRFirmware_ForZJ> device;
    if (uint32_t r = readLdrImage(device)) return r;
    deviceList = listOf(deviceBlocksOf(*device));
    return 0;
}

uint32_t CKivCmdWriteFirmware_ForZJ::readCompoundImages(std::unique_ptr<CLDRFirmware_ForZJ>& deviceImage,
                                                        std::unique_ptr<IEFirmwareImage>& ieImage) {
    static const char* const kFunction = KIV_FW_FUNCTION("readCompoundFirmwareFromFile");
    if (!commStack || commStack->storedVersion()[7] != static_cast<uint8_t>(nKIV::ProgramType::Fieldbus)) {
        refusal(kFunction,
                "Firmware files with extention \".fw\" can only be loaded on fieldbus devices.",
                ResultCode::ERR_INCOMPATIBLE_DEVICE);
        return ResultCode::ERR_INCOMPATIBLE_DEVICE;
    }
    std::unique_ptr<CCompoundFirmware_ForZJ> container;
    {
        ByteArray bytes;
        const FileRead read = readWholeFile(fileName, kMaxCompoundFileSize, bytes);
        if (read == FileRead::openFailed) {
            refusal(kFunction, "The file could not be opened", ResultCode::ERR_FILE_OPEN);
            return ResultCode::ERR_FILE_OPEN;
        }
        if (read == FileRead::tooBig) {
            refusal(kFunction, "The size check of the firmware failed", ResultCode::ERR_DATA_TOO_BIG);
            return ResultCode::ERR_DATA_TOO_BIG;
        }
        container = std::make_unique<CCompoundFirmware_ForZJ>(std::move(bytes));
    }
    // Both parts are needed: a container without its module image is not sent in part.
    const uint32_t version =
        container->versionMajor() * 65536 + container->versionMinor() * 256 + container->versionPatch();
    if (!container->hasExpectedParts() || container->binEntries().empty() || version == 0) {
        refusal(kFunction, "The data contained in the firmware file is invalid", ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    KIV_TRACE(trace::kInformation, kFunction, "Firmware version (file) : " + versionText(version));
    if (uint32_t r = versionRefusal(version, kFunction)) return r;
    KIV_TRACE(trace::kInformation, kFunction, "Reading firmware file...");

    const std::string ldrName = container->ldrEntries().front();
    ByteArray ldrPart = container->extractPart(ldrName);
    ByteArray binPart = container->extractPart(container->binEntries().front());
    container.reset();
    // A module part that failed its digest comes out empty; it is not sent as an image
    // of nothing.
    if (binPart.empty()) {
        refusal(kFunction, "The data contained in the firmware file is invalid", ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }

    auto device = std::make_unique<CLDRFirmware_ForZJ>(ldrPart, ldrName, commStack->protocolVersion());
    ldrPart = ByteArray();
    if (device->image().size() > device->maxImageSize()) {
        refusal(kFunction, "The size check of the firmware failed", ResultCode::ERR_DATA_TOO_BIG);
        return ResultCode::ERR_DATA_TOO_BIG;
    }
    // A part without a header is judged by the version in its own name, as a .ldr file by
    // the version in the file's.
    device->fwVersion();
    if (!device->isValidImage()) {
        refusal(kFunction, "the internal validity check of the firmware failed", ResultCode::ERR_INVALID_FILE);
        return ResultCode::ERR_INVALID_FILE;
    }
    if (uint32_t r = device->padToWholeBlocks()) {
        refusal(kFunction, "Reading the KIV firmware failed", r);
        return r;
    }

    auto ie = std::make_unique<IEFirmwareImage>(commStack->ieProtocolVersion(), std::move(binPart));
    if (ie->size() > kMaxIeFirmwareImageSize) {
        refusal(kFunction, "Reading the Industrial Ethernet firmware failed", ResultCode::ERR_DATA_TOO_BIG);
        return ResultCode::ERR_DATA_TOO_BIG;
    }
    deviceImage = std::move(device);
    ieImage = std::move(ie);
    KIV_TRACE(trace::kInformation, kFunction, "Firmware read successfully");
    return 0;
}

uint32_t CKivCmdWriteFirmware_ForZJ::readLdrImage(std::unique_ptr<CLDRFirmware_ForZJ>& deviceImage) {
    static const char* const kFunction = KIV_FW_FUNCTION("readLdrFirmwareFromFile");
    if (!commStack || commStack->storedVersion()[7] == static_cast<uint8_t>(nKIV::ProgramType::Fieldbus)) {
        refusal(kFunction,
                "Firmware files with extention \".ldr\" cannot be loaded on fieldbus devices.",
                ResultCode::ERR_INCOMPATIBLE_DEVICE);
        return ResultCode::ERR_INCOMPATIBLE_DEVICE;
    }
    ByteArray bytes;
    const FileRead read = readWholeFile(fileName, CLDRFirmware_ForZJ::kMaxImageSize, bytes);
    if (read == FileRead::openFailed) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_FILE_OPEN);
        return ResultCode::ERR_FILE_OPEN;
    }
    if (read == FileRead::tooBig) {
        refusal(kFunction, "The size check of the firmware failed", ResultCode::ERR_DATA_TOO_BIG);
        return ResultCode::ERR_DATA_TOO_BIG;
    }
    auto image = std::make_unique<CLDRFirmware_ForZJ>(bytes, fileName, commStack->protocolVersion());
    const uint32_t version = image->fwVersion();
    KIV_TRACE(trace::kInformation, kFunction, "Firmware version (file) : " + versionText(version));
    if (uint32_t r = versionRefusal(version, kFunction)) return r;
    if (!image->isValidImage()) {
        refusal(kFunction, "the internal validity check of the firmware failed", ResultCode::ERR_INVALID_FILE);
        return ResultCode::ERR_INVALID_FILE;
    }
    if (uint32_t r = image->padToWholeBlocks()) {
        KIV_TRACE_ERROR_CODE(kFunction, r);
        return r;
    }
    deviceImage = std::move(image);
    return 0;
}

uint32_t CKivCmdWriteFirmware_ForZJ::sendBlock(const RawMessage& message, const char* function) {
    const ExchangeResult answer = sendAndWaitForMatchingResponse(message);
    // ACK 0, the answer to nearly every block, needs none of the general evaluation's work.
    if (answer.second == 0 && answer.first.id == 0 && answer.first.ackCode() == 0 && commStack) return 0;
    const uint32_t r = evaluateResult_onlyAckAccepted(answer);
    if (r != 0) KIV_TRACE_ERROR_CODE(function, r);
    return r;
}

// Setup, the device blocks, Supervise. After Setup was accepted a failure first tries to
// bring the device back to Supervise.
uint32_t CKivCmdWriteFirmware_ForZJ::sendDevicePart(FirmwareBlocks& deviceBlocks, int32_t& done, int32_t total,
                                                    const char* function) {
    if (uint32_t r = setSystemMode(kModeSetup)) {
        KIV_TRACE_ERROR_CODE(function, r);
        return r;
    }
    KIV_TRACE(trace::kInformation, function, "KIV successfully switched to Setup mode");
    reportProgress(++done, total);
    for (size_t n = 0; n < deviceBlocks.size(); ++n) {
        if (uint32_t r = sendBlock(deviceBlocks[n], function)) return leaveSetupAfterFailure(*this, r);
        reportProgress(++done, total);
    }
    KIV_TRACE(trace::kInformation, function, "Firmware successfully sent to device");
    const uint32_t r = setSystemMode(kModeSupervise);
    if (r == 0) KIV_TRACE(trace::kInformation, function, "KIV successfully switched to Supervise mode");
    reportProgress(100u);
    return r;
}

uint32_t CKivCmdWriteFirmware_ForZJ::writeLdrFirmwareToDevice(MessageList& deviceList) {
    FirmwareBlocks deviceBlocks(deviceList);
    return writeLdr(deviceBlocks);
}

uint32_t CKivCmdWriteFirmware_ForZJ::writeLdr(FirmwareBlocks& deviceBlocks) {
    int32_t done = 0;
    return sendDevicePart(deviceBlocks, done, static_cast<int32_t>(deviceBlocks.size()) + 2,
                          KIV_FW_FUNCTION("writeLdrFirmwareToDevice"));
}

uint32_t CKivCmdWriteFirmware_ForZJ::writeCompoundFirmwareToDevice(MessageList& ieList, MessageList& deviceList) {
    FirmwareBlocks ieBlocks(ieList);
    FirmwareBlocks deviceBlocks(deviceList);
    return writeCompound(ieBlocks, deviceBlocks);
}

uint32_t CKivCmdWriteFirmware_ForZJ::writeCompound(FirmwareBlocks& ieBlocks, FirmwareBlocks& deviceBlocks) {
    static const char* const kFunction = KIV_FW_FUNCTION("writeCompoundFirmwareToDevice");
    KIV_TRACE(trace::kInformation, kFunction, "Writing firmware (first part)...");
    const int32_t total = static_cast<int32_t>(ieBlocks.size() + deviceBlocks.size()) + 2;
    int32_t done = 0;
    const uint32_t ieVersion = commStack ? commStack->ieProtocolVersion() : 0;
    if (uint32_t r = sendBlock(nKIV::createFieldbusTelegram(kTelegramStartFirmware, ieVersion), kFunction)) return r;
    for (size_t n = 0; n < ieBlocks.size(); ++n) {
        if (uint32_t r = sendBlock(ieBlocks[n], kFunction)) return r;
        reportProgress(++done, total);
    }
    // The device part goes only to a module that has come back from flashing.
    if (uint32_t r = waitForDeviceToRespond()) {
        KIV_TRACE_ERROR_CODE(kFunction, r);
        return r;
    }
    KIV_TRACE(trace::kInformation, kFunction, "Writing firmware (second part)...");
    return sendDevicePart(deviceBlocks, done, total, kFunction);
}

uint32_t CKivCmdWriteFirmware_ForZJ::waitForDeviceToRespond() {
    static const char* const kFunction = KIV_FW_FUNCTION("waitForDeviceToRespond");
    KIV_TRACE(trace::kWarning, kFunction,
              "PLEASE DO NOT DISCONNECT ! Device is busy : data are being flashed, please wait...");
    const uint32_t ieVersion = commStack ? commStack->ieProtocolVersion() : 0;
    const ExchangeResult answer = sendAndWaitForMatchingResponse(
        nKIV::createFieldbusTelegram(kTelegramProbe, ieVersion), probeRetries, false, probeTimeoutMs);
    if (terminated.load()) return ResultCode::CANCEL;
    if (answer.second != 0) {
        KIV_TRACE(trace::kWarning, kFunction,
                  "Device needs more than " + std::to_string(probeRetries) + " seconds to flash...");
        return answer.second;
    }
    return evaluateResult_onlyAckAccepted(answer);
}

}  // namespace kivUtilities
