// Feeds the spectrum parser a sequence of fragments and checks every answer against a
// small model of the assembly rules: completed spectra hold exactly the values of their
// fragments, never more than 1024, and no input reads or writes outside a buffer.
//
// Input: records, each opened by a mode byte.
//   mode & 0x80 clear: a well-formed fragment: fragment number, fragment count, u16 value
//     count (taken modulo 1100); id 203 instead of 201 when mode & 0x40; the payload loses
//     its last byte when mode & 0x20; the values count up from a running counter.
//   mode & 0x80 set: u16 payload length (modulo 4300), then that many raw payload bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/spectrum_parser.h"
#include "fuzz_input.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;

// The assembly rules, written plainly.
class Model {
public:
    // Returns true when the fragment completes a spectrum, whose values are then in `done`.
    bool feed(const CKivMessageInstance& m) {
        if (m.id != 201) return false;
        const ByteArray& p = m.payload;
        if (p.size() < 12) return drop();
        const uint8_t number = p[0], count = p[1];
        const size_t n = p[2] | (p[3] << 8);
        if (count == 0 || number >= count) return drop();
        if (p.size() < 12 + 4 * n) return drop();
        if (number == 0) {
            drop();
        } else if (number != expected) {
            return drop();
        }
        if (!active) {
            active = true;
            std::memcpy(header, p.data() + 4, 8);
            values.clear();
        }
        if (values.size() / 4 + n > 1024) return drop();
        values.insert(values.end(), p.begin() + 12, p.begin() + 12 + 4 * n);
        ++expected;
        if (number != count - 1) return false;
        done = values;
        std::memcpy(doneHeader, header, 8);
        drop();
        return true;
    }

    ByteArray done;
    uint8_t doneHeader[8] = {};

private:
    bool drop() {
        active = false;
        expected = 0;
        return false;
    }

    bool active = false;
    uint8_t expected = 0;
    uint8_t header[8] = {};
    ByteArray values;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    kivUtilities::PRGStandardParser parser;
    Model model;
    uint32_t counter = 0;
    while (!input.empty()) {
        const uint8_t mode = input.byte();
        CKivMessageInstance fragment;
        fragment.index = mode & 0x1F;
        if ((mode & 0x80) == 0) {
            fragment.id = (mode & 0x40) ? 203 : 201;
            const uint8_t number = input.byte();
            const uint8_t count = input.byte();
            const uint16_t n = input.u16() % 1100;
            ByteArray& p = fragment.payload;
            p.appendUInt8(number);
            p.appendUInt8(count);
            p.appendUInt16(n);
            p.appendUInt32(counter++);
            p.appendUInt32(counter++);
            for (uint16_t i = 0; i < n; ++i) p.appendUInt32(counter++);
            if (mode & 0x20) p.pop_back();
        } else {
            fragment.id = 201;
            fragment.payload = input.bytes(input.u16() % 4300);
        }

        const bool modelCompletes = model.feed(fragment);
        const std::unique_ptr<kivUtilities::Parser::Spectrum> spectrum = parser.parse(fragment);
        if (modelCompletes != (spectrum != nullptr)) std::abort();
        if (!spectrum) continue;
        const nKIV::AssembledSpectrumPayload& s = spectrum->payload();
        if (spectrum->id() != 1024 || spectrum->size() != 4108) std::abort();
        if (s.valueCount > 1024 || size_t{s.valueCount} * 4 != model.done.size()) std::abort();
        if (!model.done.empty() && std::memcmp(s.values, model.done.data(), model.done.size()) != 0) std::abort();
        if (std::memcmp(s.header, model.doneHeader, 8) != 0) std::abort();
    }
    return 0;
}
