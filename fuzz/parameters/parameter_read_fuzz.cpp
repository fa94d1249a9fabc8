// A parameter read against a device whose answers come from the input: every request of
// the set's read list gets the simulated device's answer, a record of the input's bytes,
// an acknowledgement, a transport failure or any message at all, and the set stores or
// refuses it. A refused answer leaves nothing behind; a finished read stores every pair,
// saves and loads again to the same, and its write list holds only parameter records.
// Input: byte 0 picks the device, bytes 1-2 the length of the device's fieldbus block
// (bit 15: a wrong checksum); then one operation per answer (low three bits the kind,
// the rest a repeat count for the device's own answers); the device answers the rest.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kivUtilities/result.h"
#include "parameters/kiv_parameters.h"
#include "parameters/kiv_parameters_decoder_standard_fieldbus.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_test_support.h"
#include "parameters/write_list_checks.h"
#include "fuzz_input.h"

namespace {

using namespace kivUtilities;
using fuzzing::checkWriteList;
using fuzzing::require;

constexpr uint32_t kFailures[] = {ResultCode::ERR_TIME_OUT, ResultCode::CANCEL, ResultCode::ERR_NOT_CONNECTED};

// The next answer for `request`, or the device's own when `repeat` still runs.
RequestOutcome answerFor(const CKivMessageInstance& request, const testing::SimulatedDevice& device, FuzzInput& input,
                         unsigned& repeat) {
    if (repeat > 0 || input.empty()) {
        if (repeat > 0) --repeat;
        return device.answer(request);
    }
    const uint8_t op = input.byte();
    const uint16_t answerId = static_cast<uint16_t>(request.id - 1);
    switch (op & 7) {
    case 0:
        repeat = op >> 3;
        return device.answer(request);
    case 1:  // the right record, of any length and content
        return {CKivMessageInstance(answerId, request.index, input.bytes(input.byte() * 2u)), 0};
    case 2:  // the right record under another index
        return {CKivMessageInstance(answerId, input.u16(), device.answer(request).first.payload), 0};
    case 3:
        return {testing::acknowledge(request.id, request.index, static_cast<int16_t>(input.u16())), 0};
    case 4:
        return {CKivMessageInstance(), kFailures[input.byte() % 3]};
    case 5: {  // an acknowledgement payload of any length
        return {CKivMessageInstance(0, request.index, input.bytes(input.byte() % 12)), 0};
    }
    case 6: {  // the device's answer with one byte changed
        RequestOutcome answer = device.answer(request);
        const uint16_t at = input.u16();
        if (!answer.first.payload.empty()) answer.first.payload[at % answer.first.payload.size()] ^= input.byte() | 1;
        return answer;
    }
    default: {
        const uint16_t id = input.u16();
        const uint16_t index = input.u16();
        return {CKivMessageInstance(id, index, input.bytes(input.byte() * 4u)), 0};
    }
    }
}

// The object texts and values of a Standard or Fieldbus set, answered from its pairs as
// the commands answer them from a finished read.
void decodeObjects(const MessagePairs& pairs) {
    CKivParametersDecoderStandardFieldbus decoder([&](uint16_t id, uint16_t index, std::string) {
        for (const MessagePair& pair : pairs)
            if (pair.request.id == id && pair.request.index == index)
                return CKivParametersDecoderStandardFieldbus::RequestResult{0, pair.response};
        return CKivParametersDecoderStandardFieldbus::RequestResult{ResultCode::ERR_NO_DATA, CKivMessageInstance()};
    });
    for (uint8_t object : {0, 1, 63}) {
        decoder.objectName(object);
        decoder.objectUnit(object);
        decoder.objectWarningOrDamage(object, true);
        decoder.objectValueWithSetPoint(object, 1.5f);
        const auto subObjects = decoder.subObjectsOfObject(object);
        require(subObjects.second.size() <= 128);
        for (const ByteArray& record : subObjects.second) require(record.size() == 80);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<CKivConnectionFacts> devices = testing::fixedDevices();
    if (size < 3 || size > 16384) return 0;
    FuzzInput input(data, size);
    testing::SimulatedDevice device(devices[input.byte() % devices.size()]);
    const uint16_t fieldbus = input.u16();
    device.fieldbus = testing::fieldbusBlock(device.facts.ieProtocolVersion() == 0x200 ? 0x200 : 0x100,
                                             fieldbus & 0x7FFFu, (fieldbus & 0x8000) == 0);

    std::unique_ptr<CKivParameters> set = CKivParameters::create(&device.facts);
    require(set != nullptr);
    const MessageList requests = set->requestMessagesForReadingFromDevice(&device.facts);
    unsigned repeat = 0;
    uint32_t code = 0;
    for (const CKivMessageInstance& request : requests) {
        code = set->addResponseWhenReadingFromDevice(request, answerFor(request, device, input, repeat));
        if (code != 0) {
            require(set->messagePairs().empty());
            return 0;
        }
    }
    // An acknowledgement with code 0 empties the set and lets the read go on; the finish
    // then finds the answers missing.
    const bool complete = set->messagePairs().size() == requests.size();
    code = set->finishReadingFromDevice(&device.facts);
    require(complete || code != 0);
    if (code != 0) return 0;

    // What was read is what the file holds, and loads again to the same.
    const std::vector<ByteArray> blocks = set->mirlFile().blocksOfType(CMirlFile::kBlockReadFromDevice);
    require(blocks.size() == 1);
    const auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(blocks[0]);
    require(decoded.first == 0 && decoded.second == set->messagePairs());
    const auto stored = set->toBinaryData();
    require(stored.first == 0);
    std::unique_ptr<CKivParameters> loaded = CKivParameters::create(&device.facts);
    require(loaded->setFromFileContents(stored.second) == 0);
    require(loaded->mirlFile().blocks == set->mirlFile().blocks);

    checkWriteList(*loaded, device.facts);
    if (device.facts.versionType() != CKivConnectionFacts::kProgramTesmar) decodeObjects(set->messagePairs());
    return 0;
}
