// The Tesmar monitoring payload alone: any bytes as one MSG_TESMAR_RAW payload. The data
// size never exceeds the bytes that arrived nor the record's 1600, the frames fit in it,
// every present channel gets exactly one value per frame, and nothing is read outside
// the payload (the input is copied to a buffer of its own length so that a read past it
// is seen).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "acquisition/tesmar_frames.h"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> payload(data, data + size);
    const uint8_t* bytes = payload.empty() ? nullptr : payload.data();
    const kivUtilities::TesmarLayout layout = kivUtilities::tesmarLayout(bytes, payload.size());
    require(layout.dataSize <= kivUtilities::kTesmarMaxDataBytes);
    require(size < kivUtilities::kTesmarHeadBytes ? layout.dataSize == 0
                                                  : layout.dataSize <= size - kivUtilities::kTesmarHeadBytes);
    const uint32_t perFrame = layout.inputCount + 4 * layout.sensorCount;
    require(layout.frameCount * perFrame <= layout.dataSize);
    require(perFrame != 0 || layout.frameCount == 0);
    kivUtilities::TesmarChannels channels;
    splitTesmarMessage(bytes, layout, channels);
    for (int s = 0; s < kivUtilities::kTesmarSensors; ++s)
        require(channels.sensors[s].size() == (layout.hasSensor(s) ? layout.frameCount : 0u));
    for (int i = 0; i < kivUtilities::kTesmarInputs; ++i)
        require(channels.inputs[i].size() == (layout.hasInput(i) ? layout.frameCount : 0u));
    return 0;
}
