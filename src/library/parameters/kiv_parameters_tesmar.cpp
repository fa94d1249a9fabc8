#include "parameters/kiv_parameters_tesmar.h"

#include "core/trace.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_set_rules.h"

namespace kivUtilities {
namespace {

using namespace parameters;

#define KIV_TESMAR_FUNCTION(name) "kivUtilities::CKivParametersTesmar::" name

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

// A sub-object that the device does not have still belongs to the set; no other refusal does.
bool isAccepted(const CKivMessageInstance& request, int32_t ack) { return request.id == 31 && ack == -5; }

MessageList readRequests() {
    MessageList requests;
    requests.reserve(136);
    for (const ReadRun& run : kReadList) appendReadRun(requests, run);
    return requests;
}

// The read list does not depend on the firmware version.
CParameterRecords setTypeRecords() { return CParameterRecords(readRequests(), CKivConnectionFacts::kProgramTesmar); }

}  // namespace

CKivParametersTesmar::~CKivParametersTesmar() = default;

void CKivParametersTesmar::clear() { clearBase(); }

ParameterCompatibility CKivParametersTesmar::deviceCompatibilityForReadingFromDevice(
    const IKivConnectionView* stack) const {
    return readCompatibility(stack, {CKivConnectionFacts::kProgramTesmar}, kMinimumFirmware,
                             KIV_TESMAR_FUNCTION("deviceCompatibilityForReadingFromDevice"));
}

MessageList CKivParametersTesmar::requestMessagesForReadingFromDevice(const IKivConnectionView* stack) const {
    if (!readsDevice(stack, KIV_TESMAR_FUNCTION("requestMessagesForReadingFromDevice"))) return MessageList();
    return readRequests();
}

uint32_t CKivParametersTesmar::addResponseWhenReadingFromDevice(const CKivMessageInstance& request,
                                                                const RequestOutcome& outcome) {
    return storeReadAnswer(request, outcome, isAccepted, RefusalTrace::errorLineForCode,
                           KIV_TESMAR_FUNCTION("addResponseWhenReadingFromDevice"));
}

bool CKivParametersTesmar::isParameterCompatibleForWritingToDevice(const IKivConnectionView* stack) const {
    static const char* const kFunction = KIV_TESMAR_FUNCTION("isParameterCompatibleForWritingToDevice");
    if (stack == nullptr) return false;
    const std::vector<ByteArray> rawBlocks = mirlFile_.blocksOfType(CMirlFile::kBlockReadFromDevice);
    if (rawBlocks.size() == 1) {
        ByteArray set;
        if (!storedVersionRecord(rawBlocks[0], stack, setTypeRecords(), set, kFunction)) return false;
        // No board-revision test, and the firmware floor applies to the set alone.
        const ByteArray device = deviceVersionRecord(*stack);
        if (recordsDiffer(trace::kInformation, kFunction, "Board types", device, set, 23) ||
            recordsDiffer(trace::kInformation, kFunction, "Program types", device, set, 7))
            return false;
        if (firmwareOfRecord(set) < kMinimumFirmware) {
            KIV_TRACE(trace::kInformation, kFunction, firmwareMismatch(device, set));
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
    if (const uint32_t code = writeRefusal(stack, kFunction)) return {code, {}};
    const std::vector<ByteArray> rawBlocks = mirlFile_.blocksOfType(CMirlFile::kBlockReadFromDevice);
    if (rawBlocks.size() != 1) return lomtoolWriteList(mirlFile_, *stack, setTypeRecords(), kFunction);

    auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(rawBlocks[0]);
    if (decoded.first != 0) return {decoded.first, {}};
    // writeRefusal's compatibility test has refused a set that holds anything but parameter records.
    MessageList list;
    for (MessagePair& pair : decoded.second) {
        if (pair.response.id == 0) {
            if (pair.request.id == 31) list.push_back(emptySubObject(pair.request.index));
        } else if (pair.response.id != 2) {
            list.push_back(std::move(pair.response));
        }
    }
    return {0, std::move(list)};
}

}  // namespace kivUtilities
