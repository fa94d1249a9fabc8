#include "parameters/kiv_parameters.h"

#include "core/base.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/kiv_parameters_standard_fieldbus.h"
#include "parameters/kiv_parameters_tesmar.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_set_rules.h"
#include "parameters/protocol_services.h"

namespace kivUtilities {
std::unique_ptr<CKivParameters> CKivParameters::create(const IKivConnectionView* stack) {
    if (stack == nullptr || !stack->isReady()) return nullptr;
    switch (stack->versionType()) {
        case CKivConnectionFacts::kProgramStandard:
        case CKivConnectionFacts::kProgramFieldbus:
            return std::make_unique<CKivParametersStandardFieldbus>();
        case CKivConnectionFacts::kProgramTesmar:
            return std::make_unique<CKivParametersTesmar>();
        default:
            return nullptr;
    }
}

CKivParameters::~CKivParameters() = default;

int CKivParameters::kind(uint32_t) const { return 4; }

void CKivParameters::clearBase() {
    messagePairs_.clear();
    mirlFile_.clear();
}

bool CKivParameters::deviceTypeCodeForModel(uint8_t model, uint16_t& code) {
    if (model == 2 || model > 9) return false;  // KIVBE and unknown models have no set
    code = model < 2 ? static_cast<uint16_t>(model + 1) : model;
    return true;
}

std::string CKivParameters::creatorText(uint32_t libraryVersion) {
    return "KIVUtilities V" + std::to_string((libraryVersion >> 16) & 0xFF) + "." +
           std::to_string((libraryVersion >> 8) & 0xFF) + "." + std::to_string(libraryVersion & 0xFF);
}

uint32_t CKivParameters::finishReadingFromDevice(const IKivConnectionView* stack) {
    static const char* const kFunction = "kivUtilities::CKivParameters::finishReadingFromDevice";
    const MessageList requests = requestMessagesForReadingFromDevice(stack);
    if (const CKivMessageInstance* missing = parameters::firstUnanswered(messagePairs_, requests)) {
        KIV_TRACE(trace::kError, kFunction, "Missing response to " + parameters::describeMessage(*missing));
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    mirlFile_.clear();

    // Without its version record a set could not be matched to any device later.
    ByteArray record;
    if (!parameters::versionRecordOf(messagePairs_, record)) {
        KIV_TRACE(trace::kError, kFunction, "Missing version message");
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    // The core's own version constant, which ICore::libraryVersion reports: this code always
    // runs inside the library, so there is no need to load it again to ask.
    mirlFile_.creator = creatorText(CBase::kLibraryVersion);
    uint16_t code = 0;
    if (!deviceTypeCodeForModel(record[23], code)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_UNSUPPORTED_DEVICE_TYPE);
        return ResultCode::ERR_UNSUPPORTED_DEVICE_TYPE;
    }
    mirlFile_.deviceTypeCode = code;
    mirlFile_.blocks.push_back(
        MirlBlock{CMirlFile::kBlockReadFromDevice,
                  CMirlFileEncoderDecoder::encodeBlock_KivParameterRawMessagesReadFromDevice(messagePairs_)});
    return 0;
}

uint32_t CKivParameters::storeReadAnswer(const CKivMessageInstance& request, const RequestOutcome& outcome,
                                         AcceptedAcknowledge accepted, RefusalTrace refusalTrace,
                                         const char* function) {
    messagePairs_.push_back(MessagePair{request, outcome.first});
    uint32_t code = outcome.second;
    if (code != 0) {
        KIV_TRACE(trace::kError, function, "Request failed with code " + std::to_string(code));
    } else {
        const CKivMessageInstance& response = outcome.first;
        if (response.id != 0) return 0;
        const int32_t ack = response.ackCode();
        if (accepted(request, ack)) return 0;
        KIV_TRACE(trace::kError, function, "Request failed with acknowledge " + std::to_string(ack));
        code = parameters::ackResult(ack);
    }
    // A failed read leaves nothing behind.
    clear();
    if (refusalTrace == RefusalTrace::errorLineForCode && code != 0) KIV_TRACE_ERROR_CODE(function, code);
    return code;
}

bool CKivParameters::readsDevice(const IKivConnectionView* stack, const char* function) const {
    if (deviceCompatibilityForReadingFromDevice(stack) == ParameterCompatibility::compatible) return true;
    KIV_TRACE(trace::kError, function, "Tried to query request messages from an unsupported device");
    return false;
}

bool CKivParameters::storedVersionRecord(const ByteArray& rawBlock, const IKivConnectionView* stack,
                                         const parameters::CParameterRecords& records, ByteArray& record,
                                         const char* function) const {
    const auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(rawBlock);
    if (decoded.first != 0) return false;
    const MessageList readList = requestMessagesForReadingFromDevice(stack);
    if (const CKivMessageInstance* missing = parameters::firstUnanswered(decoded.second, readList)) {
        KIV_TRACE(trace::kError, function, "Missing message pair for " + parameters::describeMessage(*missing));
        return false;
    }
    // Checked here and not by the write list alone, so that a set that the write refuses is
    // never reported as fitting.
    for (const MessagePair& pair : decoded.second) {
        if (records.isParameterPair(pair)) continue;
        KIV_TRACE(trace::kError, function,
                  "Stored pair " + parameters::describeMessage(pair.request) + " / " +
                      parameters::describeMessage(pair.response) + " is not a parameter record of the device");
        return false;
    }
    if (!parameters::versionRecordOf(decoded.second, record)) {
        KIV_TRACE(trace::kError, function, "Missing version message");
        return false;
    }
    return true;
}

uint32_t CKivParameters::writeRefusal(const IKivConnectionView* stack, const char* function) const {
    if (deviceTypeCompatibility(stack) != ParameterCompatibility::compatible) {
        KIV_TRACE(trace::kError, function, "Trying to write to an incompatible device");
        return ResultCode::ERR_INVALID_ACTION;
    }
    if (!isParameterCompatibleForWritingToDevice(stack)) {
        KIV_TRACE(trace::kError, function, "Trying to write a parameter set which is incompatible with the device");
        return ResultCode::ERR_INVALID_ACTION;
    }
    return 0;
}

ParameterCompatibility CKivParameters::deviceTypeCompatibility(const IKivConnectionView* stack) const {
    uint16_t code = 0;
    if (stack != nullptr && deviceTypeCodeForModel(stack->boardType(), code) && code == mirlFile_.deviceTypeCode)
        return ParameterCompatibility::compatible;
    return ParameterCompatibility::unsupportedDeviceType;
}

uint32_t CKivParameters::evaluateResponse(const CKivMessageInstance& request, const RequestOutcome& outcome) const {
    if (outcome.second != 0) return outcome.second;
    const CKivMessageInstance& response = outcome.first;
    if (response.id != 0) return 0;
    const int32_t ack = response.ackCode();
    // Sub-objects from 84 on do not exist on every device; refusing them is no failure.
    if (request.id == 30 && static_cast<int16_t>(request.index) >= 84 && ack == -4) return 0;
    return parameters::ackResult(ack);
}

uint32_t CKivParameters::writeToFile(const std::string& path) const {
    const uint32_t code = mirlFile_.write(path);
    if (code != 0) KIV_TRACE_ERROR_CODE("kivUtilities::CKivParameters::writeToFile", code);
    return code;
}

uint32_t CKivParameters::writeToNewFile(const std::string& path) const {
    const uint32_t code = mirlFile_.writeNew(path);
    if (code != 0) KIV_TRACE_ERROR_CODE("kivUtilities::CKivParameters::writeToNewFile", code);
    return code;
}

uint32_t CKivParameters::readFromFile(const std::string& path) {
    static const char* const kFunction = "kivUtilities::CKivParameters::readFromFile";
    clear();
    CMirlFile file;
    const uint32_t code = file.read(path);
    if (code != 0) {
        KIV_TRACE(trace::kError, kFunction, "The file '" + path + "' could not be read");
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    }
    return setFromMirl(file);
}

uint32_t CKivParameters::setFromFileContents(const ByteArray& bytes) {
    CMirlFile file;
    const uint32_t code = file.setFromBinaryData(bytes);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE("kivUtilities::CKivParameters::setFromFileContents", code);
        return code;
    }
    return setFromMirl(file);
}

uint32_t CKivParameters::setFromMirl(const CMirlFile& file) {
    static const char* const kFunction = "kivUtilities::CKivParameters::setFromMirl";
    if (&file == &mirlFile_) {
        const CMirlFile copy = file;
        return setFromMirl(copy);
    }
    clear();
    const uint32_t code = CMirlFileEncoderDecoder::decodeAllBlocks(
        file, {CMirlFile::kBlockReadFromDevice, CMirlFile::kBlockCreatedByLomtool});
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    }
    const size_t rawBlocks = file.countBlocksOfType(CMirlFile::kBlockReadFromDevice);
    if (rawBlocks > 1) {
        KIV_TRACE(trace::kWarning, kFunction,
                  "The MIRL contains more than one raw messages block - not supported by KIVUtilities");
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_NOT_SUPPORTED);
        return ResultCode::ERR_NOT_SUPPORTED;
    }
    if (rawBlocks == 0 && file.countBlocksOfType(CMirlFile::kBlockCreatedByLomtool) == 0) {
        KIV_TRACE(trace::kWarning, kFunction,
                  "The MIRL does not contain any raw messages - not supported by KIVUtilities");
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_NOT_SUPPORTED);
        return ResultCode::ERR_NOT_SUPPORTED;
    }
    mirlFile_.setFromBinaryData(file.toBinaryData());
    return 0;
}

std::pair<uint32_t, ByteArray> CKivParameters::toBinaryData() const { return {0, mirlFile_.toBinaryData()}; }

}  // namespace kivUtilities
