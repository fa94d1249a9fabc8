#include "parameter_test_support.h"

#include <cstring>

#include "kivUtilities/result.h"

#include "parameters/kiv_parameters.h"
#include "parameters/mirl_file.h"
#include "parameters/record_sizes.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace testing {

void appendU32(ByteArray& bytes, uint32_t value) { bytes.appendUInt32(value); }

ByteArray mirlHeader(uint32_t formatVersion, uint16_t deviceTypeCode) {
    ByteArray bytes{'r', 'u', 'k', ' ', 'm', 'i', 'r', 'l', 0, 0, 0, 0};
    bytes.appendUInt32(formatVersion);
    bytes.resize(272, 0);
    bytes.appendUInt32(deviceTypeCode);
    bytes.resize(1300, 0);
    return bytes;
}

void appendBlock(ByteArray& file, uint32_t type, const ByteArray& data) {
    file.appendUInt32(type);
    file.appendUInt32(static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
}

ByteArray lomtoolBlock(const LomtoolParameterBlock& block, uint8_t format) {
    ByteArray data;
    data.appendUInt8(format);
    for (uint32_t value : {block.minFirmwareVersion, block.maxFirmwareVersion, block.minFieldbusProtocolVersion,
                           block.maxFieldbusProtocolVersion, block.warningCount, block.errorCount})
        data.appendUInt32(value);
    data.appendUInt32(static_cast<uint32_t>(block.messages.size()));
    for (const CKivMessageInstance& message : block.messages) CMirlFileEncoderDecoder::encodeRawMessage(message, data);
    return data;
}

ByteArray fileWithPairs(const MessagePairs& pairs, uint16_t deviceType) {
    ByteArray file = mirlHeader(1, deviceType);
    appendBlock(file, CMirlFile::kBlockReadFromDevice,
                CMirlFileEncoderDecoder::encodeBlock_KivParameterRawMessagesReadFromDevice(pairs));
    return file;
}

ByteArray versionRecord(uint32_t firmware, uint8_t programType, uint8_t model, uint8_t boardRevision) {
    ByteArray record(48, 0);
    for (int i = 0; i < 3; ++i) {
        record[i] = static_cast<uint8_t>(firmware >> (8 * i));
        record[4 + i] = static_cast<uint8_t>(firmware >> (8 * i));
    }
    record[7] = programType;
    record[22] = boardRevision;
    record[23] = model;
    record[24] = 0x78;
    record[25] = 0x56;
    return record;
}

CKivMessageInstance acknowledge(uint16_t id, uint16_t index, int16_t code) {
    ByteArray payload;
    payload.appendUInt16(id);
    payload.appendUInt16(index);
    payload.appendUInt16(static_cast<uint16_t>(code));
    payload.appendUInt16(0);
    return CKivMessageInstance(0, index, std::move(payload));
}

CKivMessageInstance record(uint16_t id, uint16_t index) {
    uint32_t size = 16;
    fixedPayloadSize(id, size);
    ByteArray payload(size);
    for (uint32_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(id * 7 + index * 13 + i);
    return CKivMessageInstance(id, index, std::move(payload));
}

uint16_t fieldbusChecksum(const ByteArray& block, uint32_t dataLength) {
    uint32_t sum = 0;
    for (uint64_t i = 0; i + 1 < dataLength && 12 + i + 1 < block.size(); i += 2) {
        sum += static_cast<uint32_t>(block[12 + i] | (block[12 + i + 1] << 8));
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(sum);
}

ByteArray fieldbusBlock(uint32_t protocolVersion, uint32_t dataLength, bool correctChecksum) {
    ByteArray block(12 + static_cast<size_t>(dataLength), 0);
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(protocolVersion >> (24 - 8 * i));
        block[4 + i] = static_cast<uint8_t>(dataLength >> (24 - 8 * i));
    }
    for (uint32_t i = 0; i < dataLength; ++i) block[12 + i] = static_cast<uint8_t>(i * 31 + 5);
    uint16_t checksum = fieldbusChecksum(block, dataLength);
    if (!correctChecksum) checksum = static_cast<uint16_t>(checksum ^ 0x0101);
    block[8] = static_cast<uint8_t>(checksum >> 8);
    block[9] = static_cast<uint8_t>(checksum);
    return block;
}

SimulatedDevice::SimulatedDevice(CKivConnectionFacts facts_) : facts(std::move(facts_)) {}

RequestOutcome SimulatedDevice::answer(const CKivMessageInstance& request) const {
    const auto it = answers.find({request.id, request.index});
    if (it != answers.end()) return it->second;
    const uint16_t id = static_cast<uint16_t>(request.id - 1);
    if (request.id == 3) return {CKivMessageInstance(2, request.index, facts.version()), 0};
    if (request.id == 74) {
        ByteArray page(256, 0);
        const size_t start = static_cast<size_t>(request.index - 1000) * 256;
        for (size_t i = 0; i < 256 && start + i < fieldbus.size(); ++i) page[i] = fieldbus[start + i];
        return {CKivMessageInstance(73, request.index, std::move(page)), 0};
    }
    return {record(id, request.index), 0};
}

std::vector<CKivConnectionFacts> fixedDevices() {
    return {CKivConnectionFacts::device(CKivConnectionFacts::kProgramStandard, 0x20000, 9),
            CKivConnectionFacts::device(CKivConnectionFacts::kProgramFieldbus, 0x20000, 9).setIeProtocolVersion(0x200),
            CKivConnectionFacts::device(CKivConnectionFacts::kProgramTesmar, 0x20003, 9)};
}

uint32_t readFromDevice(CKivParameters& set, const SimulatedDevice& device) {
    for (const CKivMessageInstance& request : set.requestMessagesForReadingFromDevice(&device.facts)) {
        const uint32_t code = set.addResponseWhenReadingFromDevice(request, device.answer(request));
        if (code != 0) return code;
    }
    return set.finishReadingFromDevice(&device.facts);
}

namespace {

// One answer after the version answer, checked as acknowledgementFaults describes.
std::string answerFaults(const NewSet& newSet, const std::string& label, const CKivMessageInstance& request,
                         const RequestOutcome& outcome, uint32_t expected, bool kept, const std::string& refusalLine,
                         ErrorLine errorLine) {
    const std::unique_ptr<CKivParameters> set = newSet();
    TraceCapture trace;
    uint32_t code = set->addResponseWhenReadingFromDevice(CKivMessageInstance(3, 0, ByteArray()), {record(2, 0), 0});
    if (code == 0) code = set->addResponseWhenReadingFromDevice(request, outcome);
    const bool codeLine = errorLine == ErrorLine::forNonzeroCode && expected != 0;
    std::string faults;
    if (code != expected) faults += label + "result " + resultCodeName(code) + "\n";
    if (set->messagePairs().size() != (kept ? 2u : 0u))
        faults += label + std::to_string(set->messagePairs().size()) + " pairs kept\n";
    if (trace.has(trace::kError, refusalLine) == kept)
        faults += label + (kept ? "refusal line for a kept answer\n" : "no refusal line\n");
    if (trace.has(trace::kError, "E R R O R") != codeLine)
        faults += label + (codeLine ? "no error line\n" : "an error line\n");
    if (codeLine && !trace.has(trace::kError, resultCodeName(expected)))
        faults += label + "no error line for " + resultCodeName(expected) + "\n";
    return faults;
}

}  // namespace

std::string acknowledgementFaults(const NewSet& newSet, const std::vector<AcknowledgeCase>& cases,
                                  ErrorLine errorLine) {
    std::string faults;
    for (const AcknowledgeCase& c : cases) {
        const std::string ack = std::to_string(c.ack);
        const std::string label = std::to_string(c.requestId) + "." + std::to_string(c.index) + " ack " + ack + ": ";
        faults += answerFaults(newSet, label, CKivMessageInstance(c.requestId, c.index, ByteArray()),
                               {acknowledge(c.requestId, c.index, c.ack), 0}, c.expected, c.expected == 0 && c.ack != 0,
                               "Request failed with acknowledge " + ack, errorLine);
    }
    return faults;
}

std::string transportFailureFaults(const NewSet& newSet, ErrorLine errorLine) {
    const uint32_t code = ResultCode::ERR_TIME_OUT;
    return answerFaults(newSet, "time-out: ", CKivMessageInstance(5, 0, ByteArray()), {CKivMessageInstance(), code},
                        code, false, "Request failed with code " + std::to_string(code), errorLine);
}

std::string foreignPairFaults(const NewSet& newSet, const MessagePairs& pairs,
                              const std::vector<CKivConnectionFacts>& targets) {
    const std::unique_ptr<CKivParameters> set = newSet();
    const uint32_t loaded = set->setFromFileContents(fileWithPairs(pairs, 9));
    if (loaded != 0) return "load: " + resultCodeName(loaded) + "\n";
    std::string faults;
    for (const CKivConnectionFacts& target : targets) {
        const std::string label = "firmware " + std::to_string(target.firmwareVersion()) + ": ";
        TraceCapture trace;
        if (set->isParameterCompatibleForWritingToDevice(&target)) faults += label + "reported as fitting\n";
        if (!trace.has(trace::kError, "is not a parameter record")) faults += label + "no line for the foreign pair\n";
        const auto written = set->messagesForWritingToDevice(&target);
        if (written.first != ResultCode::ERR_INVALID_ACTION) faults += label + "write " + resultCodeName(written.first) + "\n";
        if (!written.second.empty()) faults += label + std::to_string(written.second.size()) + " messages to write\n";
    }
    return faults;
}

}  // namespace testing
}  // namespace kivUtilities
