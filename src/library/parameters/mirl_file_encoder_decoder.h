// CMirlFileEncoderDecoder: builds and takes apart the two .mirl block kinds that carry
// device messages (type 1: pairs read from a device; type 3: messages prepared by the PC
// configuration tool). Stateless; every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/byte_array.h"
#include "parameters/message_pair.h"
#include "parameters/mirl_file.h"
#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

// The decoded data of a block of type 3.
struct LomtoolParameterBlock {
    uint32_t minFirmwareVersion = 0;
    uint32_t maxFirmwareVersion = 0;
    uint32_t minFieldbusProtocolVersion = 0;
    uint32_t maxFieldbusProtocolVersion = 0;
    uint32_t warningCount = 0;
    uint32_t errorCount = 0;
    std::vector<CKivMessageInstance> messages;
};

class CMirlFileEncoderDecoder {
public:
    static constexpr uint32_t kVersionRecordSize = 48;

    static ByteArray encodeBlock_KivParameterRawMessagesReadFromDevice(const MessagePairs& pairs);

    // The _throw forms throw the result code as a uint32_t.
    static MessagePairs decodeBlock_KivParameterRawMessagesReadFromDevice_throw(const ByteArray& data);
    static std::pair<uint32_t, MessagePairs> decodeBlock_KivParameterRawMessagesReadFromDevice(
        const ByteArray& data);

    static LomtoolParameterBlock decodeBlock_KivParameterRawMessagesCreatedByLomtool_throw(const ByteArray& data);
    static std::pair<uint32_t, LomtoolParameterBlock> decodeBlock_KivParameterRawMessagesCreatedByLomtool(
        const ByteArray& data);

    // Decodes every block of each listed type, for validation only.
    static uint32_t decodeAllBlocks(const CMirlFile& file, const std::vector<uint16_t>& types);

    static void encodeRawMessage(const CKivMessageInstance& message, ByteArray& out);
    static CKivMessageInstance decodeRawMessage(const ByteArray& data, uint32_t& offset,
                                                const ByteArray::ErrorCallback& onError);
};

}  // namespace kivUtilities
