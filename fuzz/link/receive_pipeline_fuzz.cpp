// The whole receive road of one connection without sockets: bytes enter where the
// sockets hand them over (the TCP stream callback, the UDP datagram callback), run
// through the frame decoder, the answer matching of the transmit queue, the stack's
// spectrum parser and the dispatcher, and reach typed listeners. The same bytes go to
// three stacks: the TCP path in one piece, the TCP path in pieces, and the UDP path as
// datagrams; all three must dispatch the same messages in the same order.
// Input: byte 0 the program type, byte 1 the protocol version, byte 2 seeds the cut
// points, byte 3 picks the requests queued before the answers; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/kiv_comm_stack.h"
#include "protocol/message_payloads.h"

namespace {

using namespace kivUtilities;

constexpr uint32_t kVersions[] = {0, 0x0600, 0x06FF, 0x0700, 0x0AFF, 0x0B00, 0xFFFF, 0x10000, 0x1FFFF, 0x20000};
// Requests that a device answers with a record of their own id less one, and one that
// only an acknowledgement answers.
constexpr uint16_t kRequests[] = {3, 5, 7, 76};

void check(bool condition) {
    if (!condition) std::abort();
}

class Recorder : public CKivMessageDispatcher::AbstractListener {
public:
    bool accepts(const CKivMessageInstance&) override { return true; }
    void handle(const CKivMessageInstance& message) override { messages.push_back(message); }
    std::vector<CKivMessageInstance> messages;
};

// A connected, initialised stack as the initialisation task leaves it, with a recorder
// and the typed listeners that sessions attach.
struct Pipeline {
    Pipeline(uint8_t programType, uint32_t protocol, uint8_t requests)
        : spectrum(1024,
                   [](int16_t, const nKIV::AssembledSpectrumPayload& record) { check(record.valueCount <= 1024); }),
          stream(203, [](int16_t, const nKIV::MeasureStreamPayload&) {}),
          tesmar(207, [](int16_t, const nKIV::TesmarRawPayload&) {}),
          version(2, [](int16_t, const nKIV::FWVersionPayload&) {}) {
        CKivCommStack::VersionRecord record{};
        record[4] = static_cast<uint8_t>(protocol);
        record[5] = static_cast<uint8_t>(protocol >> 8);
        record[6] = static_cast<uint8_t>(protocol >> 16);
        record[7] = programType;
        stack.setVersionRecord(record);
        stack.selectParser();
        stack.setInitialized(true);
        for (auto* listener : std::initializer_list<CKivMessageDispatcher::AbstractListener*>{
                 &recorder, &spectrum, &stream, &tesmar, &version})
            stack.dispatcher().addListener(listener);
        for (size_t i = 0; i < sizeof(kRequests) / sizeof(kRequests[0]); ++i)
            if (requests & (1u << i)) stack.tcpSocket().queueMsg(CKivMessageInstance(kRequests[i], 0, ByteArray()), true);
    }

    CKivCommStack stack;
    Recorder recorder;
    CKivMessageDispatcher::Listener<AssembledSpectrum> spectrum;
    CKivMessageDispatcher::Listener<nKIV::Standard::MSG_MEASURE_STREAM> stream;
    CKivMessageDispatcher::Listener<nKIV::Tesmar::MSG_TESMAR_RAW> tesmar;
    CKivMessageDispatcher::Listener<FWVersion> version;
};

// Piece lengths from 1 to 64, drawn from a small generator so that the cuts fall
// everywhere, also inside headers.
class Cuts {
public:
    explicit Cuts(uint32_t seed) : state(seed * 2654435761u + 1) {}
    size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % 64;
    }

private:
    uint32_t state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 65536) return 0;
    const uint8_t programType = data[0] % 8;
    const uint32_t protocol = kVersions[data[1] % (sizeof(kVersions) / sizeof(kVersions[0]))];
    const uint8_t requests = data[3];
    const uint8_t* stream = data + 4;
    const size_t length = size - 4;

    Pipeline whole(programType, protocol, requests);
    whole.stack.tcpSocket().onReceived(std::string(reinterpret_cast<const char*>(stream), length));

    Pipeline pieces(programType, protocol, requests);
    Cuts tcpCuts(data[2]);
    for (size_t at = 0; at < length;) {
        const size_t count = std::min(tcpCuts.next(), length - at);
        pieces.stack.tcpSocket().onReceived(std::string(reinterpret_cast<const char*>(stream) + at, count));
        at += count;
    }

    Pipeline datagrams(programType, protocol, requests);
    Cuts udpCuts(data[2] ^ 0x5Au);
    for (size_t at = 0; at < length;) {
        const size_t count = std::min(udpCuts.next(), length - at);
        datagrams.stack.monitoringSocket().onReceived(ByteArray(stream + at, stream + at + count));
        at += count;
    }

    const std::vector<CKivMessageInstance>& expected = whole.recorder.messages;
    check(pieces.recorder.messages == expected);
    check(datagrams.recorder.messages == expected);
    // Every delivered message is one the registry knows, within its record, or an
    // assembled spectrum of exactly its record size.
    size_t framed = 0;
    for (const CKivMessageInstance& message : expected) {
        if (message.id == 1024) {
            check(message.payload.size() == sizeof(nKIV::AssembledSpectrumPayload));
            continue;
        }
        framed += 4 + message.payload.size();
        const nKIV::Message* prototype = whole.stack.registry().snapshot()->find(message.id);
        check(prototype != nullptr && message.payload.size() <= prototype->rule().capacity);
    }
    check(framed <= length);
    return 0;
}
