// The five sample classes: what they hold, how they convert to and from their messages,
// and what they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CounterData.pb.h"
#include "HistoryData.pb.h"
#include "ObjectData.pb.h"
#include "RawData.pb.h"
#include "RawDataTesmar.pb.h"
#include "recording_trace.h"
#include "zarn/counterdata.h"
#include "zarn/historydata.h"
#include "zarn/objectdata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {
namespace {

using testing::ScopedRecordingTrace;

std::string bytesOf(const DataSampleInterface& sample) {
    std::unique_ptr<google::protobuf::Message> message = sample.serializable().newMessage();
    return message ? message->SerializeAsString() : std::string("<none>");
}

// --- HistoryData -------------------------------------------------------------------

TEST(HistoryDataMarkers, FlagsOfAnyPointAreReported) {
    struct Case {
        std::vector<uint32_t> flags;
        bool parameterChanged;
        bool baselineChanged;
    };
    // Bit 0x10000 stands for a parameter change and 0x20000 for a baseline change, so 0x30000 sets
    // both. The third case has it on the second point only, which fails if just the first is
    // examined. In the fourth, 0x8000 and 0x40000 are the bits directly below and above and must
    // not count.
    const Case cases[] = {
        {{0x10000}, true, false},
        {{0x20000}, false, true},
        {{0x0, 0x30000}, true, true},
        {{0x1, 0x8000, 0x40000}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        HistoryData sample;
        for (uint32_t f : c.flags) sample.data().emplace_back(1, f, 0.5f);
        EXPECT_EQ(sample.parameterChanged(), c.parameterChanged);
        EXPECT_EQ(sample.baselineChanged(), c.baselineChanged);
    }
}

TEST(HistoryDataMarkers, AnswerIsCachedOnceComputed) {
    HistoryData sample;
    EXPECT_FALSE(sample.baselineChanged()) << "no points: false, cache untouched";
    sample.data().emplace_back(1, 0x10000, 1.0f);
    // Asking for one marker settles both: from the single point 0x10000, parameter is cached as
    // true and baseline as false.
    EXPECT_TRUE(sample.parameterChanged());
    sample.data().emplace_back(2, 0x20000, 1.0f);
    // Still the cached false, although the second point carries 0x20000. Code that adds points
    // after asking gets the old answer.
    EXPECT_FALSE(sample.baselineChanged()) << "points added later do not change the cache";

    // The copy has both points but no cached answer, so it computes afresh and finds 0x20000.
    const HistoryData copy(sample);
    EXPECT_TRUE(copy.baselineChanged()) << "a copy starts with an empty cache";
    HistoryData assigned;
    assigned = sample;
    EXPECT_TRUE(assigned.baselineChanged());
}

TEST(HistoryDataMarkers, SampleReadBackReportsNoMarkerUnlessTheIndexSetsOne) {
    HistoryData written;
    written.data().emplace_back(10, 0x30000, 2.5f);
    const std::string bytes = bytesOf(written);

    HistoryData read;
    ASSERT_TRUE(read.serializable().parse(bytes));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.data()[0], HistoryPoint(10, 0x30000, 2.5f));
    // The point came back with 0x30000, yet both markers read false: after a parse they are not
    // derived from the flags but have to be supplied through setMarkers().
    EXPECT_FALSE(read.parameterChanged());
    EXPECT_FALSE(read.baselineChanged());

    read.setMarkers(true, false);
    EXPECT_TRUE(read.parameterChanged());
    EXPECT_FALSE(read.baselineChanged());
}

TEST(HistoryDataConversion, PointsInOrderAndEmptyMessageRefused) {
    HistoryData sample;
    sample.data().emplace_back(1, 2, 3.0f);
    // A point of zeros must still take up an entry. Its fields hold default values and are not
    // written, so the entry is 0 bytes long but counts towards data_size().
    sample.data().emplace_back(0, 0, 0.0f);
    Zarn::HistoryData message;
    ASSERT_TRUE(message.ParseFromString(bytesOf(sample)));
    ASSERT_EQ(message.data_size(), 2);
    EXPECT_EQ(message.data(0).timestamp(), 1u);
    EXPECT_EQ(message.data(0).flags(), 2u);
    EXPECT_EQ(message.data(0).value(), 3.0f);
    EXPECT_EQ(message.data(1).ByteSizeLong(), 0u);

    EXPECT_EQ(bytesOf(HistoryData()), "") << "no points still converts";

    ScopedRecordingTrace trace;
    HistoryData target;
    target.data().emplace_back(9, 9, 9.0f);
    // Zero bytes are a well-formed message without points, so the parse itself succeeds and the
    // refusal comes from fromMessage, which wants at least one point.
    EXPECT_FALSE(target.serializable().parse(std::string()));
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].level, 0);
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::HistoryDataPrivate::fromMessage");
    EXPECT_EQ(trace.lines()[0].text, "Empty data sample. Serialization failed. ");
    EXPECT_EQ(target.size(), 1u) << "a refused message leaves the sample as it was";
}

