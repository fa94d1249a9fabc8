// Arbitrary received bytes, cut into datagrams, through the frame decoder of a Standard
// connection into the raw-data reader's stream listener, which must take at most the
// samples that arrived. Input: byte 0 the datagram size (0: one datagram), byte 1 selects
// a sample limit; the rest is what the device sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "acquisition/raw_data_reader.h"
#include "protocol/frame_decoder.h"
#include "protocol/message_registry.h"

namespace {

using namespace kivUtilities;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto registry = [] {
        CMessageRegistry r;
        r.registerMessages(0, 0x020B06);
        return r.snapshot();
    }();
    if (size < 2) return 0;
    const size_t chunk = data[0] == 0 ? size : data[0];
    data += 2;
    size -= 2;

    CRawDataReader reader(0);
    CKivMessageDispatcher dispatcher;
    dispatcher.addListener(&reader.streamListener());
    ByteArray buffer;
    uint64_t bound = 0;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t count = size - at < chunk ? size - at : chunk;
        buffer.insert(buffer.end(), data + at, data + at + count);
        CFrameDecoder decoder(registry, buffer);
        for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext()) {
            if (m.id == CRawDataReader::kMeasureStreamId && m.payload.size() >= 8)
                bound += (m.payload.size() - 8) / 2;
            dispatcher.dispatch(m);
        }
        // The datagram itself, as a payload that claims anything.
        reader.onRxMeasureStream(0, data + at, count);
        if (count >= 8) bound += (count - 8) / 2 < 700 ? (count - 8) / 2 : 700;
        check(reader.numReceivedSamples() <= bound);
    }
    dispatcher.removeListener(&reader.streamListener());
    return 0;
}
