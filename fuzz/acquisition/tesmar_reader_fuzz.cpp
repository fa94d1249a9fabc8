// Received bytes of a Tesmar connection through the whole receive road into the Tesmar
// reader: the UDP datagram or TCP stream callback of a stack without sockets, the frame
// decoder, the dispatcher, the reader's listener, its splitting of each message into
// channels and the delivery into the collected run. Beside the reader a plain listener
// takes every MSG_TESMAR_RAW apart by the message's byte table (masks, data size held to
// the bytes that came and the record's 1600, one block per present channel in the order
// input 1, input 2, sensor 1..4); the reader must have collected exactly those frames,
// one timestamp 10 us after the other, and counted them. The typed record of each message
// also goes through channelValues, from a position taken from its index (index 0: -1),
// which must append the floats that lie at that position within the record's data, no
// more than the message's frames.
// Input: byte 0 the datagram or chunk size (0: all at once); byte 1: bit 0 the TCP path
// instead of the UDP one, bit 1 every datagram also straight to the reader as one payload
// of its own length; the rest is what the device sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/raw_data_reader_tesmar.h"
#include "link/kiv_comm_stack.h"
#include "protocol/message_payloads.h"

namespace {

using namespace kivUtilities;

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr uint8_t kTesmarProgram = 4;
constexpr uint32_t kProtocol = 0x020B06;

// The frames that the byte table gives, channel by channel.
struct Expected {
    uint64_t frames = 0;
    size_t lastFrames = 0;  // of the last message taken
    std::vector<float> sensors[4];
    std::vector<uint8_t> inputs[2];

    void take(const uint8_t* payload, size_t length) {
        lastFrames = 0;
        if (length < 8) return;
        const unsigned sensorMask = payload[1] & 0x0F;
        const unsigned inputMask = payload[2] & 0x03;
        size_t dataSize = static_cast<size_t>(payload[4] | payload[5] << 8);
        dataSize = std::min({dataSize, length - 8, size_t(1600)});
        size_t perFrame = 0;
        for (int s = 0; s < 4; ++s) perFrame += (sensorMask >> s & 1) * 4;
        for (int i = 0; i < 2; ++i) perFrame += inputMask >> i & 1;
        if (perFrame == 0) return;
        const size_t count = dataSize / perFrame;
        const uint8_t* block = payload + 8;
        for (int i = 0; i < 2; ++i) {
            if (!(inputMask >> i & 1)) continue;
            inputs[i].insert(inputs[i].end(), block, block + count);
            block += count;
        }
        for (int s = 0; s < 4; ++s) {
            if (!(sensorMask >> s & 1)) continue;
            for (size_t n = 0; n < count; ++n, block += 4) {
                float value;
                std::memcpy(&value, block, 4);
                sensors[s].push_back(value);
            }
        }
        frames += count;
        lastFrames = count;
    }
};

float floatAt(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

// channelValues on a message's typed record, right after the reader took the message.
void checkChannelValues(CRawDataReaderTesmar& reader, const Expected& expected, int16_t index,
                        const nKIV::TesmarRawPayload& record) {
    const int start = index - 1;
    int position = start;
    std::vector<float> values{-1.0f};
    reader.channelValues(position, record, values);
    if (start < 0) {
        require(position == start && values.size() == 1);
        return;
    }
    const size_t dataSize = std::min<size_t>(record.byteCount, nKIV::TesmarRawPayload::kMaxBytes);
    const size_t fit = size_t(start) + 4 <= dataSize ? (dataSize - size_t(start)) / 4 : 0;
    const size_t count = std::min(expected.lastFrames, fit);
    require(values.size() == 1 + count && position == start + int(4 * count));
    for (size_t n = 0; n < count; ++n) {
        const float value = floatAt(record.bytes + start + 4 * n);
        require(std::memcmp(&values[1 + n], &value, 4) == 0);
    }
}

class PlainTesmarListener : public CKivMessageDispatcher::AbstractListener {
public:
    explicit PlainTesmarListener(Expected& expected) : expected_(expected) {}
    bool accepts(const CKivMessageInstance& message) override { return message.id == 207; }
    void handle(const CKivMessageInstance& message) override {
        expected_.take(message.payload.data(), message.payload.size());
    }

private:
    Expected& expected_;
};

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const size_t chunk = data[0] == 0 ? size : data[0];
    const bool tcp = data[1] & 1;
    const bool direct = data[1] & 2;
    data += 2;
    size -= 2;

    CKivCommStack stack;
    CKivCommStack::VersionRecord record{};
    record[4] = static_cast<uint8_t>(kProtocol);
    record[5] = static_cast<uint8_t>(kProtocol >> 8);
    record[6] = static_cast<uint8_t>(kProtocol >> 16);
    record[7] = kTesmarProgram;
    stack.setVersionRecord(record);
    stack.selectParser();
    stack.setInitialized(true);

    CRawDataReaderTesmar reader(0);  // CSV; no file is named
    Expected expected;
    PlainTesmarListener plain(expected);
    CKivMessageDispatcher::Listener<nKIV::Tesmar::MSG_TESMAR_RAW> typed(
        207, [&](int16_t index, const nKIV::TesmarRawPayload& record) {
            checkChannelValues(reader, expected, index, record);
        });
    stack.dispatcher().addListener(&reader.streamListener());
    stack.dispatcher().addListener(&plain);
    stack.dispatcher().addListener(&typed);

    for (size_t at = 0; at < size; at += chunk) {
        const size_t count = std::min(chunk, size - at);
        if (tcp)
            stack.tcpSocket().onReceived(std::string(reinterpret_cast<const char*>(data) + at, count));
        else
            stack.monitoringSocket().onReceived(ByteArray(data + at, data + at + count));
        if (direct) {
            // A copy of its own length, so that a read past the payload is seen.
            const std::vector<uint8_t> payload(data + at, data + at + count);
            reader.onRxMonitoring(0, payload.data(), payload.size());
            expected.take(payload.data(), payload.size());
        }
    }
    stack.dispatcher().removeListener(&typed);
    stack.dispatcher().removeListener(&plain);
    stack.dispatcher().removeListener(&reader.streamListener());

    const TesmarRun& run = reader.collected();
    require(reader.numReceivedSamples() == expected.frames);
    require(run.timestamps.size() == expected.frames);
    for (size_t n = 1; n < run.timestamps.size(); ++n) require(run.timestamps[n] - run.timestamps[n - 1] == 10);
    for (int s = 0; s < 4; ++s) require(sameBits(run.channels.sensors[s], expected.sensors[s]));
    for (int i = 0; i < 2; ++i) require(sameBits(run.channels.inputs[i], expected.inputs[i]));
    require(run.completeFrames() <= run.timestamps.size());
    return 0;
}
