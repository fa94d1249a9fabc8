/*
 * Builds Tesmar records and monitoring payloads as bytes and scripts a SimulatedDevice to answer
 * with them. install covers the request side; for the stream, rawData makes the data area,
 * rawPayload puts the 8-byte header before it, and stream frames and sends the result.
 */
#include "support/tesmar_program.h"

#include <cstring>

namespace kivtest {
namespace tesmar {

Bytes subobjectRecord(uint32_t type, const std::string& name) {
    Bytes out(32, 0);
    // At most 31 characters are copied, so byte 31 stays zero and ends the name. The type is then
    // appended at offset 32.
    std::memcpy(out.data(), name.data(), std::min<size_t>(name.size(), 31));
    frames::putU32(out, type);
    out.resize(80, 0);
    return out;
}

Bytes SensorRecord::bytes() const {
    Bytes out;
    for (uint16_t code : codes) frames::putU16(out, code);
    for (float scale : scales) frames::putF32(out, scale);
    Bytes rest = tail;
    // Pads or cuts the copy of the tail, so the record keeps its size: 8 + 16 + 68 = 92 bytes.
    rest.resize(68, 0);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

void install(SimulatedDevice& device, const SubobjectTable& table, const SensorRecord& sensors) {
    // Read, changed and written back, so that the other identity fields keep their values.
    DeviceIdentity identity = device.identity();
    identity.programType = kProgramType;
    device.setIdentity(identity);
    for (uint16_t k = 0; k < 128; ++k) {
        const auto found = table.find(k);
        device.always(kGetSubobject, k,
                      found == table.end() ? Action::ack(kGetSubobject, k, kDoesNotExist)
                                           : Action::record(kSetSubobject, k, subobjectRecord(found->second)));
        device.always(kSetSubobject, k, Action::ack(kSetSubobject, k, 0));
    }
    device.always(kGetSensor, 0, Action::record(kSetSensor, 0, sensors.bytes()));
    device.always(kGetSensorOffset, 0, Action::record(kSetSensorOffset, 0, Bytes(16, 0)));
    for (uint16_t id : {kSetSensor, kSetSensorOffset, kSetMode, kSetMonitoring, kSelectProtocol})
        device.always(id, 0, Action::ack(id, 0, 0));
    device.always(kSetAux, 0, Action::ack(kSetAux, 0, 0));
    device.always(kSetAux, 1, Action::ack(kSetAux, 1, 0));
}

Bytes rawPayload(uint8_t sensorMask, uint8_t inputMask, uint16_t dataSize, const Bytes& data) {
    Bytes out{0x00, sensorMask, inputMask, 0x00};
    frames::putU16(out, dataSize);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes rawData(uint8_t sensorMask, uint8_t inputMask, const Frames& frames, size_t count) {
    Bytes out;
    // Input mask 1, sensor mask 5 and count 2 give 2 input bytes, then two floats each for sensors
    // 1 and 3: 18 bytes. A present channel with fewer than count values makes at() throw.
    for (int i = 0; i < 2; ++i)
        if (inputMask & (1u << i))
            for (size_t f = 0; f < count; ++f) out.push_back(frames.inputs[i].at(f));
    for (int s = 0; s < 4; ++s)
        if (sensorMask & (1u << s))
            for (size_t f = 0; f < count; ++f) frames::putF32(out, frames.sensors[s].at(f));
    return out;
}

void stream(SimulatedDevice& device, uint16_t udpPort, const std::vector<Bytes>& payloads, uint16_t index) {
    // Payloads go out in list order without any pause between them.
    for (const Bytes& payload : payloads) {
        const Bytes frame = frames::frame(kTesmarRaw, index, payload);
        if (udpPort != 0)
            SimulatedDevice::sendDatagram(udpPort, frame);
        else
            device.sendToClient(frame);
    }
}

}  // namespace tesmar
}  // namespace kivtest
