#include "parameters/kiv_parameters_tesmar.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_set_rules.h"
#include "parameters/protocol_services.h"

namespace kivUtilities {
namespace {

using namespace parameters;

#define KIV_TESMAR_FUNCTION(name) "kivUtilities::CKivParametersTesmar::" name

struct ReadRun {
    uint16_t requestId;
    uint16_t firstIndex;
    uint16_t lastIndex;
};

// The 136 read requests, one run of indexes a row, in sending order.
constexpr ReadRun kReadList[] = {
    {3, 0, 0},     // MSG_GET_VERSION
    {5, 0, 0},     // MSG_GET_INFO_ORIGINATOR
    {7, 0, 0},     // MSG_GET_INFO_LOCATION
    {9, 0, 0},     // MSG_GET_SENSORNAME
    {11, 0, 0},    // MSG_GET_SENSOR
    {71, 0, 0},    // MSG_GET_SENSOROFFSET
    {15, 0, 1},    // MSG_GET_AUX
    {31, 0, 127},  // MSG_GET_SUBOBJECT
};

bool mismatch(const char* what, const ByteArray& device, const ByteArray& set, size_t at) {
    if (device[at] == set[at]) return false;
    KIV_TRACE(trace::kInformation, KIV_TESMAR_FUNCTION("isParameterCompatibleForWritingToDevice"),
              std::string(what) + " do not match; device: " + std::to_string(device[at]) +
                  " parameter set: " + std::to_string(set[at]));
    return true;
}

}  // namespace

CKivParametersTesmar::~CKivParametersTesmar() = default;

void CKivParametersTesmar::clear() { clearBase(); }

ParameterCompatibility CKivParametersTesmar::deviceCompatibilityForReadingFromDevice(
    const IKivConnectionView* stack) const {
    static const char* const kFunction = KIV_TESMAR_FUNCTION("deviceCompatibilityForReadingFromDevice");
    if (stack == nullptr) return ParameterCompatibility::unsupportedDeviceType;
    const uint8_t program = stack->versionType();
    if (program != CKivConnectionFacts::kProgramTesmar) {
        KIV_TRACE(trace::kInformation, kFunction, "Device with prgType " + std::to_string(program) + " is not supported");
        return ParameterCompatibility::unsupportedDeviceType;
    }
    const uint32_t firmware = stack->firmwareVersion();
    if (firmware < kMinimumFirmware) {
        KIV_TRACE(trace::kInformation, kFunction, "Device with firmware " + std::to_string(firmware) + " is not supported");
        return ParameterCompatibility::unsupportedFirmwareVersion;
    }
    return ParameterCompatibility::compatible;
}

MessageList CKivParametersTesmar::requestMessagesForReadingFromDevice(const IKivConnectionView* stack) const {
    MessageList requests;
    if (deviceCompatibilityForReadingFromDevice(stack) != ParameterCompatibility::compatible) {
        KIV_TRACE(trace::kError, KIV_TESMAR_FUNCTION("requestMessagesForReadingFromDevice"),
                  "Tried to query request messages from an unsupported device");
        return requests;
    }
    requests.reserve(136);
    for (const ReadRun& run : kReadList)
        for (uint32_t index = run.firstIndex; index <= run.lastIndex; ++index)
            requests.emplace_back(run.requestId, static_cast<uint16_t>(index), ByteArray());
    return requests;
}

uint32_t CKivParametersTesmar::addResponseWhenReadingFromDevice(const CKivMessageInstance& request,
                                                                const RequestOutcome& outcome) {
    static const char* const kFunction = KIV_TESMAR_FUNCTION("addResponseWhenReadingFromDevice");
    messagePairs_.push_back(MessagePair{request, outcome.first});
    if (outcome.second != 0) {
        KIV_TRACE(trace::kError, kFunction, "Request failed with code " + std::to_string(outcome.second));
        clear();
        KIV_TRACE_ERROR_CODE(kFunction, outcome.second);
        return outcome.second;
    }
    const CKivMessageInstance& response = outcome.first;
    if (response.id != 0) return 0;
    const int32_t ack = response.ackCode();
    // A sub-object that the device does not have still belongs to the set.
    if (request.id == 31 && ack == -5) return 0;
    KIV_TRACE(trace::kError, kFunction, "Request failed with acknowledge " + std::to_string(ack));
    clear();
    const uint32_t code = ackResult(ack);
    if (code != 0) KIV_TRACE_ERROR_CODE(kFunction, code);
    return code;
}

bool CKivParametersTesmar::isParameterCompatibleForWritingToDevice(const IKivConnectionView* stack) const {
    static const char* const kFunction = KIV_TESMAR_FUNCTION("isParameterCompatibleForWritingToDevice");
    if (stack == nullptr) return false;
    const std::vector<ByteArray> rawBlocks = mirlFile_.blocksOfType(CMirlFile::kBlockReadFromDevice);
    if (rawBlocks.size() == 1) {
        const auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(rawBlocks[0]);
        if (decoded.first != 0) return false;
        const MessagePairs& pairs = decoded.second;
        const CPairLookup lookup(pairs);
        for (const CKivMessageInstance& request : requestMessagesForReadingFromDevice(stack)) {
            if (lookup.find(request) == nullptr) {
                KIV_TRACE(trace::kError, kFunction, "Missing message pair for " + describeMessage(request));
                return false;
            }
        }
        ByteArray set;
        if (!versionRecordOf(pairs, set)) {
            KIV_TRACE(trace::kError, kFunction, "Missing version message");
            return false;
        }
        ByteArray device = stack->version();
        device.resize(CMirlFileEncoderDecoder::kVersionRecordSize, 0);
        if (mismatch("Board types", device, set, 23) || mismatch("Program types", device, set, 7)) return false;
        if (firmwareOfRecord(set) < kMinimumFirmware) {
            KIV_TRACE(trace::kInformation, kFunction,
                      "Firmwares do not match; device: " + firmwareText(device) + " parameter set: " + firmwareText(set));
            return false;
        }
        return true;
    }
    // The first type-3 block that decodes decides alone.
    for (const MirlBlock& block : mirlFile_.blocks) {
        if (block.type != CMirlFile::kBlockCreatedByLomtool) continue;
        const auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool(block.data);
        if (decoded.first == 0) return blockFits(decoded.second, *stack);
    }
    return false;
}

std::pair<uint32_t, MessageList> CKivParametersTesmar::messagesForWritingToDevice(const IKivConnectionView* stack) {
    static const char* const kFunction = KIV_TESMAR_FUNCTION("messagesForWritingToDevice");
    if (deviceTypeCompatibility(stack) != ParameterCompatibility::compatible) {
        KIV_TRACE(trace::kError, kFunction, "Trying to write to an incompatible device");
        return {ResultCode::ERR_INVALID_ACTION, {}};
    }
    if (!isParameterCompatibleForWritingToDevice(stack)) {
        KIV_TRACE(trace::kError, kFunction, "Trying to write a parameter set which is incompatible with the device");
        return {ResultCode::ERR_INVALID_ACTION, {}};
    }
    const MessageList readList = requestMessagesForReadingFromDevice(stack);
    const std::vector<ByteArray> rawBlocks = mirlFile_.blocksOfType(CMirlFile::kBlockReadFromDevice);
    if (rawBlocks.size() != 1) return lomtoolWriteList(mirlFile_, *stack, readList, kFunction);

    auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(rawBlocks[0]);
    if (decoded.first != 0) return {decoded.first, {}};
    const CRequestSet requests(readList);
    const CResponseMatcher matcher(stack->versionType(), stack->protocolVersion());
    MessageList list;
    for (MessagePair& pair : decoded.second) {
        // Only parameter records that this device reads may go out.
        if (!isParameterPair(pair, requests, matcher)) {
            KIV_TRACE(trace::kError, kFunction,
                      "Stored pair " + describeMessage(pair.request) + " / " + describeMessage(pair.response) +
                          " is not a parameter record of the device");
            KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
            return {ResultCode::ERR_INVALID_DATA, {}};
        }
        if (pair.response.id == 0) {
            if (pair.request.id == 31) list.push_back(emptySubObject(pair.request.index));
        } else if (pair.response.id != 2) {
            list.push_back(std::move(pair.response));
        }
    }
    return {0, std::move(list)};
}

}  // namespace kivUtilities
