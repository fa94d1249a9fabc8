// Spectrum fragment sequences through the connection's parser and the dispatcher's
// listener into the spectrum reader's delivery: the host never gets more lines than the
// record holds, every line it gets lies inside the record, and a throwing host function
// never escapes. Assembled messages of any length go straight to the listener as well.
//
// Input: records, each opened by a mode byte.
//   mode & 0x80 clear: a fragment: number, count, u16 value count (modulo 1100); the
//     payload loses its last byte when mode & 0x20; the host function throws when mode & 0x10.
//   mode & 0x80 set: u16 length (modulo 4300), then that many bytes as an assembled
//     spectrum (id 1024) handed to the listener directly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "acquisition/spectrum_reader.h"
#include "core/trace.h"
#include "protocol/spectrum_parser.h"
#include "fuzz_input.h"

namespace {

using namespace kivUtilities;

void require(bool condition) {
    if (!condition) std::abort();
}

bool throwing = false;
size_t delivered = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint8_t level = 0; level < 4; ++level) trace::setEnabled(level, false);
    FuzzInput in(data, size);
    PRGStandardParser parser;
    float sum = 0;
    const ISpectrum::SpectrumFunction host = [&sum](float, float, const float* lines, uint16_t count) {
        require(count <= nKIV::AssembledSpectrumPayload::kMaxValues);
        for (uint16_t i = 0; i < count; ++i) sum += lines[i];  // every line readable
        ++delivered;
        if (throwing) throw std::runtime_error("host");
    };
    size_t errors = 0;
    const ErrorFunction error = [&errors](Result r) {
        require(r.code() == ResultCode::ERR_UNKNOWN_ERROR);
        ++errors;
        throw std::runtime_error("error listener");
    };
    CSpectrumReader::StreamListener listener(
        1024, [&](int16_t, const nKIV::AssembledSpectrumPayload& s) { CSpectrumReader::deliver(s, host, error); });

    while (!in.empty()) {
        const uint8_t mode = in.byte();
        throwing = (mode & 0x10) != 0;
        const size_t before = delivered;
        const size_t errorsBefore = errors;
        if (mode & 0x80) {
            const ByteArray payload = in.bytes(in.u16() % 4300);
            listener.handle(CKivMessageInstance(1024, 0, payload));
            // Only a whole record reaches the host.
            require(delivered - before == (payload.size() == sizeof(nKIV::AssembledSpectrumPayload) ? 1u : 0u));
        } else {
            ByteArray payload;
            payload.push_back(in.byte());
            payload.push_back(in.byte());
            const uint16_t values = in.u16() % 1100;
            payload.push_back(static_cast<uint8_t>(values & 0xFF));
            payload.push_back(static_cast<uint8_t>(values >> 8));
            payload.resize(12 + 4 * size_t{values}, 0x3F);
            if ((mode & 0x20) && !payload.empty()) payload.pop_back();
            const CKivMessageInstance fragment(201, 0, payload);
            std::unique_ptr<Parser::Spectrum> spectrum = parser.parse(fragment);
            if (spectrum) listener.handle(CKivMessageInstance(spectrum->id(), 0, *spectrum));
            require(delivered - before == (spectrum ? 1u : 0u));
        }
        require(errors - errorsBefore == (throwing ? delivered - before : 0u));
    }
    // Keeps the reads from being optimised away.
    asm volatile("" : : "g"(sum) : "memory");
    return 0;
}
