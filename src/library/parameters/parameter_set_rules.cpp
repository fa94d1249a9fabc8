#include "parameters/parameter_set_rules.h"

#include <algorithm>

#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace parameters {
namespace {

constexpr uint16_t kVersionRecordId = 2;
constexpr uint16_t kAccessRightsId = 59;

// The registry of the newest protocol version knows the answer of every read request that
// some version sends; the answers themselves are the same at every version.
constexpr uint32_t kNewestProtocolVersion = 0xFFFFFFFF;

uint32_t headerKey(const CKivMessageInstance& message) {
    return (static_cast<uint32_t>(message.id) << 16) | message.index;
}

CKivMessageInstance emptyRecord(uint16_t id, uint16_t index, size_t size, std::initializer_list<size_t> ffBytes) {
    ByteArray payload(size, 0);
    for (size_t at : ffBytes) payload[at] = 0xFF;
    return CKivMessageInstance(id, index, std::move(payload));
}

}  // namespace

void appendReadRun(MessageList& requests, const ReadRun& run) {
    for (uint32_t index = run.firstIndex; index <= run.lastIndex; ++index)
        requests.emplace_back(run.requestId, static_cast<uint16_t>(index), ByteArray());
}

ParameterCompatibility readCompatibility(const IKivConnectionView* stack, std::initializer_list<uint8_t> programs,
                                         uint32_t minimumFirmware, const char* function) {
    if (stack == nullptr) return ParameterCompatibility::unsupportedDeviceType;
    const uint8_t program = stack->versionType();
    if (std::find(programs.begin(), programs.end(), program) == programs.end()) {
        KIV_TRACE(trace::kInformation, function, "Device with prgType " + std::to_string(program) + " is not supported");
        return ParameterCompatibility::unsupportedDeviceType;
    }
    const uint32_t firmware = stack->firmwareVersion();
    if (firmware < minimumFirmware) {
        KIV_TRACE(trace::kInformation, function, "Device with firmware " + std::to_string(firmware) + " is not supported");
        return ParameterCompatibility::unsupportedFirmwareVersion;
    }
    return ParameterCompatibility::compatible;
}

CPairLookup::CPairLookup(const MessagePairs& pairs) : pairs_(pairs) {
    byHeader_.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) byHeader_.emplace_back(headerKey(pairs[i].request), i);
    std::sort(byHeader_.begin(), byHeader_.end());
}

const MessagePair* CPairLookup::find(const CKivMessageInstance& request) const {
    const uint32_t key = headerKey(request);
    auto it = std::lower_bound(byHeader_.begin(), byHeader_.end(), std::make_pair(key, size_t{0}));
    for (; it != byHeader_.end() && it->first == key; ++it) {
        const MessagePair& pair = pairs_[it->second];
        if (pair.request.payload == request.payload) return &pair;
    }
    return nullptr;
}

