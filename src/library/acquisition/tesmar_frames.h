// The Tesmar monitoring message (MSG_TESMAR_RAW, id 207) taken apart: which of the six
// channels it carries, how many frames, and each present channel's values. The data
// size that the device announces is never trusted beyond the bytes that arrived and the
// record's 1600 data bytes. Plain functions on plain values; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivUtilities {

constexpr size_t kTesmarHeadBytes = 8;
constexpr size_t kTesmarMaxDataBytes = 1600;
constexpr int kTesmarSensors = 4;
constexpr int kTesmarInputs = 2;

struct TesmarLayout {
    uint8_t sensorMask = 0;  // bits 0..3
    uint8_t inputMask = 0;   // bits 0..1
    uint32_t sensorCount = 0;
    uint32_t inputCount = 0;
    uint32_t frameCount = 0;
    uint32_t announcedSize = 0;
    uint32_t dataSize = 0;  // min(announced, bytes after the head, 1600)

    bool hasSensor(int s) const { return (sensorMask >> s) & 1u; }
    bool hasInput(int i) const { return (inputMask >> i) & 1u; }
    bool clipped() const { return dataSize != announcedSize; }
};

// Per channel, the values of a run of frames; a channel without data has an empty list.
struct TesmarChannels {
    std::array<std::vector<float>, kTesmarSensors> sensors;
    std::array<std::vector<uint8_t>, kTesmarInputs> inputs;
};

// The layout of a payload of `length` bytes (fewer than the head: nothing present).
TesmarLayout tesmarLayout(const uint8_t* payload, size_t length);

// Appends `count` little-endian floats from the data area at byte `position` (advanced by
// 4 per value); values beyond `dataSize` are not read.
void appendTesmarFloats(const uint8_t* data, uint32_t dataSize, uint32_t& position, uint32_t count,
                        std::vector<float>& values);

// The message's values, block after block in the order input 1, input 2, sensor 1..4;
// `channels` is emptied first.
void splitTesmarMessage(const uint8_t* payload, const TesmarLayout& layout, TesmarChannels& channels);

}  // namespace kivUtilities
