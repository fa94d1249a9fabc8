// Builders shared by the parameter-set tests, the .mirl fuzz target and the benchmark:
// .mirl bytes by hand, device records, a simulated device that answers read requests, and
// single read answers handed to a set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_array.h"
#include "parameters/kiv_connection_view.h"
#include "parameters/message_pair.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "protocol/kiv_message_instance.h"

namespace kivUtilities {
class CKivParameters;

namespace testing {

constexpr uint8_t kStandard = CKivConnectionFacts::kProgramStandard;
constexpr uint8_t kFieldbus = CKivConnectionFacts::kProgramFieldbus;
constexpr uint8_t kTesmar = CKivConnectionFacts::kProgramTesmar;

// The 1300-byte header with the given format version and device-type code.
ByteArray mirlHeader(uint32_t formatVersion = 1, uint16_t deviceTypeCode = 0);
void appendBlock(ByteArray& file, uint32_t type, const ByteArray& data);
void appendU32(ByteArray& bytes, uint32_t value);

// Data of a type-3 block (format byte 2 unless given).
ByteArray lomtoolBlock(const LomtoolParameterBlock& block, uint8_t format = 2);
// The bytes of a file whose one type-1 block holds `pairs`.
ByteArray fileWithPairs(const MessagePairs& pairs, uint16_t deviceType);

ByteArray versionRecord(uint32_t firmware, uint8_t programType, uint8_t model, uint8_t boardRevision = 0);
CKivMessageInstance acknowledge(uint16_t id, uint16_t index, int16_t code);
// A record of the catalogue size of `id`, filled with a pattern of id and index.
CKivMessageInstance record(uint16_t id, uint16_t index);

// A fieldbus parameter block (header and L data bytes) cut into 256-byte pages.
ByteArray fieldbusBlock(uint32_t protocolVersion, uint32_t dataLength, bool correctChecksum = true);
uint16_t fieldbusChecksum(const ByteArray& block, uint32_t dataLength);

// Answers every read request like a device with these facts: the version request with
// its record, fieldbus pages from `fieldbus`, every other request with a patterned record.
// `answers` replaces the answer to one (request id, index).
class SimulatedDevice {
public:
    explicit SimulatedDevice(CKivConnectionFacts facts);

    RequestOutcome answer(const CKivMessageInstance& request) const;

    CKivConnectionFacts facts;
    ByteArray fieldbus;
    std::map<std::pair<uint16_t, uint16_t>, RequestOutcome> answers;
};

// The fixed devices of the .mirl fuzz target, from which its seed files are read: a
// Standard, a Fieldbus (module protocol 0x200) and a Tesmar device, all of model 9.
std::vector<CKivConnectionFacts> fixedDevices();

// The read command's road: read list, every answer, finish. Returns the first nonzero code.
uint32_t readFromDevice(CKivParameters& set, const SimulatedDevice& device);

// One acknowledgement that a read gets, and the result the set must give for it.
struct AcknowledgeCase {
    uint16_t requestId;
    uint16_t index;
    int16_t ack;
    uint32_t expected;
};
// When a set that refuses a read answer also gives an error line for the refusal's code.
enum class ErrorLine { never, forNonzeroCode };

using NewSet = std::function<std::unique_ptr<CKivParameters>()>;

// Hands each case's acknowledgement, after the version answer, to a new set and checks the
// set's result, that it keeps both pairs of an accepted answer and none of a refused one,
// that only a refusal gives the line "Request failed with acknowledge N", and its error
// lines. One line per failed check; empty when all pass.
std::string acknowledgementFaults(const NewSet& newSet, const std::vector<AcknowledgeCase>& cases,
                                  ErrorLine errorLine);
// The same for a request that failed with ERR_TIME_OUT after the version answer: the set
// must give that code, keep no pair and give the line "Request failed with code N".
std::string transportFailureFaults(const NewSet& newSet, ErrorLine errorLine);

// Loads `pairs` (device-type code 9) into a new set and checks that, for every target, the
// compatibility test answers false with a line that a pair "is not a parameter record" and
// the write list is ERR_INVALID_ACTION and empty. One line per failed check; empty when all pass.
std::string foreignPairFaults(const NewSet& newSet, const MessagePairs& pairs,
                              const std::vector<CKivConnectionFacts>& targets);

template <class Set>
std::string acknowledgementFaults(const std::vector<AcknowledgeCase>& cases, ErrorLine errorLine) {
    return acknowledgementFaults([] { return std::unique_ptr<CKivParameters>(std::make_unique<Set>()); }, cases,
                                 errorLine);
}
template <class Set>
std::string transportFailureFaults(ErrorLine errorLine) {
    return transportFailureFaults([] { return std::unique_ptr<CKivParameters>(std::make_unique<Set>()); }, errorLine);
}
template <class Set>
std::string foreignPairFaults(const MessagePairs& pairs, const std::vector<CKivConnectionFacts>& targets) {
    return foreignPairFaults([] { return std::unique_ptr<CKivParameters>(std::make_unique<Set>()); }, pairs, targets);
}

}  // namespace testing
}  // namespace kivUtilities
