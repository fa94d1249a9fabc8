// Frame encoders of the simulated device, written from the protocol's byte tables and
// deliberately independent of the library's message classes, so that an encoding fault
// in the library is caught by the tests instead of being shared with them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kivtest {

using Bytes = std::vector<uint8_t>;

// The identity a simulated device reports in its 48-byte version record. The defaults
// put distinct values in bytes 0-2, 4-6 and 8-10, so that a mixed-up triple shows.
struct DeviceIdentity {
    uint8_t programType = 0;                        // byte 7
    std::array<uint8_t, 3> firmware = {3, 2, 1};    // bytes 0-2: patch, minor, major
    std::array<uint8_t, 3> protocol = {6, 11, 2};   // bytes 4-6: 0x020B06
    std::array<uint8_t, 3> second = {9, 8, 7};      // bytes 8-10
    uint8_t secondTag = 26;                         // byte 11
    uint8_t boardRevision = 4;                      // byte 22
    uint8_t deviceType = 5;                         // byte 23
    uint32_t serialNumber = 0x00123456;             // bytes 24-27
    std::array<uint8_t, 6> mac = {0x00, 0x02, 0x01, 0xAB, 0xCD, 0xEF};  // bytes 40-45
    std::array<uint8_t, 2> productionCode = {'A', 'B'};                 // bytes 46-47
};

namespace frames {

void putU16(Bytes& out, uint16_t value);
void putU32(Bytes& out, uint32_t value);
void putF32(Bytes& out, float value);

// u16 id, u16 index (little-endian), then the payload.
Bytes frame(uint16_t id, uint16_t index, const Bytes& payload = Bytes());
// The 8-byte acknowledgement payload: acknowledged id, index, signed code, two zeros.
Bytes ackPayload(uint16_t ackedId, uint16_t ackedIndex, int16_t code);
Bytes ackFrame(uint16_t ackedId, uint16_t ackedIndex, int16_t code);
Bytes versionRecord(const DeviceIdentity& identity);
// The 256-byte fieldbus state page: big-endian IE protocol version in bytes 0-3, the IE
// firmware text in bytes 70-85.
Bytes fieldbusStatePage(uint32_t ieProtocolVersion, const std::string& firmwareText);
// One spectrum fragment (id 201): number, count, n, two header floats, n floats.
Bytes spectrumFragment(uint8_t number, uint8_t count, const std::vector<float>& values, float header1 = 1.5f,
                       float header2 = 2.5f);
// One raw-data stream message payload (id 203): 8-byte head with n at offset 4, n samples.
Bytes measureStream(const std::vector<int16_t>& samples);

// Payload bytes that the device expects after a header it receives: the record size of
// a set id, 0 for request ids and unknown ids.
size_t requestPayloadSize(uint16_t id);

}  // namespace frames
}  // namespace kivtest
