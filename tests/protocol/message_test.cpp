#include "protocol/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "protocol/frames.h"
#include "protocol/message_catalogue.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::testing::pattern;
using kivUtilities::testing::spectrumFragment;
using kivUtilities::testing::variablePayload;
using nKIV::Msg;

// Decoding must leave the payload untouched unless it succeeds.
template <class M>
void expectPayloadUnchanged(const M& message, uint8_t filler) {
    const uint8_t* data = message.data();
    for (size_t i = 0; i < sizeof(typename M::Data); ++i)
        ASSERT_EQ(data[i], filler) << "byte " << i << " was written";
}

template <class M>
void fill(M& message, uint8_t filler) {
    std::memset(message.bytes(), filler, sizeof(typename M::Data));
}

TEST(MessageCatalogue, HoldsEveryRowWithUniqueRecordNames) {
    std::set<std::string> records;
    size_t rows = 0;
    for (auto row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row, ++rows)
        EXPECT_TRUE(records.insert(row->record).second) << row->record;
    EXPECT_EQ(rows, 89u);
    EXPECT_TRUE(records.count("Acknowledge"));
    EXPECT_TRUE(records.count("nKIV::Standard::MSG_SPECTRUM"));
    EXPECT_TRUE(records.count("nKIV::Stream::Stream"));
    EXPECT_TRUE(records.count("nKIV::ExtSub::Stream"));
}