// --- CounterData -------------------------------------------------------------------

TEST(CounterDataConversion, SignedValuesRoundTrip) {
    // Covers the sign change and both ends of the 64-bit range.
    const int64_t values[] = {-1, 0, 1, INT64_MIN, INT64_MAX, -300};
    for (int64_t value : values) {
        const CounterData sample(CounterValue(1700000000000ull, 5, value));
        const std::string bytes = bytesOf(sample);
        Zarn::CounterData message;
        ASSERT_TRUE(message.ParseFromString(bytes));
        // The message field is unsigned, so a negative value is stored as its two's complement: -1
        // becomes 18446744073709551615 and is cast back when read.
        EXPECT_EQ(message.value(), static_cast<uint64_t>(value));

        CounterData read;
        ASSERT_TRUE(read.serializable().parse(bytes));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read.data()[0], CounterValue(1700000000000ull, 5, value));
    }
    const CounterData minusOne(CounterValue(0, 0, -1));
    // A varint carries 7 bits a byte, so 64 set bits need ten bytes, and the tag makes eleven. The
    // zero timestamp and flags add nothing.
    EXPECT_EQ(bytesOf(minusOne).size(), 11u) << "tag and a ten-byte varint";
}

TEST(CounterDataConversion, ExactlyOneElementRequired) {
    // The message has room for a single value, so a sample with no element or with several cannot
    // be converted and newMessage() returns null.
    for (std::size_t count : {0u, 2u, 3u}) {
        ScopedRecordingTrace trace;
        CounterData sample;
        for (std::size_t i = 0; i < count; ++i) sample.data().emplace_back(i, 0, 1);
        EXPECT_EQ(sample.serializable().newMessage(), nullptr) << count << " elements";
        ASSERT_EQ(trace.lines().size(), 1u);
        EXPECT_EQ(trace.lines()[0].level, 0);
        EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::CounterDataPrivate::toMessage");
        EXPECT_EQ(trace.lines()[0].text, "Invalid data size. Must always be `1`. ");
    }
}

TEST(CounterDataConversion, EmptyMessageGivesOneZeroElement) {
    CounterData sample;
    // Unlike HistoryData, an empty message is accepted here: it is what a value with all fields at
    // zero is written as, so it reads back as one zero element.
    ASSERT_TRUE(sample.serializable().parse(std::string()));
    ASSERT_EQ(sample.size(), 1u);
    EXPECT_EQ(sample.data()[0], CounterValue(0, 0, 0));
    EXPECT_TRUE(sample.isValid());
    // A default sample has no element at all, which is different from holding one zero element.
    EXPECT_FALSE(CounterData().isValid());
}

// --- RawData -----------------------------------------------------------------------

