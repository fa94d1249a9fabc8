// The Tesmar program of the simulated device: its subobject table, the sensor and offset
// records it reports, the acknowledgements of the setup writes and of the stream start,
// and the encoder of its raw monitoring messages (id 207). Written from the byte tables
// of the Tesmar messages, independent of the library's records.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "support/simulated_device.h"

namespace kivtest {
namespace tesmar {

constexpr uint8_t kProgramType = 4;
constexpr uint16_t kSetSensor = 10;
constexpr uint16_t kGetSensor = 11;
constexpr uint16_t kSetAux = 14;
constexpr uint16_t kSetSubobject = 30;
constexpr uint16_t kGetSubobject = 31;
constexpr uint16_t kSetMode = 34;
constexpr uint16_t kSetMonitoring = 44;
constexpr uint16_t kSelectProtocol = 63;
constexpr uint16_t kSetSensorOffset = 70;
constexpr uint16_t kGetSensorOffset = 71;
constexpr uint16_t kTesmarRaw = 207;
constexpr uint32_t kTesmarRawType = 7;
constexpr int16_t kDoesNotExist = -5;

// 80 bytes: zero-terminated name in 0..31, u32 type at 32, the rest zero.
Bytes subobjectRecord(uint32_t type, const std::string& name = "sub");

// 92 bytes: u16 codes at 0, 2, 4, 6; float scales at 8, 12, 16, 20; then `tail` (68
// bytes, padded with zeros).
struct SensorRecord {
    std::array<uint16_t, 4> codes{{7, 7, 7, 7}};
    std::array<float, 4> scales{{1.25f, 2.5f, 3.75f, 5.0f}};
    Bytes tail = Bytes(68, 0x5A);
    Bytes bytes() const;
};

// The device's subobjects: index to type; every other index answers DoesNotExist.
using SubobjectTable = std::map<uint16_t, uint32_t>;

// Makes the device a Tesmar device: reports program type 4, answers the subobject
// requests from `table`, reports `sensors` and four zero offsets, and acknowledges every
// mode change, setup write, monitoring set and port announcement with code 0. A test
// scripts other answers with `on`/`always` afterwards.
void install(SimulatedDevice& device, const SubobjectTable& table, const SensorRecord& sensors = SensorRecord());

// A raw monitoring payload: byte 1 sensor mask, byte 2 input mask, u16 data size at 4,
// then `data` (which need not hold `dataSize` bytes: crafted messages lie).
Bytes rawPayload(uint8_t sensorMask, uint8_t inputMask, uint16_t dataSize, const Bytes& data);

// The data area of frames: per present channel one block, in the order input 1, input 2,
// sensor 1..4; sensors as little-endian floats, inputs as bytes. Absent channels' lists
// are ignored; present ones must all hold `frames` values.
struct Frames {
    std::array<std::vector<float>, 4> sensors;
    std::array<std::vector<uint8_t>, 2> inputs;
};
Bytes rawData(uint8_t sensorMask, uint8_t inputMask, const Frames& frames, size_t count);

// Sends id 207 frames (index `index`) as the device streams them: one datagram each to
// 127.0.0.1:`udpPort`, or on the TCP connection when the port is 0.
void stream(SimulatedDevice& device, uint16_t udpPort, const std::vector<Bytes>& payloads, uint16_t index = 0);

}  // namespace tesmar
}  // namespace kivtest