// The device's catalogue, row by row in its own order: a mistyped id, count or size in
// the table shows here.
TEST(MessageCatalogue, EveryRowHoldsTheDevicesIdsCountsAndSizes) {
    struct Row {
        const char* record;
        const char* name;
        uint16_t id;
        int32_t requestId;
        uint32_t instances;
        uint32_t capacity;  // the fixed size, or the most a variable payload holds
        uint32_t head;      // variable payloads: head + unit * (u16 at countOffset)
        uint32_t countOffset;
        uint32_t unit;
    };
    const Row rows[] = {
        {"Acknowledge", "Acknowledge", 0, -1, 1, 8, 0, 0, 0},
        {"nKIV::MSG_SET_FIRMWARE", "MSG_SET_FIRMWARE", 1, -1, 1024, 256, 0, 0, 0},
        {"FWVersion", "Version", 2, 3, 1, 48, 0, 0, 0},
        {"nKIV::MSG_XET_INFO_ORIGINATOR", "MSG_XET_INFO_ORIGINATOR", 4, 5, 1, 256, 0, 0, 0},
        {"nKIV::MSG_XET_INFO_LOCATION", "MSG_XET_INFO_LOCATION", 6, 7, 1, 256, 0, 0, 0},
        {"nKIV::MSG_XET_SENSORNAME", "MSG_XET_SENSORNAME", 8, 9, 1, 128, 0, 0, 0},
        {"nKIV::MSG_XET_SENSOR", "MSG_XET_SENSOR", 10, 11, 1, 92, 0, 0, 0},
        {"nKIV::MSG_XET_COMMUNICATION", "MSG_XET_COMMUNICATION", 12, 13, 1, 52, 0, 0, 0},
        {"nKIV::MSG_XET_AUX", "MSG_XET_AUX", 14, 15, 2, 52, 0, 0, 0},
        {"nKIV::MSG_XET_SIGNALLING", "MSG_XET_SIGNALLING", 16, 17, 1, 56, 0, 0, 0},
        {"nKIV::MSG_XET_SYSTEM", "MSG_XET_SYSTEM", 18, 19, 1, 108, 0, 0, 0},
        {"nKIV::MSG_XET_EVENT", "MSG_XET_EVENT", 22, 23, 1, 128, 0, 0, 0},
        {"nKIV::MSG_XET_EMPHASIS", "MSG_XET_EMPHASIS", 24, 25, 24, 256, 0, 0, 0},
        {"nKIV::MSG_XET_COEFF", "MSG_XET_COEFF", 26, 27, 24, 256, 0, 0, 0},
        {"nKIV::MSG_XET_OBJECT", "MSG_XET_OBJECT", 28, 29, 24, 100, 0, 0, 0},
        {"nKIV::ExtSub::Subobject", "Subobject", 30, 31, 128, 80, 0, 0, 0},
        {"nKIV::Standard::MSG_XET_SUBOBJECT", "MSG_XET_SUBOBJECT", 30, 31, 128, 80, 0, 0, 0},
        {"nKIV::Stream::Subobject", "Subobject", 30, 31, 24, 80, 0, 0, 0},
        {"nKIV::MSG_XET_RPM", "MSG_XET_RPM", 32, 33, 24, 76, 0, 0, 0},
        {"nKIV::MSG_XET_MODE", "MSG_XET_MODE", 34, 35, 1, 4, 0, 0, 0},
        {"nKIV::MSG_XET_TEACH", "MSG_XET_TEACH", 36, 37, 24, 12, 0, 0, 0},
        {"nKIV::MSG_XET_RPM_VALUE", "MSG_XET_RPM_VALUE", 38, 39, 24, 4, 0, 0, 0},
        {"nKIV::MSG_XET_VARIANT", "MSG_XET_VARIANT", 40, 41, 1, 4, 0, 0, 0},
        {"nKIV::MSG_XET_HISTORY", "MSG_XET_HISTORY", 42, 43, 32767, 264, 0, 0, 0},
        {"nKIV::MSG_XET_MONITORING", "MSG_XET_MONITORING", 44, 45, 1, 32, 0, 0, 0},
        {"nKIV::Monitoring6", "Monitoring", 44, 45, 1, 32, 0, 0, 0},
        {"nKIV::MSG_DO_TEACH", "MSG_DO_TEACH", 46, -1, 1, 8, 0, 0, 0},
        {"nKIV::MSG_LOGIN", "MSG_LOGIN", 47, -1, 8, 32, 0, 0, 0},
        {"nKIV::MSG_CHANGE_PASSWORD", "MSG_CHANGE_PASSWORD", 48, -1, 7, 68, 0, 0, 0},
        {"nKIV::MSG_RESET", "MSG_RESET", 49, -1, 1, 1, 0, 0, 0},
        {"nKIV::ExtSub::Measure", "Measure", 50, -1, 4, 20, 0, 0, 0},
        {"nKIV::Standard::MSG_DO_MEASURE", "MSG_DO_MEASURE", 50, -1, 4, 20, 0, 0, 0},
        {"nKIV::Standard::MSG_SET_MEASURE_FIR", "MSG_SET_MEASURE_FIR", 52, -1, 2, 224, 0, 0, 0},
        {"nKIV::Standard::MSG_SET_OUTPUT", "MSG_SET_OUTPUT", 53, -1, 1, 12, 0, 0, 0},
        {"nKIV::MSG_REQUEST_MONITORING", "MSG_REQUEST_MONITORING", 55, -1, 1, 32, 0, 0, 0},
        {"nKIV::RequestMonitoring6", "RequestMonitoring", 55, -1, 1, 32, 0, 0, 0},
        {"nKIV::MSG_XET_CLIENT", "MSG_XET_CLIENT", 56, 57, 4, 8, 0, 0, 0},
        {"nKIV::MSG_XET_ACCESS_RIGHTS", "MSG_XET_ACCESS_RIGHTS", 59, 60, 8, 4, 0, 0, 0},
        {"nKIV::Standard::Unit", "MSG_UNIT", 61, 62, 1, 24, 0, 0, 0},
        {"nKIV::MSG_SELECT_PROTOCOL", "MSG_SELECT_PROTOCOL", 63, -1, 1, 4, 0, 0, 0},
        {"nKIV::MSG_SWITCH_EVENT", "MSG_SWITCH_EVENT", 64, -1, 1, 8, 0, 0, 0},
        {"nKIV::MSG_XET_COUNTER", "MSG_XET_COUNTER", 65, 66, 1, 256, 0, 0, 0},
        {"nKIV::MSG_RESET_COUNTER", "MSG_RESET_COUNTER", 67, -1, 32, 4, 0, 0, 0},
        {"nKIV::MSG_XET_SENSOROFFSET", "MSG_XET_SENSOROFFSET", 70, 71, 1, 16, 0, 0, 0},
        {"nKIV::MSG_SET_FIRMWARE_11", "MSG_SET_FIRMWARE_11", 72, -1, 1024, 256, 0, 0, 0},
        {"nKIV::Fieldbus::MSG_XET_FIELDBUS", "MSG_XET_FIELDBUS", 73, 74, 65535, 256, 0, 0, 0},
        {"nKIV::MSG_ADJUST_TIME", nullptr, 75, -1, 1, 4, 0, 0, 0},
        {"nKIV::MSG_XET_INFO_LOM", "MSG_XET_INFO_LOM", 76, 77, 96, 256, 0, 0, 0},
        {"nKIV::MSG_SET_PACKET_VERSION", "MSG_SET_PACKET_VERSION", 78, -1, 1, 4, 0, 0, 0},
        {"nKIV::MSG_CLEAR_LOM_FLAGS", "MSG_CLEAR_LOM_FLAGS", 79, -1, 1, 1, 0, 0, 0},
        {"nKIV::MSG_XET_LOM_FLAGS", "MSG_XET_LOM_FLAGS", 80, 81, 1, 4, 0, 0, 0},
        {"nKIV::MSG_XET_GATE", "MSG_XET_GATE", 84, 85, 1, 36, 0, 0, 0},
        {"nKIV::MSG_SIGNALLING", "MSG_SIGNALLING", 101, -1, 1, 8, 0, 0, 0},
        {"nKIV::MonSignalling6", "MonSignalling", 101, -1, 1, 8, 0, 0, 0},
        {"nKIV::MSG_OBJECT_LEVEL", "MSG_OBJECT_LEVEL", 102, -1, 24, 16, 0, 0, 0},
        {"nKIV::MSG_OBJECT_RESULT", "MSG_OBJECT_RESULT", 103, -1, 24, 12, 0, 0, 0},
        {"nKIV::ExtSub::MonSubobjectResult", "MonSubobjectResult", 104, -1, 128, 16, 0, 0, 0},
        {"nKIV::Standard::MSG_SUBOBJECT_RESULT", "MSG_SUBOBJECT_RESULT", 104, -1, 128, 16, 0, 0, 0},
        {"nKIV::MSG_TEACH", "MSG_TEACH", 105, -1, 24, 4, 0, 0, 0},
        {"nKIV::MonTeach6", "MonTeach", 105, -1, 24, 4, 0, 0, 0},
        {"nKIV::MSG_RPM", "MSG_RPM", 106, -1, 24, 4, 0, 0, 0},
        {"nKIV::MonRPM6", "MSG_RPM", 106, -1, 24, 4, 0, 0, 0},
        {"nKIV::MSG_SYSTEM_MODE", "MSG_SYSTEM_MODE", 107, -1, 1, 4, 0, 0, 0},
        {"nKIV::MonSystemMode6", "MonSystemMode", 107, -1, 1, 4, 0, 0, 0},
        {"nKIV::MSG_NOTE", "MSG_NOTE", 108, -1, 24, 16, 0, 0, 0},
        {"nKIV::MonNote6", "MonNote", 108, -1, 24, 16, 0, 0, 0},
        {"nKIV::MSG_SET", "MSG_SET", 109, -1, 1, 4, 0, 0, 0},
        {"nKIV::MonSet6", "MonSet", 109, -1, 1, 4, 0, 0, 0},
        {"nKIV::MSG_EVENT", "MSG_EVENT", 110, -1, 1, 4, 0, 0, 0},
        {"nKIV::MonEvent6", "MonEvent", 110, -1, 1, 4, 0, 0, 0},
        {"nKIV::MSG_AUX", "MSG_AUX", 111, -1, 2, 8, 0, 0, 0},
        {"nKIV::MonAux6", "MonAuxMapped", 111, -1, 2, 8, 0, 0, 0},
        {"nKIV::MSG_HISTORY", "MSG_HISTORY", 112, -1, 1, 1, 0, 0, 0},
        {"nKIV::MonHistory6", "MonHistory", 112, -1, 1, 1, 0, 0, 0},
        {"nKIV::MSG_CLIENT", "MSG_CLIENT", 113, -1, 3, 8, 0, 0, 0},
        {"nKIV::MonClient6", "MonClient", 113, -1, 1, 8, 0, 0, 0},
        {"nKIV::MSG_AUX_RAW", "MSG_AUX_RAW", 114, -1, 2, 8, 0, 0, 0},
        {"nKIV::MonAuxRaw6", "MonAuxRaw", 114, -1, 2, 8, 0, 0, 0},
        {"nKIV::MSG_COUNTER", "MSG_COUNTER", 115, -1, 1, 132, 0, 0, 0},
        {"nKIV::MonCounter6", "MonCounter", 115, -1, 1, 132, 0, 0, 0},
        {"nKIV::MSG_SENSOR_DC", "MSG_SENSOR_DC", 116, -1, 4, 4, 0, 0, 0},
        {"nKIV::Fieldbus::MSG_OBJECT_UPDATE", "MSG_OBJECT_UPDATE", 117, -1, 24, 28, 0, 0, 0},
        {"nKIV::Standard::MSG_SPECTRUM", "MSG_SPECTRUM", 201, -1, 4, 4108, 12, 2, 4},
        {"nKIV::Standard::MSG_MEASURE_TIME", "MSG_MEASURE_TIME", 202, -1, 1, 12, 0, 0, 0},
        {"nKIV::ExtSub::Stream", "Stream", 203, -1, 4, 1408, 8, 4, 2},
        {"nKIV::Standard::MSG_MEASURE_STREAM", "MSG_MEASURE_STREAM", 203, -1, 4, 1408, 8, 4, 2},
        {"nKIV::Stream::Stream", "Stream", 206, -1, 84, 1612, 12, 2, 4},
        {"nKIV::Tesmar::MSG_TESMAR_RAW", "MSG_TESMAR_RAW", 207, -1, 128, 1608, 8, 4, 1},
        {"AssembledSpectrum", nullptr, 1024, -1, 4, 4108, 0, 0, 0},
    };
    const size_t expectedRows = sizeof(rows) / sizeof(rows[0]);
    ASSERT_EQ(static_cast<size_t>(nKIV::catalogueEnd() - nKIV::catalogueBegin()), expectedRows);
    for (size_t i = 0; i < expectedRows; ++i) {
        const Row& want = rows[i];
        const nKIV::CatalogueRow& got = nKIV::catalogueBegin()[i];
        SCOPED_TRACE(want.record);
        EXPECT_STREQ(got.record, want.record);
        if (want.name == nullptr)
            EXPECT_EQ(got.name, nullptr);
        else
            EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.requestId, want.requestId);
        EXPECT_EQ(got.rule.instances, want.instances);
        EXPECT_EQ(got.rule.capacity, want.capacity);
        EXPECT_EQ(got.rule.head, want.head);
        EXPECT_EQ(got.rule.countOffset, want.countOffset);
        EXPECT_EQ(got.rule.unit, want.unit);
        // Only the fieldbus pages take any index.
        EXPECT_EQ(got.rule.checksIndex, want.id != 73);
    }
}

