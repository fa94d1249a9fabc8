/*
 * Turns one raw message into per-channel value lists. tesmarLayout reads the head and works out
 * how many whole frames the data area holds; splitTesmarMessage then walks that area with one
 * running position, which appendTesmarFloats advances for the sensors. The layout passed to the
 * split must come from the same payload, as its counts are the only bounds used.
 */
#include "acquisition/tesmar_frames.h"

#include <algorithm>
#include <cstring>

namespace kivUtilities {

namespace {
uint32_t bits(uint32_t v) {
    uint32_t n = 0;
    for (; v != 0; v >>= 1) n += v & 1u;
    return n;
}
}  // namespace

TesmarLayout tesmarLayout(const uint8_t* payload, size_t length) {
    TesmarLayout layout;
    // The default layout has a frame count of 0, which makes splitTesmarMessage return before it
    // touches the payload.
    if (payload == nullptr || length < kTesmarHeadBytes) return layout;
    layout.sensorMask = payload[1] & 0x0F;
    layout.inputMask = payload[2] & 0x03;
    layout.sensorCount = bits(layout.sensorMask);
    layout.inputCount = bits(layout.inputMask);
    // Low byte first: 0x40 followed by 0x06 gives 0x0640, which is 1600.
    layout.announcedSize = static_cast<uint32_t>(payload[4] | (payload[5] << 8));
    layout.dataSize = static_cast<uint32_t>(
        std::min<size_t>({layout.announcedSize, length - kTesmarHeadBytes, kTesmarMaxDataBytes}));
    // A frame takes 1 byte per input and 4 per sensor. One input and two sensors make 9 bytes, so
    // 1600 data bytes hold 177 frames and the last 7 bytes are ignored.
    const uint32_t perFrame = layout.inputCount + 4 * layout.sensorCount;
    layout.frameCount = perFrame == 0 ? 0 : layout.dataSize / perFrame;
    return layout;
}

void appendTesmarFloats(const uint8_t* data, uint32_t dataSize, uint32_t& position, uint32_t count,
                        std::vector<float>& values) {
    for (uint32_t n = 0; n < count && position + 4 <= dataSize; ++n, position += 4) {
        float v;
        // Copied bytewise because the position need not be a multiple of 4: after one input block
        // of 177 frames the floats start at byte 177.
        std::memcpy(&v, data + position, sizeof(v));
        values.push_back(v);
    }
}

void splitTesmarMessage(const uint8_t* payload, const TesmarLayout& layout, TesmarChannels& channels) {
    for (auto& list : channels.sensors) list.clear();
    for (auto& list : channels.inputs) list.clear();
    if (layout.frameCount == 0) return;
    const uint8_t* data = payload + kTesmarHeadBytes;
    uint32_t position = 0;
    for (int i = 0; i < kTesmarInputs; ++i) {
        if (!layout.hasInput(i)) continue;
        channels.inputs[i].assign(data + position, data + position + layout.frameCount);
        position += layout.frameCount;
    }
    for (int s = 0; s < kTesmarSensors; ++s) {
        if (!layout.hasSensor(s)) continue;
        channels.sensors[s].reserve(layout.frameCount);
        appendTesmarFloats(data, layout.dataSize, position, layout.frameCount, channels.sensors[s]);
    }
}

}  // namespace kivUtilities
