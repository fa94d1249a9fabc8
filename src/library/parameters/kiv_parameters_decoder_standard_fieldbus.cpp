/*
 * Answers questions about one measurement object by requesting records through the supplied
 * function and reading fields at fixed offsets. A lookup runs through a request, a check that
 * turns an acknowledgement or a wrong record into a result code, and a length check, so field
 * readers work on payloads known to be long enough. Units, limits and set-point values also need
 * the object's first sub-object, found by scanning 128 indexes; its kind decides what is asked for
 * next. When the code in a returned pair is not 0, the value beside it is empty or zero and means
 * nothing.
 */
#include "parameters/kiv_parameters_decoder_standard_fieldbus.h"

#include <cstring>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/protocol_services.h"

namespace kivUtilities {
namespace {

using parameters::ackResult;

// Joins two string literals at compile time, so the argument must itself be a literal.
#define KIV_DECODER_FUNCTION(name) "CKivParametersDecoderStandardFieldbus::" name

// Record sizes and the payload fields read from them.
constexpr size_t kObjectSize = 100;
// Both the least length accepted and the length a sub-object record is cut to; the last field read
// from it ends at 56 + 4 = 60.
constexpr size_t kSubObjectSize = 80;
// Covers the four unit texts, which end at 24 + 4 * 16 = 88.
constexpr size_t kSensorSize = 92;
// The unit text starts at 60 and has the remaining 16 bytes.
constexpr size_t kRpmSize = 76;
constexpr size_t kTeachSize = 12;

constexpr size_t kObjectUnitIndex = 74;
constexpr size_t kObjectWarningLimit = 84;
constexpr size_t kObjectDamageLimit = 88;
constexpr size_t kSubObjectKind = 32;
constexpr size_t kSubObjectFirstObject = 42;
constexpr size_t kSubObjectSecondObject = 48;
constexpr size_t kSubObjectFlags = 50;
constexpr size_t kSubObjectRpmInput = 52;
constexpr size_t kSubObjectSetPoint = 56;
constexpr size_t kSensorUnits = 24;
constexpr size_t kUnitTextSize = 16;
constexpr size_t kRpmUnit = 60;

constexpr uint32_t kKindSetPoint = 3;
constexpr uint16_t kFlagSuffix = 0x0001;  // also the sign of set-point arithmetic
constexpr uint16_t kFlagSquaredSuffix = 0x0040;

// The superscript two in UTF-8, spelled as bytes so that the result does not depend on the source
// file's encoding.
const std::string kSquared = "\xC2\xB2";

// Little-endian: the bytes 34 12 give 0x1234. None of these readers checks bounds, so the caller
// must have checked the payload's length first.
uint16_t u16At(const ByteArray& p, size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }
int16_t i16At(const ByteArray& p, size_t at) { return static_cast<int16_t>(u16At(p, at)); }
uint32_t u32At(const ByteArray& p, size_t at) { return static_cast<uint32_t>(u16At(p, at)) | (static_cast<uint32_t>(u16At(p, at + 2)) << 16); }
// Copies the bits instead of casting the pointer, which would break the aliasing rules.
float f32At(const ByteArray& p, size_t at) {
    const uint32_t bits = u32At(p, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Text from `at` up to the first zero byte or the end of the payload.
std::string textAt(const ByteArray& p, size_t at) {
    // A start at or past the end of the payload gives an empty text, so this reader needs no
    // length check before it.
    std::string text;
    for (size_t i = at; i < p.size() && p[i] != 0; ++i) text.push_back(static_cast<char>(p[i]));
    return text;
}

// Set point plus or minus a value: plus when "the object is the record's second object"
// and "flags bit 0 is set" agree.
float relatedToSetPoint(const ByteArray& subObject, uint8_t object, float value) {
    // The stored number is signed while the object is 0 to 255, so a negative entry matches no
    // object. With set point 10 and value 2, the second object gives 12 when the flag is set and 8
    // when it is clear; for an object that is not the second one it is the other way round.
    const bool second = i16At(subObject, kSubObjectSecondObject) == object;
    const bool flag = (u16At(subObject, kSubObjectFlags) & kFlagSuffix) != 0;
    const float setPoint = f32At(subObject, kSubObjectSetPoint);
    return second == flag ? setPoint + value : setPoint - value;
}

}  // namespace

CKivParametersDecoderStandardFieldbus::CKivParametersDecoderStandardFieldbus(RequestFunction request)
    : request_(std::move(request)) {}

CKivParametersDecoderStandardFieldbus::RequestResult CKivParametersDecoderStandardFieldbus::request(
    uint16_t id, uint16_t index) const {
    // Calling an empty std::function would throw; a decoder built without a function reports a
    // result code instead.
    if (!request_) return {ResultCode::ERR_FUNCTION_MISSING, CKivMessageInstance()};
    return request_(id, index, std::string());
}

// Returns 0 only for the expected record. The checks run from the outside in: first whether the
// request itself failed, then whether an acknowledgement (id 0) came instead of a record, then
// whether id and index are the ones asked for.
uint32_t CKivParametersDecoderStandardFieldbus::evaluateResult_onlyResponseAccepted(const RequestResult& result,
                                                                                    uint16_t expectedId,
                                                                                    uint16_t expectedIndex) const {
    static const char* const kFunction = KIV_DECODER_FUNCTION("evaluateResult_onlyResponseAccepted");
    if (result.first != 0) {
        KIV_TRACE(trace::kError, kFunction, "got error " + resultCodeName(result.first));
        return result.first;
    }
    const CKivMessageInstance& response = result.second;
    if (response.id == 0 && expectedId != 0) {
        const int32_t ack = response.ackCode();
        // Even a positive acknowledgement is an error here, because it carries no record and the
        // callers go on to read fields from one.
        if (ack == 0) {
            KIV_TRACE(trace::kError, kFunction,
                      "received unexpected ACK " + parameters::describeReceivedHeader(response) +
                          " (code = ok) instead of response");
            KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
            return ResultCode::ERR_INVALID_DATA;
        }
        const uint32_t code = ackResult(ack);
        // Code -5 is traced quietly: it says that the record does not exist, an ordinary answer
        // for an index that is not in use.
        KIV_TRACE(ack == -5 ? trace::kVerbose : trace::kWarning, kFunction, "ACK error " + resultCodeName(code));
        return code;
    }
    if (response.id == expectedId && response.index == expectedIndex) return 0;
    KIV_TRACE(trace::kError, kFunction,
              "received unexpected response " + parameters::describeReceivedHeader(response) + " instead of " +
                  parameters::describeHeader(expectedId, expectedIndex));
    KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
    return ResultCode::ERR_INVALID_DATA;
}

// The id of the answer differs from that of the request, for example request 29 and record 28, so
// both are passed. `record` is written only on success and keeps its old content on any error.
uint32_t CKivParametersDecoderStandardFieldbus::requestRecord(uint16_t requestId, uint16_t expectedId, uint16_t index,
                                                              size_t size, CKivMessageInstance& record) const {
    RequestResult result = request(requestId, index);
    const uint32_t code = evaluateResult_onlyResponseAccepted(result, expectedId, index);
    if (code != 0) return code;
    // Fields are read at fixed offsets: a short record is refused, never read past.
    if (result.second.payload.size() < size) {
        KIV_TRACE(trace::kError, KIV_DECODER_FUNCTION("requestRecord"),
                  "Record " + parameters::describeMessage(result.second) + " has only " +
                      std::to_string(result.second.payload.size()) + " bytes");
        return ResultCode::ERR_INVALID_DATA;
    }
    record = std::move(result.second);
    return 0;
}

std::pair<uint32_t, std::string> CKivParametersDecoderStandardFieldbus::objectName(uint8_t object) const {
    CKivMessageInstance record;
    const uint32_t code = requestRecord(29, 28, object, kObjectSize, record);
    if (code != 0) return {code, std::string()};
    return {0, textAt(record.payload, 0)};
}

// Asks for all indexes from 0 to 127, because the link is stored in the sub-object and not in the
// object. One call therefore costs 128 requests. An object without sub-objects gives code 0 and an
// empty list; an error part way discards what was collected.
std::pair<uint32_t, std::vector<ByteArray>> CKivParametersDecoderStandardFieldbus::subObjectsOfObject(
    uint8_t object) const {
    static const char* const kFunction = KIV_DECODER_FUNCTION("subObjectsOfObject");
    std::vector<ByteArray> records;
    for (uint16_t i = 0; i < 128; ++i) {
        const RequestResult result = request(31, i);
        if (result.first != 0) {
            KIV_TRACE_ERROR_CODE(kFunction, result.first);
            return {result.first, {}};
        }
        const CKivMessageInstance& response = result.second;
        if (response.id == 0) {
            const int32_t ack = response.ackCode();
            // A gap in the indexes does not end the scan; later indexes may still hold records.
            if (ack == -5) continue;
            const uint32_t code = ack == 0 ? ResultCode::ERR_INVALID_DATA : ackResult(ack);
            KIV_TRACE_ERROR_CODE(kFunction, code);
            return {code, {}};
        }
        // Must come before the comparison below, which reads up to byte 49.
        if (response.payload.size() < kSubObjectSize) {
            KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
            return {ResultCode::ERR_INVALID_DATA, {}};
        }
        // A sub-object can name two objects and belongs to both. An unused entry such as 0xFFFF
        // reads as -1 and matches none.
        if (i16At(response.payload, kSubObjectFirstObject) == object ||
            i16At(response.payload, kSubObjectSecondObject) == object)
            records.emplace_back(response.payload.begin(), response.payload.begin() + kSubObjectSize);
    }
    return {0, std::move(records)};
}

// Turns the empty list, which subObjectsOfObject reports as success, into an error, since the
// callers read fields from the record. `function` names the calling operation in the trace.
uint32_t CKivParametersDecoderStandardFieldbus::firstSubObject(uint8_t object, const char* function,
                                                               ByteArray& record) const {
    auto subObjects = subObjectsOfObject(object);
    if (subObjects.first != 0) {
        KIV_TRACE_ERROR_CODE(function, subObjects.first);
        return subObjects.first;
    }
    if (subObjects.second.empty()) {
        KIV_TRACE_ERROR_CODE(function, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    record = std::move(subObjects.second.front());
    return 0;
}

// Takes the unit from one of two places, chosen by the kind of the first sub-object: kinds 0 and 1
// use the sensor record, any other kind the unit text of the record that answers request 33.
std::pair<uint32_t, std::string> CKivParametersDecoderStandardFieldbus::objectUnit(uint8_t object) const {
    static const char* const kFunction = KIV_DECODER_FUNCTION("objectUnit");
    CKivMessageInstance objectRecord;
    uint32_t code = requestRecord(29, 28, object, kObjectSize, objectRecord);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return {code, std::string()};
    }
    ByteArray subObject;
    code = firstSubObject(object, kFunction, subObject);
    if (code != 0) return {code, std::string()};

    const uint32_t kind = u32At(subObject, kSubObjectKind);
    if (kind == 0 || kind == 1) {
        CKivMessageInstance sensor;
        code = requestRecord(11, 10, 0, kSensorSize, sensor);
        if (code != 0) {
            KIV_TRACE_ERROR_CODE(kFunction, code);
            return {code, std::string()};
        }
        // The object record chooses the unit and the sub-object's flags choose its suffix, so both
        // records are needed.
        return {0, unitText(sensor.payload, i16At(objectRecord.payload, kObjectUnitIndex),
                            u16At(subObject, kSubObjectFlags))};
    }
    // Message indexes have 16 bits, so only the low half of the 32-bit field is used.
    const uint16_t input = static_cast<uint16_t>(u32At(subObject, kSubObjectRpmInput));
    CKivMessageInstance rpm;
    code = requestRecord(33, 32, input, kRpmSize, rpm);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return {code, std::string()};
    }
    return {0, textAt(rpm.payload, kRpmUnit)};
}

std::string CKivParametersDecoderStandardFieldbus::unitText(const ByteArray& sensor, int16_t unitIndex,
                                                            uint16_t flags) {
    std::string text;
    // Index 2 reads from 24 + 2 * 16 = 56. An index outside 0 to 3 leaves the text empty, yet the
    // suffix below is still added.
    if (unitIndex >= 0 && unitIndex <= 3) text = textAt(sensor, kSensorUnits + kUnitTextSize * static_cast<size_t>(unitIndex));
    // The device may store the acceleration unit in Latin-1 or in UTF-8.
    if (text == "m/s\xB2" || text == "m/s" + kSquared) {
        // Multiplying by seconds cancels against the acceleration unit: once gives m/s, twice
        // gives m. The squared flag is tested first and wins when both are set. Other units get
        // the factor appended, so "g" becomes "g*s".
        if (flags & kFlagSquaredSuffix) return "m";
        if (flags & kFlagSuffix) return "m/s";
        return "m/s" + kSquared;
    }
    if (flags & kFlagSquaredSuffix) return text + "*s" + kSquared;
    if (flags & kFlagSuffix) return text + "*s";
    return text;
}

// The stored limit has two meanings. For a set-point sub-object it is a distance from the set
// point; for other kinds it is a factor on the value at the start of the object's record from
// request 37, so 2.0 there and a limit of 1.5 give 3.0.
std::pair<uint32_t, float> CKivParametersDecoderStandardFieldbus::objectWarningOrDamage(uint8_t object,
                                                                                        bool warning) const {
    static const char* const kFunction = KIV_DECODER_FUNCTION("objectWarningOrDamage");
    CKivMessageInstance objectRecord;
    uint32_t code = requestRecord(29, 28, object, kObjectSize, objectRecord);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return {code, 0.0f};
    }
    const float limit = f32At(objectRecord.payload, warning ? kObjectWarningLimit : kObjectDamageLimit);
    ByteArray subObject;
    code = firstSubObject(object, kFunction, subObject);
    if (code != 0) return {code, 0.0f};
    // Returns before the next request, so an object with a set point needs no such record.
    if (u32At(subObject, kSubObjectKind) == kKindSetPoint) return {0, relatedToSetPoint(subObject, object, limit)};

    CKivMessageInstance teach;
    code = requestRecord(37, 36, object, kTeachSize, teach);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return {code, 0.0f};
    }
    return {0, f32At(teach.payload, 0) * limit};
}

// Kinds other than the set-point kind return the value unchanged. An object without a sub-object
// is an error and not an unchanged value.
std::pair<uint32_t, float> CKivParametersDecoderStandardFieldbus::objectValueWithSetPoint(uint8_t object,
                                                                                          float value) const {
    ByteArray subObject;
    const uint32_t code = firstSubObject(object, KIV_DECODER_FUNCTION("objectValueWithSetPoint"), subObject);
    if (code != 0) return {code, 0.0f};
    if (u32At(subObject, kSubObjectKind) == kKindSetPoint) return {0, relatedToSetPoint(subObject, object, value)};
    return {0, value};
}

}  // namespace kivUtilities