CRequestSet::CRequestSet(const MessageList& requests) {
    byHeader_.reserve(requests.size());
    for (const CKivMessageInstance& request : requests) byHeader_.emplace_back(headerKey(request), &request);
    std::sort(byHeader_.begin(), byHeader_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool CRequestSet::contains(const CKivMessageInstance& request) const {
    const uint32_t key = headerKey(request);
    auto it = std::lower_bound(byHeader_.begin(), byHeader_.end(), key,
                               [](const auto& entry, uint32_t k) { return entry.first < k; });
    for (; it != byHeader_.end() && it->first == key; ++it)
        if (it->second->payload == request.payload) return true;
    return false;
}

const CKivMessageInstance* firstUnanswered(const MessagePairs& pairs, const MessageList& requests) {
    const CPairLookup lookup(pairs);
    for (const CKivMessageInstance& request : requests)
        if (lookup.find(request) == nullptr) return &request;
    return nullptr;
}

bool versionRecordOf(const MessagePairs& pairs, ByteArray& record) {
    for (const MessagePair& pair : pairs) {
        if (pair.response.id != 2) continue;
        if (pair.response.payload.size() < CMirlFileEncoderDecoder::kVersionRecordSize) return false;
        record.assign(pair.response.payload.begin(),
                      pair.response.payload.begin() + CMirlFileEncoderDecoder::kVersionRecordSize);
        return true;
    }
    return false;
}

ByteArray deviceVersionRecord(const IKivConnectionView& stack) {
    ByteArray record = stack.version();
    record.resize(CMirlFileEncoderDecoder::kVersionRecordSize, 0);
    return record;
}

bool recordsDiffer(uint8_t level, const char* function, const char* what, const ByteArray& device,
                   const ByteArray& set, size_t at) {
    if (device[at] == set[at]) return false;
    KIV_TRACE(level, function,
              std::string(what) + " do not match; device: " + std::to_string(device[at]) +
                  " parameter set: " + std::to_string(set[at]));
    return true;
}

uint32_t firmwareOfRecord(const ByteArray& record) {
    return (static_cast<uint32_t>(record[2]) << 16) | (static_cast<uint32_t>(record[1]) << 8) | record[0];
}

std::string firmwareText(const ByteArray& record) {
    return std::to_string(record[2]) + "." + std::to_string(record[1]) + "." + std::to_string(record[0]);
}

std::string firmwareMismatch(const ByteArray& device, const ByteArray& set) {
    return "Firmwares do not match; device: " + firmwareText(device) + " parameter set: " + firmwareText(set);
}

bool blockFits(const LomtoolParameterBlock& block, const IKivConnectionView& stack) {
    const uint32_t firmware = stack.firmwareVersion();
    if (firmware < block.minFirmwareVersion || firmware > block.maxFirmwareVersion) return false;
    if (stack.versionType() == CKivConnectionFacts::kProgramFieldbus) {
        const uint32_t ie = stack.ieProtocolVersion();
        if (ie < block.minFieldbusProtocolVersion || ie > block.maxFieldbusProtocolVersion) return false;
    }
    return true;
}

CKivMessageInstance emptyObject(uint16_t index) { return emptyRecord(28, index, 100, {74, 75}); }
CKivMessageInstance emptySubObject(uint16_t index) { return emptyRecord(30, index, 80, {32, 33, 34, 35}); }
CKivMessageInstance emptyRpm(uint16_t index) { return emptyRecord(32, index, 76, {32, 33, 36, 37}); }

CParameterRecords::CParameterRecords(MessageList requests, uint8_t programType)
    : requests_(std::move(requests)), requestSet_(requests_), matcher_(programType, kNewestProtocolVersion) {
    for (const CKivMessageInstance& request : requests_) {
        uint16_t id = 0;
        if (matcher_.answerId(request.id, id)) recordIds_.insert(id);
    }
}

bool CParameterRecords::isParameterPair(const MessagePair& pair) const {
    return requestSet_.contains(pair.request) && matcher_.isAnswer(pair.request, pair.response);
}

bool CParameterRecords::isParameterRecord(const CKivMessageInstance& message) const {
    return recordIds_.count(message.id) != 0;
}

std::pair<uint32_t, MessageList> lomtoolWriteList(const CMirlFile& file, const IKivConnectionView& stack,
                                                  const CParameterRecords& records, const char* function) {
    for (const MirlBlock& stored : file.blocks) {
        if (stored.type != CMirlFile::kBlockCreatedByLomtool) continue;
        auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool(stored.data);
        if (decoded.first != 0) {
            KIV_TRACE_ERROR_CODE(function, decoded.first);
            return {decoded.first, {}};
        }
        const LomtoolParameterBlock& block = decoded.second;
        if (!blockFits(block, stack)) continue;
        if (block.errorCount > 0) return {ResultCode::ERR_PARAMETERSET_HAS_ERRORS, {}};
        if (block.warningCount > 0) return {ResultCode::ERR_PARAMETERSET_HAS_WARNINGS, {}};

        for (const CKivMessageInstance& message : block.messages) {
            if (!records.isParameterRecord(message)) {
                KIV_TRACE(trace::kError, function,
                          "Message " + describeMessage(message) + " is not a parameter record of the device");
                KIV_TRACE_ERROR_CODE(function, ResultCode::ERR_INVALID_DATA);
                return {ResultCode::ERR_INVALID_DATA, {}};
            }
        }
        // As on the road of sets read from a device, the version record and the access
        // rights are never written back: a parameter file must not change who may log in.
        MessageList list;
        for (CKivMessageInstance& message : decoded.second.messages) {
            if (message.id == kVersionRecordId || message.id == kAccessRightsId) continue;
            list.push_back(std::move(message));
        }
        return {0, std::move(list)};
    }
    return {ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION, {}};
}

}  // namespace parameters
}  // namespace kivUtilities
