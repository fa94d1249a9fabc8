/*
 * Checks how the decoder works out names, units, limits and values of monitored objects from raw
 * device records. The decoder asks through a request function; here a FakeDevice answers from a
 * table and logs what was asked. A lookup reads the object's record, scans the sub-objects for
 * those that name it, and follows them to the sensor, RPM input or teach record. The helpers below
 * build such records byte by byte at the offsets the decoder reads. A failed or short answer must
 * end the lookup with an error code and an empty or zero value.
 */
#include "parameters/kiv_parameters_decoder_standard_fieldbus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using namespace testing;
using Decoder = CKivParametersDecoderStandardFieldbus;

// Writes the low byte first, so 0x1234 is stored as 34 12. There is no range check, so at + 1 must
// lie inside the record.
void putU16(ByteArray& p, size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putU32(ByteArray& p, size_t at, uint32_t v) {
    putU16(p, at, static_cast<uint16_t>(v));
    putU16(p, at + 2, static_cast<uint16_t>(v >> 16));
}
void putF32(ByteArray& p, size_t at, float v) {
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 2.5 becomes 0x40200000 and is
    // stored as 00 00 20 40.
    std::memcpy(&bits, &v, sizeof bits);
    putU32(p, at, bits);
}
// Writes no terminating zero. The records are zero-filled, so a text shorter than its field ends
// by itself.
void putText(ByteArray& p, size_t at, const std::string& text) {
    std::memcpy(p.data() + at, text.data(), text.size());
}

// An object record of 100 bytes with the name at 0, the unit index at 74, the warning limit at 84
// and the damage limit at 88. The index picks one of the sensor's unit texts.
CKivMessageInstance object(uint8_t number, const std::string& name, uint16_t unitIndex, float warning, float damage) {
    ByteArray p(100, 0);
    putText(p, 0, name);
    putU16(p, 74, unitIndex);
    putF32(p, 84, warning);
    putF32(p, 88, damage);
    return CKivMessageInstance(28, number, p);
}

// A sub-object can name two objects, at offsets 42 and 48, and -1 means that the place is free.
// Its kind and flags decide how the unit and the limits of these objects are worked out.
CKivMessageInstance subObject(uint16_t number, uint32_t kind, int16_t first, int16_t second, uint16_t flags,
                              uint32_t rpmInput = 0, float setPoint = 0) {
    ByteArray p(80, 0);
    putU32(p, 32, kind);
    putU16(p, 42, static_cast<uint16_t>(first));
    putU16(p, 48, static_cast<uint16_t>(second));
    putU16(p, 50, flags);
    putU32(p, 52, rpmInput);
    putF32(p, 56, setPoint);
    return CKivMessageInstance(30, number, p);
}

// Unit texts start at offset 24, 16 bytes apart. The fourth begins at 72 and is the last one that
// fits, so pass at most four.
CKivMessageInstance sensor(const std::vector<std::string>& units) {
    ByteArray p(92, 0);
    for (size_t i = 0; i < units.size(); ++i) putText(p, 24 + 16 * i, units[i]);
    return CKivMessageInstance(10, 0, p);
}

CKivMessageInstance rpm(uint16_t input, const std::string& unit) {
    ByteArray p(76, 0);
    putText(p, 60, unit);
    return CKivMessageInstance(32, input, p);
}

// The decoder scales the limits of an object by this value when its sub-object does not use a set
// point.
CKivMessageInstance teach(uint8_t number, float value) {
    ByteArray p(12, 0);
    putF32(p, 0, value);
    return CKivMessageInstance(36, number, p);
}

// A device that answers from a table; sub-objects it lacks are DoesNotExist.
class FakeDevice {
public:
    // Logs each request before looking it up, so tests can count missing records too. The outer
    // code 0 with acknowledgement -5 means that the transfer worked but the device has no such
    // record.
    Decoder::RequestResult answer(uint16_t id, uint16_t index, const std::string& payload) {
        requests.push_back({id, index});
        EXPECT_TRUE(payload.empty());
        const auto it = answers.find({id, index});
        if (it != answers.end()) return it->second;
        return {0, acknowledge(id, index, -5)};
    }
    void set(const CKivMessageInstance& response, uint32_t code = 0) {
        // The table is keyed by the request, whose id is one above that of the response: object
        // record 28 answers request 29. Setting the same record again replaces the earlier answer.
        answers[{static_cast<uint16_t>(response.id + 1), response.index}] = {code, response};
    }
    Decoder decoder() {
        // The function keeps a pointer to this device, so the device must outlive the decoder.
        // Later changes to the table are seen by decoders already made.
        return Decoder([this](uint16_t id, uint16_t index, std::string payload) { return answer(id, index, payload); });
    }

    std::map<std::pair<uint16_t, uint16_t>, Decoder::RequestResult> answers;
    std::vector<std::pair<uint16_t, uint16_t>> requests;
};

TEST(DecoderUnitText, AccelerationAndSuffixCases) {
    const CKivMessageInstance s = sensor({"m/s\xB2", "m/s\xC2\xB2", "mm", "g"});
    struct Case {
        int16_t unitIndex;
        uint16_t flags;
        std::string expected;
    };
    // Bit 0 multiplies the unit by seconds and bit 6 by seconds squared. Acceleration is
    // shortened, so m/s² becomes m/s or m, while other units get a suffix. An index outside 0 to 3
    // gives an empty text but still takes the suffix.
    const Case cases[] = {
        {0, 0x00, "m/s\xC2\xB2"},          // Latin-1 form turns into UTF-8
        {1, 0x00, "m/s\xC2\xB2"},
        {0, 0x01, "m/s"},
        {1, 0x01, "m/s"},
        {0, 0x40, "m"},
        {0, 0x41, "m"},                    // bit 6 wins
        {2, 0x00, "mm"},
        {2, 0x01, "mm*s"},
        {2, 0x41, "mm*s\xC2\xB2"},
        {3, 0x40, "g*s\xC2\xB2"},
        {4, 0x00, ""},
        {-1, 0x01, "*s"},
        {4, 0x40, "*s\xC2\xB2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoder::unitText(s.payload, c.unitIndex, c.flags), c.expected)
            << "index " << c.unitIndex << " flags " << c.flags;
    // A text without its terminating zero runs to the end of the record, never beyond.
    ByteArray unterminated(92, 'x');
    // Unit 3 starts at 72 in a record of 92 bytes, so 20 characters are left. The text runs past
    // its 16-byte slot because only a zero or the end of the record stops it.
    EXPECT_EQ(Decoder::unitText(unterminated, 3, 0), std::string(92 - 72, 'x'));
}

TEST(DecoderObjectName, NameOrDoesNotExist) {
    FakeDevice device;
    device.set(object(2, "Bearing", 0, 1, 2));
    Decoder decoder = device.decoder();
    EXPECT_EQ(decoder.objectName(2), (std::pair<uint32_t, std::string>{0, "Bearing"}));

    // The line for a missing record has verbose level, so that level is switched on just for this
    // lookup.
    trace::setEnabled(trace::kVerbose, true);
    TraceCapture trace;
    EXPECT_EQ(decoder.objectName(5), (std::pair<uint32_t, std::string>{ResultCode::ERR_DOES_NOT_EXIST, ""}));
    // Switched off before the assertion below, which can leave the test early and would otherwise
    // keep the level on for later tests.
    trace::setEnabled(trace::kVerbose, false);
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(trace.lines[0].first, trace::kVerbose);
    EXPECT_NE(trace.lines[0].second.find("ACK error ERR_DOES_NOT_EXIST"), std::string::npos);
}

TEST(DecoderEvaluate, OnlyTheExpectedResponseCounts) {
    // No request function is needed, since evaluateResult_onlyResponseAccepted() judges a result
    // that is handed in.
    Decoder decoder(nullptr);
    struct Case {
        const char* name;
        Decoder::RequestResult result;
        uint32_t expected;
        const char* line;
        uint8_t level;
    };
    // The transport code is passed on unchanged. An acknowledgement is no substitute for the
    // record: even code 0 becomes ERR_INVALID_DATA, and a negative code becomes its own error. The
    // trace level follows the cause: busy is a warning, a missing record is verbose, and the other
    // failures here are errors.
    const Case cases[] = {
        {"expected", {0, object(2, "x", 0, 0, 0)}, 0, nullptr, 0},
        {"other index", {0, object(3, "x", 0, 0, 0)}, ResultCode::ERR_INVALID_DATA,
         "received unexpected response MSG_SET_OBJECT.3 instead of MSG_SET_OBJECT.2", trace::kError},
        {"other id", {0, sensor({})}, ResultCode::ERR_INVALID_DATA, "received unexpected response", trace::kError},
        {"ack ok", {0, acknowledge(29, 2, 0)}, ResultCode::ERR_INVALID_DATA, "(code = ok) instead of response",
         trace::kError},
        {"ack busy", {0, acknowledge(29, 2, -12)}, ResultCode::ERR_BUSY, "ACK error ERR_BUSY", trace::kWarning},
        {"ack does not exist", {0, acknowledge(29, 2, -5)}, ResultCode::ERR_DOES_NOT_EXIST,
         "ACK error ERR_DOES_NOT_EXIST", trace::kVerbose},
        {"transport", {ResultCode::ERR_TIME_OUT, CKivMessageInstance()}, ResultCode::ERR_TIME_OUT,
         "got error ERR_TIME_OUT", trace::kError},
    };
    trace::setEnabled(trace::kVerbose, true);
    for (const Case& c : cases) {
        TraceCapture trace;
        // 28 and 2 are the id and index of the response that is wanted; the acknowledgements in
        // the table carry the request id 29.
        EXPECT_EQ(decoder.evaluateResult_onlyResponseAccepted(c.result, 28, 2), c.expected) << c.name;
        if (c.line) {
            EXPECT_TRUE(trace.has(c.level, c.line)) << c.name;
        } else {
            EXPECT_TRUE(trace.lines.empty()) << c.name;
        }
    }
    trace::setEnabled(trace::kVerbose, false);
}

TEST(DecoderSubObjects, BelongByEitherObjectAndStopAtTheFirstFailure) {
    FakeDevice device;
    device.set(subObject(0, 0, 2, -1, 0));
    device.set(subObject(5, 0, -1, 2, 0));   // only the second object names it
    device.set(subObject(6, 0, -1, -1, 0));  // belongs to no object
    device.set(subObject(9, 0, 3, 3, 0));
    Decoder decoder = device.decoder();
    const auto found = decoder.subObjectsOfObject(2);
    ASSERT_EQ(found.first, 0u);
    ASSERT_EQ(found.second.size(), 2u);
    EXPECT_EQ(found.second[0], subObject(0, 0, 2, -1, 0).payload);
    EXPECT_EQ(found.second[1], subObject(5, 0, -1, 2, 0).payload);
    // All indexes from 0 to 127 are asked, although only four sub-objects exist. Gaps are skipped,
    // so a missing record does not end the scan.
    EXPECT_EQ(device.requests.size(), 128u);

    struct Case {
        const char* name;
        Decoder::RequestResult failure;
        uint32_t expected;
    };
    const Case cases[] = {
        {"transport", {ResultCode::ERR_TIME_OUT, CKivMessageInstance()}, ResultCode::ERR_TIME_OUT},
        {"ack ok", {0, acknowledge(31, 7, 0)}, ResultCode::ERR_INVALID_DATA},
        {"ack wrong mode", {0, acknowledge(31, 7, -2)}, ResultCode::ERR_WRONG_SYS_MODE},
        {"short record", {0, CKivMessageInstance(30, 7, ByteArray(79))}, ResultCode::ERR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        // The copy keeps the good table intact for the next case. Its log is cleared because it
        // was copied with the 128 requests from above, and decoder() then binds to the copy.
        FakeDevice failing = device;
        failing.requests.clear();
        failing.answers[{31, 7}] = c.failure;
        const auto result = failing.decoder().subObjectsOfObject(2);
        EXPECT_EQ(result.first, c.expected) << c.name;
        // Sub-objects 0 and 5 were already found when index 7 fails, yet no partial list is
        // returned.
        EXPECT_TRUE(result.second.empty()) << c.name;
        // Indexes 0 to 7 make eight requests; nothing is asked after the failure.
        EXPECT_EQ(failing.requests.size(), 8u) << c.name;
    }
}

TEST(DecoderUnit, FromSensorOrRpmInput) {
    FakeDevice device;
    device.set(object(1, "Fan", 0, 0, 0));
    device.set(object(4, "Shaft", 2, 0, 0));
    device.set(subObject(1, 1, 1, -1, 0x00));
    // Kind 7 leads to an RPM input. Its number is the low half of 0x00050003, which is 3, so the
    // high half must be masked off before the request.
    device.set(subObject(2, 7, 4, -1, 0x01, 0x00050003));  // RPM input 3 (low 16 bits)
    device.set(sensor({"m/s\xB2", "", "mm"}));
    device.set(rpm(3, "rpm"));
    Decoder decoder = device.decoder();
    EXPECT_EQ(decoder.objectUnit(1), (std::pair<uint32_t, std::string>{0, "m/s\xC2\xB2"}));
    EXPECT_EQ(decoder.objectUnit(4), (std::pair<uint32_t, std::string>{0, "rpm"})) << "no suffix for RPM units";

    // An object without sub-objects has no unit.
    device.set(object(6, "Lonely", 0, 0, 0));
    // The record of object 6 is fine, but no sub-object says where its unit comes from.
    EXPECT_EQ(device.decoder().objectUnit(6).first, ResultCode::ERR_INVALID_DATA);
    // The RPM input answers with another index.
    device.answers[{33, 3}] = {0, rpm(4, "rpm")};
    // The reply carries index 4 although 3 was requested, so its unit must not be used.
    EXPECT_EQ(device.decoder().objectUnit(4).first, ResultCode::ERR_INVALID_DATA);
}

// A limit is set point plus or minus the object's own limit. It is added when the object is in
// second place and bit 0 is set, or in first place with the bit clear: 10 + 2.5 = 12.5 and 10 + 4
// = 14. In the two mixed cases it is subtracted, 10 - 2.5 = 7.5.
TEST(DecoderLimits, SetPointAndTeachValue) {
    struct Case {
        const char* name;
        int16_t second;
        uint16_t flags;
        bool warning;
        float expected;
    };
    // Object 3, kind 3, set point 10.0, warning 2.5, damage 4.0.
    const Case cases[] = {
        {"second object, bit 0", 3, 0x01, true, 12.5f},
        {"second object, no bit", 3, 0x00, true, 7.5f},
        {"first object, bit 0", -1, 0x01, true, 7.5f},
        {"first object, no bit", -1, 0x00, false, 14.0f},
    };
    for (const Case& c : cases) {
        FakeDevice device;
        device.set(object(3, "Gear", 0, 2.5f, 4.0f));
        // Puts object 3 into exactly one of the two places, so the sign follows from that place
        // alone.
        device.set(subObject(10, 3, c.second == 3 ? -1 : 3, c.second, c.flags, 0, 10.0f));
        const auto limit = device.decoder().objectWarningOrDamage(3, c.warning);
        EXPECT_EQ(limit.first, 0u) << c.name;
        EXPECT_FLOAT_EQ(limit.second, c.expected) << c.name;
        const auto value = device.decoder().objectValueWithSetPoint(3, 1.0f);
        // The measured value 1.0 follows the same sign rule as the limits, giving 10 + 1 = 11 or
        // 10 - 1 = 9.
        EXPECT_FLOAT_EQ(value.second, (c.second == 3) == ((c.flags & 1) != 0) ? 11.0f : 9.0f) << c.name;
    }
    FakeDevice taught;
    taught.set(object(5, "Motor", 0, 2.0f, 3.0f));
    // With kind 5 the teach value acts as a factor: a damage limit of 3.0 and a teach value of 1.5
    // give 4.5. A teach value of 0 is valid and gives a limit of 0 without an error.
    taught.set(subObject(0, 5, 5, -1, 0));
    taught.set(teach(5, 0.0f));
    EXPECT_EQ(taught.decoder().objectWarningOrDamage(5, true), (std::pair<uint32_t, float>{0, 0.0f}));
    taught.set(teach(5, 1.5f));
    EXPECT_EQ(taught.decoder().objectWarningOrDamage(5, false), (std::pair<uint32_t, float>{0, 4.5f}));
    // Without a set point the measured value comes back unchanged.
    EXPECT_EQ(taught.decoder().objectValueWithSetPoint(5, 7.0f), (std::pair<uint32_t, float>{0, 7.0f}));
    // Once the teach record is gone, the device's error reaches the caller and the limit is 0, not
    // the unscaled 3.0.
    taught.answers.erase({37, 5});
    EXPECT_EQ(taught.decoder().objectWarningOrDamage(5, false), (std::pair<uint32_t, float>{ResultCode::ERR_DOES_NOT_EXIST, 0.0f}));
}

TEST(DecoderRecords, ShortPayloadsAreRefusedNotRead) {
    struct Case {
        const char* name;
        CKivMessageInstance shortRecord;
    };
    // Each record is one byte short of its full size, 100 for an object and 92 for a sensor, so
    // the length check must be exact.
    const Case cases[] = {
        {"object", CKivMessageInstance(28, 1, ByteArray(99))},
        {"sensor", CKivMessageInstance(10, 0, ByteArray(91))},
    };
    for (const Case& c : cases) {
        FakeDevice device;
        device.set(object(1, "Fan", 0, 1, 2));
        device.set(subObject(0, 0, 1, -1, 0));
        device.set(sensor({"g"}));
        // Set last so that it replaces the good record with the same id and index; the other
        // records stay usable.
        device.set(c.shortRecord);
        Decoder decoder = device.decoder();
        EXPECT_EQ(decoder.objectUnit(1), (std::pair<uint32_t, std::string>{ResultCode::ERR_INVALID_DATA, ""})) << c.name;
    }
    FakeDevice device;
    device.set(CKivMessageInstance(28, 1, ByteArray(10)));
    EXPECT_EQ(device.decoder().objectName(1).first, ResultCode::ERR_INVALID_DATA);
    EXPECT_EQ(device.decoder().objectWarningOrDamage(1, true).first, ResultCode::ERR_INVALID_DATA);
    FakeDevice shortTeach;
    shortTeach.set(object(1, "Fan", 0, 1, 2));
    shortTeach.set(subObject(0, 0, 1, -1, 0));
    // Three bytes cannot hold the float at offset 0.
    shortTeach.set(CKivMessageInstance(36, 1, ByteArray(3)));
    EXPECT_EQ(shortTeach.decoder().objectWarningOrDamage(1, true).first, ResultCode::ERR_INVALID_DATA);
    FakeDevice shortRpm;
    shortRpm.set(object(1, "Fan", 0, 1, 2));
    // Kind 9 also leads to an RPM input, here number 2, whose record of 70 bytes is below the full
    // 76.
    shortRpm.set(subObject(0, 9, 1, -1, 0, 2));
    shortRpm.set(CKivMessageInstance(32, 2, ByteArray(70)));
    EXPECT_EQ(shortRpm.decoder().objectUnit(1).first, ResultCode::ERR_INVALID_DATA);
}

TEST(DecoderRequestFunction, MissingFunctionIsReportedNotCalled) {
    Decoder decoder(nullptr);
    // A null request function must surface as an error code, just like a failed transfer.
    EXPECT_EQ(decoder.objectName(0).first, ResultCode::ERR_FUNCTION_MISSING);
}

}  // namespace
}  // namespace kivUtilities
