#include "protocol/spectrum_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "captured_trace.h"

namespace kivUtilities {
namespace {

using testing::CapturedTrace;

// A MSG_SPECTRUM fragment whose values count up from `firstValue`.
CKivMessageInstance fragment(uint8_t number, uint8_t count, uint16_t values, float firstValue = 0.0f,
                             float header0 = 1.5f, float header1 = -2.25f, uint16_t index = 0) {
    ByteArray payload;
    payload.appendUInt8(number);
    payload.appendUInt8(count);
    payload.appendUInt16(values);
    uint32_t bits;
    for (float h : {header0, header1}) {
        std::memcpy(&bits, &h, 4);
        payload.appendUInt32(bits);
    }
    for (uint16_t i = 0; i < values; ++i) {
        const float v = firstValue + i;
        std::memcpy(&bits, &v, 4);
        payload.appendUInt32(bits);
    }
    return CKivMessageInstance(201, index, std::move(payload));
}

std::vector<float> valuesOf(const Parser::Spectrum& spectrum) {
    const nKIV::AssembledSpectrumPayload& p = spectrum.payload();
    return std::vector<float>(p.values, p.values + p.valueCount);
}

std::vector<float> ramp(float first, size_t count) {
    std::vector<float> values;
    for (size_t i = 0; i < count; ++i) values.push_back(first + i);
    return values;
}

TEST(SpectrumParser, ThreeFragmentsMakeOneThousandValueSpectrum) {
    PRGStandardParser parser;
    EXPECT_EQ(parser.parse(fragment(0, 3, 400, 0, 7.0f, 8.0f)), nullptr);
    EXPECT_EQ(parser.parse(fragment(1, 3, 400, 400, 99.0f, 99.0f)), nullptr);
    const std::unique_ptr<Parser::Spectrum> spectrum = parser.parse(fragment(2, 3, 200, 800, 99.0f, 99.0f));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->id(), 1024);
    EXPECT_EQ(spectrum->size(), 4108u);
    EXPECT_EQ(spectrum->payload().valueCount, 1000);
    EXPECT_EQ(spectrum->payload().header[0], 7.0f) << "the header values come from fragment 0";
    EXPECT_EQ(spectrum->payload().header[1], 8.0f);
    EXPECT_EQ(valuesOf(*spectrum), ramp(0, 1000));
    EXPECT_EQ(spectrum->payload().values[1000], 0.0f);