TEST(RawDataConversion, TimestampAndRateStayOutOfTheMessage) {
    RawData sample;
    sample.data() = {1.0f, 2.0f};
    sample.flags(7);
    sample.timestamp(1700000000123ull);
    sample.sampleRate(25600);
    // In protobuf encoding, 08 07 is field 1 with flags 7, and 12 08 opens field 2 with 8 bytes of
    // packed floats: 00 00 80 3F is 1.0 and 00 00 00 40 is 2.0, low byte first. The explicit
    // length 12 is needed because the text contains zero bytes.
    EXPECT_EQ(bytesOf(sample),
              std::string("\x08\x07\x12\x08\x00\x00\x80\x3F\x00\x00\x00\x40", 12));

    RawData read;
    // Set to values different from the written sample, so that a parse which overwrote them would
    // be noticed.
    read.timestamp(42);
    read.sampleRate(9);
    ASSERT_TRUE(read.serializable().parse(bytesOf(sample)));
    EXPECT_EQ(read.data(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(read.flags(), 7u);
    EXPECT_EQ(read.timestamp(), 42u) << "parse does not touch the index's fields";
    EXPECT_EQ(read.sampleRate(), 9u);
}

TEST(RawDataValue, DefaultsAndDeepCopies) {
    RawData sample;
    EXPECT_EQ(sample.timestamp(), 0u);
    EXPECT_EQ(sample.flags(), 0u);
    EXPECT_EQ(sample.sampleRate(), 0u);
    EXPECT_FALSE(sample.isValid());
    EXPECT_EQ(bytesOf(sample), "");

    sample.data().assign(4000, 0.25f);
    sample.timestamp(5);
    sample.flags(6);
    sample.sampleRate(7);
    RawData copy(sample);
    // The original is changed after the copy was made; shared storage would show 9.0 in the copy.
    sample.data()[0] = 9.0f;
    sample.timestamp(50);
    EXPECT_EQ(copy.size(), 4000u);
    EXPECT_EQ(copy.data()[0], 0.25f);
    EXPECT_EQ(copy.timestamp(), 5u);
    EXPECT_EQ(copy.flags(), 6u);
    EXPECT_EQ(copy.sampleRate(), 7u);
    RawData assigned;
    assigned = copy;
    EXPECT_EQ(assigned.timestamp(), 5u);
    EXPECT_EQ(assigned.size(), 4000u);
}

TEST(RawDataConversion, SpecialFloatsRoundTrip) {
    RawData sample;
    // 1e-45f rounds to the smallest positive float, a subnormal that would be lost if such values
    // were flushed to zero.
    sample.data() = {-0.0f, std::nanf(""), -INFINITY, 1e-45f};
    RawData read;
    ASSERT_TRUE(read.serializable().parse(bytesOf(sample)));
    ASSERT_EQ(read.size(), 4u);
    // -0.0f compares equal to 0.0f, so this does not test the sign. The NaN needs std::isnan, as
    // it is not equal to itself.
    EXPECT_EQ(read.data()[0], 0.0f);
    EXPECT_TRUE(std::isnan(read.data()[1]));
    EXPECT_EQ(read.data()[2], -INFINITY);
    EXPECT_EQ(read.data()[3], 1e-45f);
}

// --- TesmarTuple and RawDataTesmar -------------------------------------------------

TEST(TesmarTupleValidity, Rules) {
    struct Case {
        const char* what;
        std::vector<std::size_t> sensorLengths;
        std::vector<std::size_t> auxLengths;
        bool valid;
        uint32_t size;
    };
    // A tuple is valid when it has at least one entry in either map and all entries, sensors and
    // inputs together, share one length above zero. That length becomes the sample's size: four
    // sensors and two inputs of 3 values give 3.
    const Case cases[] = {
        {"sensors of 10, 10 and 9 values", {10, 10, 9}, {}, false, 0},
        {"no sensor, two inputs of 4 bytes", {}, {4, 4}, true, 4},
        {"empty maps", {}, {}, false, 0},
        {"a sensor of 0 values", {0}, {}, false, 0},
        {"sensors and inputs of 3", {3, 3, 3, 3}, {3, 3}, true, 3},
        {"inputs shorter than sensors", {3, 3}, {2}, false, 0},
        {"first sensor empty, second not", {0, 5}, {}, false, 0},
        {"one value", {1}, {1}, true, 1},
    };
    for (const Case& c : cases) {
        TesmarTuple tuple;
        uint64_t key = 0;
        for (std::size_t n : c.sensorLengths) tuple.sensorValues[key++] = std::vector<float>(n, 1.0f);
        // Inputs are numbered from 100 to keep their keys distinct from the sensors', although the
        // two maps are separate.
        key = 100;
        for (std::size_t n : c.auxLengths) tuple.auxInputValues[key++] = std::vector<uint8_t>(n, 1);
        EXPECT_EQ(tuple.isValid(), c.valid) << c.what;

        ScopedRecordingTrace trace;
        const RawDataTesmar sample(1700000000000ull, tuple);
        EXPECT_EQ(sample.isValid(), c.valid) << c.what;
        EXPECT_EQ(sample.size(), c.size) << c.what;
        // The constructor drops an invalid tuple together with its timestamp, leaving a sample
        // like a default one with the rate still at 100000.
        EXPECT_EQ(sample.timestamp(), c.valid ? 1700000000000ull : 0u) << c.what;
        EXPECT_EQ(sample.sampleRate(), 100000u);
        if (c.valid) {
            EXPECT_TRUE(trace.lines().empty()) << c.what;
            EXPECT_EQ(sample.data().size(), 1u);
        } else {
            ASSERT_EQ(trace.lines().size(), 1u) << c.what;
            EXPECT_EQ(trace.lines()[0].level, 1);
            EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::RawDataTesmar::RawDataTesmar");
            EXPECT_EQ(trace.lines()[0].text, "Invalid Tesmar tuple provided. ");
            EXPECT_TRUE(sample.data().empty());
        }
    }
}

TEST(RawDataTesmarValue, SizeFollowsTheFirstTupleOnly) {
    RawDataTesmar sample;
    EXPECT_EQ(sample.size(), 0u);
    EXPECT_EQ(sample.sampleRate(), 100000u);
    TesmarTuple bad;
    bad.sensorValues[1] = {1.0f, 2.0f};
    bad.sensorValues[2] = {1.0f};
    // Adding to data() directly goes around the check in the constructor, so a sample can hold a
    // tuple whose sensors have 2 and 1 values.
    sample.data().push_back(bad);
    EXPECT_EQ(sample.size(), 0u) << "first tuple not valid";
    // A true isValid() therefore does not promise a size above zero.
    EXPECT_TRUE(sample.isValid()) << "isValid only asks for an element";
}

TEST(RawDataTesmarConversion, RoundTripKeepsKeysValuesAndFlags) {
    TesmarTuple tuple;
    tuple.sensorValues[0] = {1.0f, -2.0f, 3.5f};
    tuple.sensorValues[3] = {4.0f, 5.0f, 6.0f};
    // The key 65536 does not fit into 16 bits, so narrowing it on the way would show. The bytes 0
    // and 255 are the ends of the value range.
    tuple.auxInputValues[65536] = {0, 255, 7};
    RawDataTesmar sample(99, tuple);
    sample.flags(0x11);

    const std::string bytes = bytesOf(sample);
    RawDataTesmar read;
    ASSERT_TRUE(read.serializable().parse(bytes));
    EXPECT_EQ(read.flags(), 0x11u);
    ASSERT_EQ(read.data().size(), 1u);
    EXPECT_EQ(read.data()[0].sensorValues, tuple.sensorValues);
    EXPECT_EQ(read.data()[0].auxInputValues, tuple.auxInputValues);
    EXPECT_EQ(read.timestamp(), 0u) << "the timestamp is the index's";
    EXPECT_EQ(read.size(), 3u);
}

TEST(RawDataTesmarConversion, EmptyEntriesAreLeftOutWhenWritten) {
    RawDataTesmar sample;
    TesmarTuple tuple;
    tuple.sensorValues[0] = {};
    tuple.sensorValues[1] = {1.0f};
    tuple.auxInputValues[2] = {};
    // Pushed directly, since the constructor would refuse a tuple with entries of unequal length.
    sample.data().push_back(tuple);
    Zarn::RawDataTesmar message;
    ASSERT_TRUE(message.ParseFromString(bytesOf(sample)));
    // Sensor 0 and input 2 have no values and are skipped. Writing them would produce bytes that
    // the reader refuses, as the next test shows.
    EXPECT_EQ(message.sensorvalues_size(), 1);
    EXPECT_EQ(message.sensorvalues().count(1), 1u);
    EXPECT_EQ(message.auxinputvalues_size(), 0);
}

TEST(RawDataTesmarConversion, StoredEntryWithoutValuesIsRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Both start with 08 03, field 1 with flags 3. Then 12 04 opens a four-byte entry of field 2,
    // the sensors, and 1A 04 one of field 3, the inputs. Inside, 08 gives the key and 12 00 a
    // value of length zero.
    const Case cases[] = {
        // flags 3, sensor 0 with no values.
        {"sensor", std::string("\x08\x03\x12\x04\x08\x00\x12\x00", 8)},
        // flags 3, aux input 1 with no bytes.
        {"aux input", std::string("\x08\x03\x1A\x04\x08\x01\x12\x00", 8)},
    };
    for (const Case& c : cases) {
        TesmarTuple kept;
        kept.sensorValues[7] = {1.0f};
        // Starts with a valid tuple so that the test can tell whether a refused parse leaves the
        // old data in place.
        RawDataTesmar read(1, kept);
        ScopedRecordingTrace trace;
        EXPECT_FALSE(read.serializable().parse(c.bytes)) << c.what;
        EXPECT_TRUE(trace.lines().empty()) << c.what;
        ASSERT_EQ(read.data().size(), 1u) << c.what;
        EXPECT_EQ(read.data()[0].sensorValues, kept.sensorValues) << "data unchanged";
        // A refused parse is thus not without effect: the flags already hold the new value while
        // the tuple is still the old one.
        EXPECT_EQ(read.flags(), 3u) << "the flags are taken before the refusal";
    }
}

TEST(RawDataTesmarConversion, UnequalLengthsAreNotCheckedOnRead) {
    // Built as a message directly, with one value for sensor 0 and two for sensor 1.
    Zarn::RawDataTesmar message;
    (*message.mutable_sensorvalues())[0].add_values(1.0f);
    (*message.mutable_sensorvalues())[1].add_values(1.0f);
    (*message.mutable_sensorvalues())[1].add_values(2.0f);
    RawDataTesmar read;
    ASSERT_TRUE(read.serializable().parse(message.SerializeAsString()));
    EXPECT_EQ(read.data().size(), 1u);
    // The parse accepts the tuple, but size() tests its validity and returns 0. Readers have to
    // check the size, not just the result of parse().
    EXPECT_EQ(read.size(), 0u) << "the tuple read is not a valid one";
}

TEST(RawDataTesmarValue, CopiesAreDeep) {
    TesmarTuple tuple;
    tuple.auxInputValues[1] = {1, 2};
    RawDataTesmar sample(5, tuple);
    sample.flags(8);
    sample.sampleRate(1000);
    RawDataTesmar copy(sample);
    // Changes a byte inside the nested vector, which a copy sharing its maps would also see.
    sample.data()[0].auxInputValues[1][0] = 9;
    EXPECT_EQ(copy.data()[0].auxInputValues.at(1), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(copy.timestamp(), 5u);
    EXPECT_EQ(copy.flags(), 8u);
    EXPECT_EQ(copy.sampleRate(), 1000u);
}

// --- ObjectData ------------------------------------------------------------------

TEST(ObjectDataConversion, WritesTheFiveFieldsAndIsNeverReadBack) {
    ObjectData sample;
    // Five different values, so that two fields swapped during the conversion would be noticed.
    sample.data().emplace_back(1, 2, 1.5f, 3000.0f, 0.25f);
    EXPECT_EQ(sample.size(), 1u);
    Zarn::ObjectData message;
    ASSERT_TRUE(message.ParseFromString(bytesOf(sample)));
    ASSERT_EQ(message.data_size(), 1);
    EXPECT_EQ(message.data(0).timestamp(), 1u);
    EXPECT_EQ(message.data(0).flags(), 2u);
    EXPECT_EQ(message.data(0).value(), 1.5f);
    EXPECT_EQ(message.data(0).speed(), 3000.0f);
    EXPECT_EQ(message.data(0).reference(), 0.25f);

    ObjectData read;
    // Even the bytes this class has just produced are refused, so the conversion works in one
    // direction only and the sample stays empty.
    EXPECT_FALSE(read.serializable().parse(message.SerializeAsString()));
    EXPECT_FALSE(read.serializable().parse(std::string()));
    EXPECT_TRUE(read.data().empty());

    ObjectData copy(sample);
    // Clearing the original must leave the copy's element in place.
    sample.data().clear();
    EXPECT_EQ(copy.size(), 1u);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