TEST(MessageCatalogue, OnlyTheFiveStreamAndSpectrumRecordsAreVariable) {
    std::set<std::string> variable;
    for (auto row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row)
        if (row->rule.isVariable()) variable.insert(row->record);
    EXPECT_EQ(variable, (std::set<std::string>{"nKIV::Standard::MSG_SPECTRUM", "nKIV::ExtSub::Stream",
                                               "nKIV::Standard::MSG_MEASURE_STREAM", "nKIV::Stream::Stream",
                                               "nKIV::Tesmar::MSG_TESMAR_RAW"}));
    static_assert(std::is_base_of<nKIV::p_Message<nKIV::Tesmar::MSG_TESMAR_RAW>, Msg<nKIV::Tesmar::MSG_TESMAR_RAW, 1>>::value, "");
    static_assert(std::is_base_of<nKIV::Message, Msg<FWVersion, 0>>::value, "");
}

TEST(MessageCatalogue, RecordsNeverBuiltByTheRegistryHaveNoName) {
    EXPECT_EQ(Msg<nKIV::MSG_ADJUST_TIME>().name(), nullptr);
    EXPECT_EQ(Msg<AssembledSpectrum>().name(), nullptr);
    EXPECT_STREQ(Msg<FWVersion>().name(), "Version");
    EXPECT_STREQ(Msg<nKIV::MonAux6>().name(), "MonAuxMapped");
    EXPECT_STREQ(Msg<nKIV::MonRPM6>().name(), "MSG_RPM");
    EXPECT_STREQ(Msg<nKIV::Standard::Unit>().name(), "MSG_UNIT");
    EXPECT_STREQ(Msg<nKIV::Standard::MSG_SET_OUTPUT>("MeasureOutput").name(), "MeasureOutput");
}