    // The parser expects fragment 0 again.
    const std::unique_ptr<Parser::Spectrum> next = parser.parse(fragment(0, 1, 5, 50));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(valuesOf(*next), ramp(50, 5));
}

TEST(SpectrumParser, OneFragmentSpectrumCompletesAtOnce) {
    PRGExtSubParser parser;
    const auto spectrum = parser.parse(fragment(0, 1, 1024, 3));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(valuesOf(*spectrum), ramp(3, 1024));
    const auto empty = parser.parse(fragment(0, 1, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->payload().valueCount, 0);
}

TEST(SpectrumParser, OnlySpectrumFragmentsAreAccepted) {
    PRGStandardParser parser;
    EXPECT_TRUE(parser.accepts(fragment(0, 1, 1)));
    CKivMessageInstance stream = fragment(0, 1, 1);
    stream.id = 203;
    EXPECT_FALSE(parser.accepts(stream));
    EXPECT_EQ(parser.parse(fragment(0, 2, 10)), nullptr);
    EXPECT_EQ(parser.parse(stream), nullptr);  // not a fragment: the spectrum under way stays
    EXPECT_NE(parser.parse(fragment(1, 2, 10)), nullptr);
}

TEST(SpectrumParser, OutOfSequenceFragmentDropsTheSpectrum) {
    PRGStandardParser parser;
    EXPECT_EQ(parser.parse(fragment(0, 3, 10)), nullptr);
    EXPECT_EQ(parser.parse(fragment(2, 3, 10)), nullptr);  // dropped with the partial result
    EXPECT_EQ(parser.parse(fragment(1, 3, 10)), nullptr);  // the parser now expects 0
    EXPECT_EQ(parser.parse(fragment(2, 3, 10)), nullptr);
    EXPECT_EQ(parser.parse(fragment(0, 2, 4, 0)), nullptr);
    const auto spectrum = parser.parse(fragment(1, 2, 4, 4));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(valuesOf(*spectrum), ramp(0, 8));
}

TEST(SpectrumParser, RepeatedFragmentDropsTheSpectrum) {
    PRGStandardParser parser;
    EXPECT_EQ(parser.parse(fragment(0, 3, 10)), nullptr);
    EXPECT_EQ(parser.parse(fragment(1, 3, 10)), nullptr);
    EXPECT_EQ(parser.parse(fragment(1, 3, 10)), nullptr);
    EXPECT_EQ(parser.parse(fragment(2, 3, 10)), nullptr);
}

TEST(SpectrumParser, FragmentZeroMidSpectrumStartsANewSpectrum) {
    PRGStandardParser parser;
    EXPECT_EQ(parser.parse(fragment(0, 3, 400, 1000, 5.0f, 5.0f)), nullptr);
    EXPECT_EQ(parser.parse(fragment(1, 3, 400, 1400)), nullptr);
    EXPECT_EQ(parser.parse(fragment(0, 2, 300, 0, 9.0f, 10.0f)), nullptr);
    const auto spectrum = parser.parse(fragment(1, 2, 300, 300));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(valuesOf(*spectrum), ramp(0, 600));
    EXPECT_EQ(spectrum->payload().header[0], 9.0f);
    EXPECT_EQ(spectrum->payload().header[1], 10.0f);
}

TEST(SpectrumParser, MalformedFragmentsDropTheSpectrumWithATrace) {
    struct Case {
        const char* what;
        CKivMessageInstance bad;
    };
    CKivMessageInstance shortHead(201, 0, ByteArray{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CKivMessageInstance truncated = fragment(1, 3, 10);
    truncated.payload.resize(truncated.payload.size() - 1);
    const Case cases[] = {
        {"fragment count 0", fragment(1, 0, 10)},
        {"fragment number equal to the count", fragment(3, 3, 10)},
        {"fragment number above the count", fragment(200, 3, 10)},
        {"more than 1024 values in all", fragment(1, 3, 625)},
        {"head cut short", shortHead},
        {"fewer bytes than its values", truncated},
    };
    for (const Case& c : cases) {
        PRGStandardParser parser;
        EXPECT_EQ(parser.parse(fragment(0, 3, 400)), nullptr) << c.what;
        CapturedTrace trace;
        EXPECT_EQ(parser.parse(c.bad), nullptr) << c.what;
        const auto lines = trace.matching(trace::kWarning, "Parser::parse (line ");
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].text.find("Spectrum dropped"), std::string::npos) << lines[0].text;
        // Whatever was under way is gone: the rest of that spectrum completes nothing.
        EXPECT_EQ(parser.parse(fragment(1, 3, 10)), nullptr) << c.what;
        EXPECT_EQ(parser.parse(fragment(2, 3, 10)), nullptr) << c.what;
        // And the parser is usable again from fragment 0.
        EXPECT_NE(parser.parse(fragment(0, 1, 10)), nullptr) << c.what;
    }
}

TEST(SpectrumParser, ExactlyTheMaximumOfValuesCompletes) {
    PRGStandardParser parser;
    EXPECT_EQ(parser.parse(fragment(0, 3, 400, 0)), nullptr);
    EXPECT_EQ(parser.parse(fragment(1, 3, 400, 400)), nullptr);
    const auto spectrum = parser.parse(fragment(2, 3, 224, 800));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(valuesOf(*spectrum), ramp(0, 1024));
}

TEST(SpectrumParser, OversizedFirstFragmentIsDropped) {
    // A hand-built fragment can claim more values than any spectrum holds.
    PRGStandardParser parser;
    CapturedTrace trace;
    EXPECT_EQ(parser.parse(fragment(0, 1, 1025)), nullptr);
    EXPECT_EQ(trace.matching(trace::kWarning, "Spectrum dropped").size(), 1u);
}

TEST(SpectrumParser, IndexIsNotLookedAt) {
    PRGStandardParser parser;
    EXPECT_EQ(parser.parse(fragment(0, 2, 1, 0, 1, 1, 3)), nullptr);
    EXPECT_NE(parser.parse(fragment(1, 2, 1, 1, 1, 1, 0xFFFF)), nullptr);
}

}  // namespace
}  // namespace kivUtilities
