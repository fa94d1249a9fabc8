// The whole road of a .mirl file from outside: parsing, both block decoders, loading into
// a parameter set and the write list for fixed devices. Every result must be a code the
// file layer can give, memory must stay bounded by the input, and a write list may hold
// only records that the device itself reads as its parameters. What decodes encodes
// again to bytes that decode to the same (file, both block kinds, a loaded set).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kivUtilities/result.h"
#include "parameters/kiv_parameters.h"
#include "parameters/mirl_file.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/record_sizes.h"
#include "parameters/parameter_test_support.h"
#include "parameters/write_list_checks.h"

namespace {

using namespace kivUtilities;

using fuzzing::checkWriteList;
using fuzzing::oneOf;
using fuzzing::require;

const std::initializer_list<uint32_t> kParseCodes = {0, ResultCode::ERR_NOT_SUPPORTED, ResultCode::ERR_FILE_READ,
                                                     ResultCode::ERR_PROJECT_OLDER, ResultCode::ERR_PROJECT_NEWER};
const std::initializer_list<uint32_t> kBlockCodes = {0, ResultCode::ERR_FILE_READ, ResultCode::ERR_PROJECT_OLDER,
                                                     ResultCode::ERR_PROJECT_NEWER, ResultCode::ERR_INVALID_DATA};

size_t payloadBytes(const MessagePairs& pairs) {
    size_t total = 0;
    for (const MessagePair& pair : pairs) total += pair.request.payload.size() + pair.response.payload.size();
    return total;
}

bool sameLomtool(const LomtoolParameterBlock& a, const LomtoolParameterBlock& b) {
    return a.minFirmwareVersion == b.minFirmwareVersion && a.maxFirmwareVersion == b.maxFirmwareVersion &&
           a.minFieldbusProtocolVersion == b.minFieldbusProtocolVersion &&
           a.maxFieldbusProtocolVersion == b.maxFieldbusProtocolVersion && a.warningCount == b.warningCount &&
           a.errorCount == b.errorCount && a.messages == b.messages;
}

void checkFileRoundTrip(const CMirlFile& file) {
    CMirlFile again;
    require(again.setFromBinaryData(file.toBinaryData()) == 0);
    require(again.blocks == file.blocks);
    require(again.creator == file.creator && again.deviceTypeCode == file.deviceTypeCode);
    require(again.toBinaryData() == file.toBinaryData());
}

// The type-3 block has no encoder in the library; the tests' builder writes it from the
// block layout.
void checkBlockRoundTrips(const std::pair<uint32_t, MessagePairs>& pairs,
                          const std::pair<uint32_t, LomtoolParameterBlock>& lomtool) {
    if (pairs.first == 0) {
        const auto again = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(
            CMirlFileEncoderDecoder::encodeBlock_KivParameterRawMessagesReadFromDevice(pairs.second));
        require(again.first == 0 && again.second == pairs.second);
    }
    if (lomtool.first == 0) {
        const auto again =
            CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool(testing::lomtoolBlock(lomtool.second));
        require(again.first == 0 && sameLomtool(again.second, lomtool.second));
    }
}

void checkSetRoundTrip(const CKivParameters& set, const CKivConnectionFacts& device) {
    const auto stored = set.toBinaryData();
    require(stored.first == 0);
    std::unique_ptr<CKivParameters> again = CKivParameters::create(&device);
    require(again->setFromFileContents(stored.second) == 0);
    require(again->mirlFile().blocks == set.mirlFile().blocks);
    require(again->messagePairs() == set.messagePairs());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray bytes(data, data + size);

    CMirlFile file;
    const uint32_t parsed = file.setFromBinaryData(bytes);
    require(oneOf(parsed, kParseCodes));
    if (parsed == 0) checkFileRoundTrip(file);
    for (const MirlBlock& block : file.blocks) {
        require(block.data.size() <= size);
        const auto pairs = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(block.data);
        require(oneOf(pairs.first, kBlockCodes));
        require(payloadBytes(pairs.second) <= block.data.size());
        const auto lomtool = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool(block.data);
        require(oneOf(lomtool.first, kBlockCodes));
        require(lomtool.second.messages.size() <= block.data.size() / 8);
        checkBlockRoundTrips(pairs, lomtool);
    }

    static const std::vector<CKivConnectionFacts> devices = testing::fixedDevices();
    for (const CKivConnectionFacts& device : devices) {
        std::unique_ptr<CKivParameters> set = CKivParameters::create(&device);
        require(set != nullptr);
        const uint32_t loaded = set->setFromFileContents(bytes);
        require(oneOf(loaded, kParseCodes) || oneOf(loaded, kBlockCodes));
        if (loaded != 0) continue;
        checkSetRoundTrip(*set, device);
        set->isParameterCompatibleForWritingToDevice(&device);
        checkWriteList(*set, device);
    }
    return 0;
}