TEST(MessageCatalogue, OperationsReportTheRow) {
    const Msg<nKIV::MSG_XET_OBJECT> object;
    const nKIV::Message& m = object;
    EXPECT_EQ(m.id(), 28);
    EXPECT_EQ(m.requestId(), 29);
    EXPECT_EQ(m.instanceCount(), 24u);
    EXPECT_EQ(m.size(), 100u);
    EXPECT_EQ(Msg<nKIV::MSG_LOGIN>().requestId(), -1);
    EXPECT_EQ(Msg<nKIV::MSG_XET_HISTORY>().instanceCount(), 32767u);
    EXPECT_EQ(Msg<AssembledSpectrum>().size(), 4108u);
    EXPECT_EQ(Msg<AssembledSpectrum>().id(), 1024);
}

TEST(MessageCatalogue, MonitoringFamiliesAgreeExceptTheClientCount) {
    struct Pair {
        const char* older;
        const char* newer;
    };
    const Pair pairs[] = {{"nKIV::Monitoring6", "nKIV::MSG_XET_MONITORING"},
                          {"nKIV::RequestMonitoring6", "nKIV::MSG_REQUEST_MONITORING"},
                          {"nKIV::MonSignalling6", "nKIV::MSG_SIGNALLING"},
                          {"nKIV::MonTeach6", "nKIV::MSG_TEACH"},
                          {"nKIV::MonRPM6", "nKIV::MSG_RPM"},
                          {"nKIV::MonSystemMode6", "nKIV::MSG_SYSTEM_MODE"},
                          {"nKIV::MonNote6", "nKIV::MSG_NOTE"},
                          {"nKIV::MonSet6", "nKIV::MSG_SET"},
                          {"nKIV::MonEvent6", "nKIV::MSG_EVENT"},
                          {"nKIV::MonAux6", "nKIV::MSG_AUX"},
                          {"nKIV::MonHistory6", "nKIV::MSG_HISTORY"},
                          {"nKIV::MonClient6", "nKIV::MSG_CLIENT"},
                          {"nKIV::MonAuxRaw6", "nKIV::MSG_AUX_RAW"},
                          {"nKIV::MonCounter6", "nKIV::MSG_COUNTER"}};
    auto find = [](const char* record) {
        for (auto row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row)
            if (std::string(row->record) == record) return row;
        ADD_FAILURE() << record << " missing";
        return nKIV::catalogueBegin();
    };
    for (const Pair& pair : pairs) {
        const auto older = find(pair.older);
        const auto newer = find(pair.newer);
        EXPECT_EQ(older->id, newer->id) << pair.older;
        EXPECT_EQ(older->requestId, newer->requestId) << pair.older;
        EXPECT_EQ(older->rule.capacity, newer->rule.capacity) << pair.older;
        if (std::string(pair.older) == "nKIV::MonClient6") {
            EXPECT_EQ(older->rule.instances, 1u);
            EXPECT_EQ(newer->rule.instances, 3u);
        } else {
            EXPECT_EQ(older->rule.instances, newer->rule.instances) << pair.older;
        }
    }
}

