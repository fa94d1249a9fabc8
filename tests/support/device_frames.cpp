#include "support/device_frames.h"

#include <cstring>
#include <map>

namespace kivtest {
namespace frames {

void putU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void putF32(Bytes& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

Bytes frame(uint16_t id, uint16_t index, const Bytes& payload) {
    Bytes out;
    putU16(out, id);
    putU16(out, index);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes ackPayload(uint16_t ackedId, uint16_t ackedIndex, int16_t code) {
    Bytes out;
    putU16(out, ackedId);
    putU16(out, ackedIndex);
    putU16(out, static_cast<uint16_t>(code));
    putU16(out, 0);
    return out;
}

Bytes ackFrame(uint16_t ackedId, uint16_t ackedIndex, int16_t code) {
    return frame(0, 0, ackPayload(ackedId, ackedIndex, code));
}

Bytes versionRecord(const DeviceIdentity& identity) {
    Bytes out(48, 0);
    for (int i = 0; i < 3; ++i) {
        out[i] = identity.firmware[i];
        out[4 + i] = identity.protocol[i];
        out[8 + i] = identity.second[i];
    }
    out[7] = identity.programType;
    out[11] = identity.secondTag;
    out[22] = identity.boardRevision;
    out[23] = identity.deviceType;
    for (int i = 0; i < 4; ++i) out[24 + i] = static_cast<uint8_t>((identity.serialNumber >> (8 * i)) & 0xFF);
    for (int i = 0; i < 6; ++i) out[40 + i] = identity.mac[i];
    out[46] = identity.productionCode[0];
    out[47] = identity.productionCode[1];
    return out;
}

Bytes fieldbusStatePage(uint32_t ieProtocolVersion, const std::string& firmwareText) {
    Bytes out(256, 0);
    out[0] = static_cast<uint8_t>(ieProtocolVersion >> 24);
    out[1] = static_cast<uint8_t>(ieProtocolVersion >> 16);
    out[2] = static_cast<uint8_t>(ieProtocolVersion >> 8);
    out[3] = static_cast<uint8_t>(ieProtocolVersion);
    for (size_t i = 0; i < firmwareText.size() && i < 16; ++i) out[70 + i] = static_cast<uint8_t>(firmwareText[i]);
    return out;
}

Bytes spectrumFragment(uint8_t number, uint8_t count, const std::vector<float>& values, float header1,
                       float header2) {
    Bytes out;
    out.push_back(number);
    out.push_back(count);
    putU16(out, static_cast<uint16_t>(values.size()));
    putF32(out, header1);
    putF32(out, header2);
    for (float value : values) putF32(out, value);
    return out;
}

Bytes measureStream(const std::vector<int16_t>& samples) {
    Bytes out;
    putU32(out, 0x01020304);
    putU16(out, static_cast<uint16_t>(samples.size()));
    putU16(out, 0);
    for (int16_t sample : samples) putU16(out, static_cast<uint16_t>(sample));
    return out;
}

size_t requestPayloadSize(uint16_t id) {
    // Set ids of the catalogue with their payload sizes; request ids carry no payload.
    static const std::map<uint16_t, size_t> kSizes = {
        {0, 8},    {1, 256},  {2, 48},   {4, 256},  {6, 256},  {8, 128},  {10, 92},  {12, 52},
        {14, 52},  {16, 56},  {18, 108}, {22, 128}, {24, 256}, {26, 256}, {28, 100}, {30, 80},
        {32, 76},  {34, 4},   {36, 12},  {38, 4},   {40, 4},   {42, 264}, {44, 32},  {46, 8},
        {47, 32},  {48, 68},  {49, 1},   {50, 20},  {52, 224}, {53, 12},  {55, 32},  {56, 8},
        {59, 4},   {61, 24},  {63, 4},   {64, 8},   {65, 256}, {67, 4},   {70, 16},  {72, 256},
        {73, 256}, {75, 4},   {76, 256}, {78, 4},   {79, 1},   {80, 4},   {84, 36},
    };
    auto found = kSizes.find(id);
    return found == kSizes.end() ? 0 : found->second;
}

}  // namespace frames
}  // namespace kivtest
