// Builders shared by the parameter-set tests, the .mirl fuzz target and the benchmark:
// .mirl bytes by hand, device records, and a simulated device that answers read requests.
#pragma once

#include <cstdint>
#include <map>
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

// The 1300-byte header with the given format version and device-type code.
ByteArray mirlHeader(uint32_t formatVersion = 1, uint16_t deviceTypeCode = 0);
void appendBlock(ByteArray& file, uint32_t type, const ByteArray& data);
void appendU32(ByteArray& bytes, uint32_t value);

// Data of a type-3 block (format byte 2 unless given).
ByteArray lomtoolBlock(const LomtoolParameterBlock& block, uint8_t format = 2);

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

}  // namespace testing
}  // namespace kivUtilities
