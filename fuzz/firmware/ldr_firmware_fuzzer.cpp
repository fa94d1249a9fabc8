// Input layout: one byte choosing the protocol version (bit 0) and whether the image is
// stretched to the size limit (bit 1; bits 2-4 then pick a length from two below the
// limit to two above it, the image's bytes first and 0xFF after), the file name up to the
// first newline, then the image. Checks the version parser's contract and the transfer
// blocks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kivUtilities/result.h"
#include "parameters/firmware/ldr_firmware_for_zj.h"

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;
using kivUtilities::CLDRFirmware_ForZJ;
namespace ResultCode = kivUtilities::ResultCode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint32_t protocolVersion = (data[0] & 1) ? 0x0B00 : 0x0AFF;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const void* newline = std::memchr(rest, '\n', restSize);
    const size_t nameSize = newline ? static_cast<size_t>(static_cast<const uint8_t*>(newline) - rest) : restSize;
    const std::string name(reinterpret_cast<const char*>(rest), nameSize);
    ByteArray image(rest + std::min(restSize, nameSize + 1), rest + restSize);
    if (data[0] & 2) {
        const size_t stretched = CLDRFirmware_ForZJ::kMaxImageSize - 2 + ((data[0] >> 2) & 7) % 5;
        image.resize(std::max(image.size(), stretched), 0xFF);
    }

    CLDRFirmware_ForZJ firmware(image, name, protocolVersion);
    uint32_t version = 0xFFFFFFFF;
    const uint32_t code = firmware.getFWVersionFromFileName(name, version);
    if (code == 0) {
        if (version > 0xFFFFFF) __builtin_trap();
    } else if (version != 0 || (code != ResultCode::ERR_INVALID_FILE && code != ResultCode::ERR_INVALID_VERSION)) {
        __builtin_trap();
    }
    if (firmware.fwVersion() > 0xFFFFFF) __builtin_trap();
    firmware.isValidImage();

    std::vector<CKivMessageInstance> messages;
    const uint32_t result = firmware.messagesForWritingToDevice(messages);
    if (image.size() > CLDRFirmware_ForZJ::kMaxImageSize) {
        if (result != ResultCode::ERR_DATA_TOO_BIG || !messages.empty()) __builtin_trap();
        return 0;
    }
    if (result != 0 || messages.size() != (image.size() + 255) / 256) __builtin_trap();
    for (size_t i = 0; i < messages.size(); ++i) {
        const CKivMessageInstance& message = messages[i];
        if (message.index != i || message.payload.size() != 256) __builtin_trap();
        if (message.id != (protocolVersion < 0x0B00 ? 1 : 72)) __builtin_trap();
    }
    return 0;
}
