#include "protocol/spectrum_parser.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "core/trace.h"

namespace kivUtilities {
namespace {

using Fragment = nKIV::SpectrumFragmentPayload;
using Assembled = nKIV::AssembledSpectrumPayload;

constexpr size_t kFragmentHead = offsetof(Fragment, values);
constexpr size_t kValueSize = sizeof(float);

}  // namespace

bool Parser::accepts(const CKivMessageInstance& message) const {
    return message.id == nKIV::Standard::MSG_SPECTRUM::kId;
}

void Parser::drop() {
    partial.reset();
    expectedFragment = 0;
}

std::unique_ptr<Parser::Spectrum> Parser::parse(const CKivMessageInstance& message) {
    if (!accepts(message)) return nullptr;

    const ByteArray& payload = message.payload;
    if (payload.size() < kFragmentHead) {
        KIV_TRACE(trace::kWarning, "Parser::parse",
                  "Spectrum dropped: fragment of " + std::to_string(payload.size()) + " bytes has no head");
        drop();
        return nullptr;
    }
    const uint8_t number = payload[offsetof(Fragment, fragmentNumber)];
    const uint8_t count = payload[offsetof(Fragment, fragmentCount)];
    uint16_t values = 0;
    std::memcpy(&values, payload.data() + offsetof(Fragment, valueCount), sizeof(values));

    if (count == 0 || number >= count) {
        KIV_TRACE(trace::kWarning, "Parser::parse",
                  "Spectrum dropped: fragment " + std::to_string(number) + " of " + std::to_string(count));
        drop();
        return nullptr;
    }
    if (payload.size() < kFragmentHead + size_t{values} * kValueSize) {
        KIV_TRACE(trace::kWarning, "Parser::parse",
                  "Spectrum dropped: fragment of " + std::to_string(payload.size()) + " bytes cannot hold " +
                      std::to_string(values) + " values");
        drop();
        return nullptr;
    }
    // A fragment 0 while a spectrum is under way means the device gave up on that one:
    // start over with the new spectrum instead of losing it as well.
    if (number == 0) {
        drop();
    } else if (number != expectedFragment) {
        drop();
        return nullptr;
    }

    if (!partial) {
        partial = std::make_unique<Spectrum>();
        Assembled& spectrum = partial->payload();
        std::memcpy(spectrum.header, payload.data() + offsetof(Fragment, header), sizeof(spectrum.header));
        spectrum.valueCount = 0;
    }
    Assembled& spectrum = partial->payload();
    const size_t total = size_t{spectrum.valueCount} + values;
    if (total > Assembled::kMaxValues) {
        KIV_TRACE(trace::kWarning, "Parser::parse",
                  "Spectrum dropped: " + std::to_string(total) + " values exceed the maximum of " +
                      std::to_string(Assembled::kMaxValues));
        drop();
        return nullptr;
    }
    std::memcpy(&spectrum.values[spectrum.valueCount], payload.data() + kFragmentHead, size_t{values} * kValueSize);
    spectrum.valueCount = static_cast<uint16_t>(total);
    ++expectedFragment;

    if (number != count - 1) return nullptr;
    expectedFragment = 0;
    return std::move(partial);
}

}  // namespace kivUtilities
