#include "parameters/mirl_file_encoder_decoder.h"

#include <exception>
#include <string>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/record_sizes.h"

namespace kivUtilities {
namespace {

constexpr uint8_t kFormatReadFromDevice = 1;
constexpr uint8_t kFormatCreatedByLomtool = 2;
constexpr uint32_t kRecordHeaderSize = 8;  // u16 id, u16 index, u32 length

ByteArray::ErrorCallback overrunCallback(const char* function) {
    return [function] {
        KIV_TRACE(trace::kError, function, resultCodeName(ResultCode::ERR_FILE_READ));
        throw ResultCode::ERR_FILE_READ;
    };
}

// A count read from a file must fit the bytes that remain before anything is built from it.
void requireRoomFor(const ByteArray& data, uint32_t offset, uint32_t count, uint32_t minimumEach,
                    const ByteArray::ErrorCallback& onError) {
    const uint64_t needed = static_cast<uint64_t>(count) * minimumEach;
    if (static_cast<uint64_t>(offset) + needed > data.size()) onError();
}

template <typename Throwing>
auto catchingResultCode(Throwing&& decode) -> std::pair<uint32_t, decltype(decode())> {
    try {
        return {0, decode()};
    } catch (uint32_t code) {
        return {code, {}};
    } catch (...) {
        return {ResultCode::ERR_INVALID_DATA, {}};
    }
}

}  // namespace

void CMirlFileEncoderDecoder::encodeRawMessage(const CKivMessageInstance& message, ByteArray& out) {
    out.appendUInt16(message.id);
    out.appendUInt16(message.index);
    out.appendUInt32(static_cast<uint32_t>(message.payload.size()));
    out.insert(out.end(), message.payload.begin(), message.payload.end());
}

CKivMessageInstance CMirlFileEncoderDecoder::decodeRawMessage(const ByteArray& data, uint32_t& offset,
                                                              const ByteArray::ErrorCallback& onError) {
    const uint16_t id = ByteArray::readUInt16(data, offset, onError);
    const uint16_t index = ByteArray::readUInt16(data, offset, onError);
    const uint32_t length = ByteArray::readUInt32(data, offset, onError);
    ByteArray payload = ByteArray::readBytes(data, offset, length, onError);
    // A record whose size the catalogue fixes must carry exactly that many bytes; anything
    // else would be sent to the device as a malformed frame.
    uint32_t expected = 0;
    if (fixedPayloadSize(id, expected) && payload.size() != expected) {
        KIV_TRACE(trace::kError, "CMirlFileEncoderDecoder::decodeRawMessage",
                  "Stored message " + std::to_string(id) + "." + std::to_string(index) + " has " +
                      std::to_string(payload.size()) + " payload bytes instead of " + std::to_string(expected));
        throw ResultCode::ERR_INVALID_DATA;
    }
    return CKivMessageInstance(id, index, std::move(payload));
}

ByteArray CMirlFileEncoderDecoder::encodeBlock_KivParameterRawMessagesReadFromDevice(const MessagePairs& pairs) {
    ByteArray record(kVersionRecordSize, 0);
    bool found = false;
    for (const MessagePair& pair : pairs) {
        if (pair.response.id != 2) continue;
        const size_t n = pair.response.payload.size() < kVersionRecordSize ? pair.response.payload.size()
                                                                          : kVersionRecordSize;
        std::copy(pair.response.payload.begin(), pair.response.payload.begin() + static_cast<std::ptrdiff_t>(n),
                  record.begin());
        found = true;
        break;
    }
    if (!found)
        KIV_TRACE(trace::kWarning, "CMirlFileEncoderDecoder::encodeBlock_KivParameterRawMessagesReadFromDevice",
                  "Missing version message");

    size_t total = 1 + kVersionRecordSize + 4;
    for (const MessagePair& pair : pairs)
        total += 2 * kRecordHeaderSize + pair.request.payload.size() + pair.response.payload.size();
    ByteArray out;
    out.reserve(total);
    out.appendUInt8(kFormatReadFromDevice);
    out.insert(out.end(), record.begin(), record.end());
    out.appendUInt32(static_cast<uint32_t>(pairs.size()));
    for (const MessagePair& pair : pairs) {
        encodeRawMessage(pair.request, out);
        encodeRawMessage(pair.response, out);
    }
    return out;
}

MessagePairs CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice_throw(const ByteArray& data) {
    static const char* const kFunction =
        "CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice_throw";
    const ByteArray::ErrorCallback onError = overrunCallback(kFunction);
    uint32_t offset = 0;
    const uint8_t format = ByteArray::readUInt8(data, offset, onError);
    if (format != kFormatReadFromDevice) {
        KIV_TRACE(trace::kError, kFunction, resultCodeName(ResultCode::ERR_PROJECT_NEWER));
        throw ResultCode::ERR_PROJECT_NEWER;
    }
    if (static_cast<uint64_t>(offset) + kVersionRecordSize > data.size()) onError();
    offset += kVersionRecordSize;
    const uint32_t count = ByteArray::readUInt32(data, offset, onError);
    requireRoomFor(data, offset, count, 2 * kRecordHeaderSize, onError);
    MessagePairs pairs;
    for (uint32_t i = 0; i < count; ++i) {
        MessagePair pair;
        pair.request = decodeRawMessage(data, offset, onError);
        pair.response = decodeRawMessage(data, offset, onError);
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::pair<uint32_t, MessagePairs> CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(
    const ByteArray& data) {
    return catchingResultCode([&] { return decodeBlock_KivParameterRawMessagesReadFromDevice_throw(data); });
}

LomtoolParameterBlock CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool_throw(
    const ByteArray& data) {
    static const char* const kFunction =
        "CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool_throw";
    const ByteArray::ErrorCallback onError = overrunCallback(kFunction);
    uint32_t offset = 0;
    const uint8_t format = ByteArray::readUInt8(data, offset, onError);
    if (format < kFormatCreatedByLomtool) {
        KIV_TRACE(trace::kError, kFunction, resultCodeName(ResultCode::ERR_PROJECT_OLDER));
        throw ResultCode::ERR_PROJECT_OLDER;
    }
    if (format > kFormatCreatedByLomtool) {
        KIV_TRACE(trace::kError, kFunction, resultCodeName(ResultCode::ERR_PROJECT_NEWER));
        throw ResultCode::ERR_PROJECT_NEWER;
    }
    LomtoolParameterBlock block;
    block.minFirmwareVersion = ByteArray::readUInt32(data, offset, onError);
    block.maxFirmwareVersion = ByteArray::readUInt32(data, offset, onError);
    block.minFieldbusProtocolVersion = ByteArray::readUInt32(data, offset, onError);
    block.maxFieldbusProtocolVersion = ByteArray::readUInt32(data, offset, onError);
    block.warningCount = ByteArray::readUInt32(data, offset, onError);
    block.errorCount = ByteArray::readUInt32(data, offset, onError);
    const uint32_t count = ByteArray::readUInt32(data, offset, onError);
    requireRoomFor(data, offset, count, kRecordHeaderSize, onError);
    for (uint32_t i = 0; i < count; ++i) block.messages.push_back(decodeRawMessage(data, offset, onError));
    return block;
}

std::pair<uint32_t, LomtoolParameterBlock> CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool(
    const ByteArray& data) {
    return catchingResultCode([&] { return decodeBlock_KivParameterRawMessagesCreatedByLomtool_throw(data); });
}

uint32_t CMirlFileEncoderDecoder::decodeAllBlocks(const CMirlFile& file, const std::vector<uint16_t>& types) {
    static const char* const kFunction = "CMirlFileEncoderDecoder::decodeAllBlocks";
    for (uint16_t type : types) {
        for (const MirlBlock& block : file.blocks) {
            if (block.type != type) continue;
            uint32_t code = 0;
            if (type == CMirlFile::kBlockReadFromDevice) {
                code = decodeBlock_KivParameterRawMessagesReadFromDevice(block.data).first;
            } else if (type == CMirlFile::kBlockCreatedByLomtool) {
                code = decodeBlock_KivParameterRawMessagesCreatedByLomtool(block.data).first;
            } else if (type == 2) {
                continue;
            } else {
                KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_ARGUMENT);
                return ResultCode::ERR_INVALID_ARGUMENT;
            }
            if (code != 0) {
                KIV_TRACE_ERROR_CODE(kFunction, code);
                return code;
            }
        }
    }
    return 0;
}

}  // namespace kivUtilities