TEST(MessageDecode, FixedRecordAtAndBelowItsSizeAndIndexRange) {
    struct Case {
        size_t length;
        uint16_t index;
        int32_t expected;
    };
    const Case cases[] = {
        {48, 0, 48},     // exactly the record
        {60, 0, 48},     // bytes beyond the record stay with the caller
        {47, 0, -1},     // one byte short
        {0, 0, -1},
        {48, 1, 0},      // index out of range
        {47, 1, 0},      // the index is tested first
        {48, 0x8000, 0}, // compared unsigned: not a negative index
        {48, 0xFFFF, 0},
    };
    const ByteArray bytes = pattern(60);
    for (const Case& c : cases) {
        Msg<FWVersion> version;
        fill(version, 0xEE);
        EXPECT_EQ(version.decode(bytes.data(), static_cast<int32_t>(c.length), c.index), c.expected)
            << "length " << c.length << " index " << c.index;
        if (c.expected > 0)
            EXPECT_EQ(0, std::memcmp(version.data(), bytes.data(), 48));
        else
            expectPayloadUnchanged(version, 0xEE);
    }
}

TEST(MessageDecode, NegativeLengthOrNullBytesAreTooFew) {
    const ByteArray bytes = pattern(48);
    Msg<FWVersion> version;
    EXPECT_EQ(version.decode(bytes.data(), -5, 0), -1);
    EXPECT_EQ(version.decode(nullptr, 48, 0), -1);
}

TEST(MessageDecode, FieldbusAcceptsEveryPageIndex) {
    Msg<nKIV::Fieldbus::MSG_XET_FIELDBUS> fieldbus;
    EXPECT_EQ(fieldbus.instanceCount(), 65535u);
    const ByteArray bytes = pattern(256);
    for (uint16_t index : {0, 1000, 5000, 7000, 65534, 65535})
        EXPECT_EQ(fieldbus.decode(bytes.data(), 256, index), 256) << index;
    EXPECT_EQ(fieldbus.decode(bytes.data(), 255, 7000), -1);
}

TEST(MessageDecode, SpectrumFragmentNeedsItsCountedValues) {
    const ByteArray three = spectrumFragment(0, 1, 3);  // 24 bytes
    ByteArray longer = three;
    longer.resize(30, 0xAB);
    Msg<nKIV::Standard::MSG_SPECTRUM> spectrum;
    EXPECT_EQ(spectrum.decode(three.data(), 23, 0), -1);
    EXPECT_EQ(spectrum.decode(longer.data(), 30, 0), 24);
    EXPECT_EQ(spectrum.size(), 24u);
    EXPECT_EQ(spectrum.payload().valueCount, 3);
    EXPECT_EQ(spectrum.decode(three.data(), 11, 0), -1);  // below the head whatever the count
    EXPECT_EQ(spectrum.decode(three.data(), 24, 4), 0);
    EXPECT_EQ(spectrum.decode(three.data(), 11, 4), 0);  // the index is tested before the head
    EXPECT_EQ(spectrum.payload().valueCount, 3);
}

// Every variable record at its maximum, one above it, and with counts that a 16-bit size
// computation would wrap to a small (or below-head) size.
TEST(MessageDecode, VariableRecordsAtAboveAndWrappingTheirMaximum) {
    struct Case {
        const char* record;
        nKIV::Message* message;
        size_t head;
        size_t countOffset;
        size_t unit;
        uint16_t maxCount;
    };
    Msg<nKIV::Standard::MSG_SPECTRUM> spectrum;
    Msg<nKIV::Standard::MSG_MEASURE_STREAM> measureStream;
    Msg<nKIV::ExtSub::Stream> extSubStream;
    Msg<nKIV::Stream::Stream> stream;
    Msg<nKIV::Tesmar::MSG_TESMAR_RAW> tesmar;
    const Case cases[] = {
        {"MSG_SPECTRUM", &spectrum, 12, 2, 4, 1024},
        {"MSG_MEASURE_STREAM", &measureStream, 8, 4, 2, 700},
        {"ExtSub::Stream", &extSubStream, 8, 4, 2, 700},
        {"Stream::Stream", &stream, 12, 2, 4, 400},
        {"MSG_TESMAR_RAW", &tesmar, 8, 4, 1, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const size_t maxSize = c.head + c.unit * c.maxCount;
        // At the maximum.
        ByteArray full = variablePayload(c.head, c.countOffset, c.maxCount, c.unit * c.maxCount);
        EXPECT_EQ(c.message->decode(full.data(), static_cast<int32_t>(full.size()), 0),
                  static_cast<int32_t>(maxSize));
        EXPECT_EQ(c.message->size(), maxSize);
        EXPECT_EQ(0, std::memcmp(c.message->data(), full.data(), maxSize));

        // Counts above the maximum, including those whose size wraps in 16 bits:
        // rejected, nothing copied, and no byte read past the buffer (ASan).
        ByteArray before(c.message->data(), c.message->data() + maxSize);
        const uint32_t wrapToZero = static_cast<uint32_t>((0x10000 - c.head) / c.unit);
        for (uint32_t count : {uint32_t{c.maxCount} + 1u, wrapToZero, wrapToZero + 1u, 0xFFFFu}) {
            if (count > 0xFFFF) continue;
            ByteArray bad = variablePayload(c.head, c.countOffset, static_cast<uint16_t>(count), 64);
            EXPECT_EQ(c.message->decode(bad.data(), static_cast<int32_t>(bad.size()), 0), 0) << "count " << count;
            EXPECT_EQ(0, std::memcmp(c.message->data(), before.data(), maxSize)) << "count " << count;
        }
        // Index out of range: rejected before anything else is looked at, also while the
        // head is incomplete; an index of 0x8000 and above is not a negative index.
        for (uint32_t index : {c.message->instanceCount(), uint32_t{0x8000}, uint32_t{0xFFFF}}) {
            for (size_t length : {full.size(), c.head - 1, size_t{0}})
                EXPECT_EQ(c.message->decode(full.data(), static_cast<int32_t>(length), static_cast<uint16_t>(index)),
                          0)
                    << "index " << index << " length " << length;
        }
        EXPECT_EQ(0, std::memcmp(c.message->data(), before.data(), maxSize));
    }
}

TEST(MessageSize, VariableSizeFollowsTheCountHeldInThePayload) {
    Msg<nKIV::Tesmar::MSG_TESMAR_RAW> tesmar;
    EXPECT_EQ(tesmar.size(), 8u);
    tesmar.payload().byteCount = 100;
    EXPECT_EQ(tesmar.size(), 108u);
    // A count set above the maximum by a writer is held to the buffer.
    tesmar.payload().byteCount = 5000;
    EXPECT_EQ(tesmar.size(), 1608u);
}

TEST(MessageCopyFrom, CopiesTheOtherRecordsSizeAtMostTheOwnCapacity) {
    Msg<nKIV::Standard::MSG_SPECTRUM> source;
    const ByteArray bytes = spectrumFragment(2, 3, 5);
    ASSERT_EQ(source.decode(bytes.data(), static_cast<int32_t>(bytes.size()), 0), 32);
    Msg<nKIV::Standard::MSG_SPECTRUM> target;
    target.copyFrom(source);
    EXPECT_EQ(target.size(), 32u);
    EXPECT_EQ(0, std::memcmp(target.data(), bytes.data(), 32));

    Msg<nKIV::MSG_XET_MODE> small;  // 4 bytes: takes only what fits
    small.copyFrom(source);
    EXPECT_EQ(0, std::memcmp(small.data(), bytes.data(), 4));
}

TEST(FWVersionLayout, FieldsAndReportedFirmwareVersion) {
    ByteArray bytes(48, 0);
    bytes[0] = 3; bytes[1] = 2; bytes[2] = 1;           // firmware 1.2.3
    bytes[4] = 0; bytes[5] = 0x0B; bytes[6] = 0;        // protocol 0x0B00
    bytes[7] = 6;                                       // Fieldbus
    bytes[8] = 5; bytes[9] = 2; bytes[10] = 1; bytes[11] = 26;
    bytes[22] = 4; bytes[23] = 9;
    bytes[24] = 0x78; bytes[25] = 0x56; bytes[26] = 0x34; bytes[27] = 0x12;
    for (int i = 0; i < 6; ++i) bytes[40 + i] = static_cast<uint8_t>(0xA0 + i);
    bytes[46] = 'Q';
    Msg<FWVersion> version;
    ASSERT_EQ(version.decode(bytes.data(), 48, 0), 48);
    const nKIV::FWVersionPayload& v = version.payload();
    EXPECT_EQ(v.firmwareVersion(), 0x010203u);
    EXPECT_EQ(v.protocolVersion(), 0x0B00u);
    EXPECT_EQ(v.programType, 6);
    EXPECT_EQ(v.boardRevision, 4);
    EXPECT_EQ(v.deviceType, 9);
    EXPECT_EQ(v.serialNumber, 0x12345678u);
    EXPECT_EQ(v.macAddress[5], 0xA5);
    EXPECT_EQ(v.productionCode[0], 'Q');
    EXPECT_EQ(v.reportedFirmwareVersion(), 0x010205u);
    version.payload().secondVersionTag = 0;
    EXPECT_EQ(version.payload().reportedFirmwareVersion(), 0x0B00u);
}

TEST(AcknowledgeLayout, FieldsReadLittleEndian) {
    const ByteArray bytes = kivUtilities::testing::acknowledgement(34, 7, -12);
    Msg<Acknowledge> ack;
    ASSERT_EQ(ack.decode(bytes.data(), 8, 0), 8);
    EXPECT_EQ(ack.payload().acknowledgedId, 34);
    EXPECT_EQ(ack.payload().acknowledgedIndex, 7);
    EXPECT_EQ(ack.payload().ackCode, -12);
}

}  // namespace
