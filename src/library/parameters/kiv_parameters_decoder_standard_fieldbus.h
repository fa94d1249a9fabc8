// CKivParametersDecoderStandardFieldbus: names, units, limits and set-point values of the
// measurement objects of a Standard or Fieldbus device, read from the device's records
// through a request function (which may answer from pairs collected beforehand). Keeps no
// state and caches nothing; used from one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_array.h"
#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

class CKivParametersDecoderStandardFieldbus {
public:
    using RequestResult = std::pair<uint32_t, CKivMessageInstance>;
    // (message id, index, payload) -> (result code, response); the decoder passes no payload.
    using RequestFunction = std::function<RequestResult(uint16_t id, uint16_t index, std::string payload)>;

    explicit CKivParametersDecoderStandardFieldbus(RequestFunction request);

    std::pair<uint32_t, std::string> objectName(uint8_t object) const;
    std::pair<uint32_t, std::string> objectUnit(uint8_t object) const;
    // The warning limit (true) or the damage limit (false), related to the set point.
    std::pair<uint32_t, float> objectWarningOrDamage(uint8_t object, bool warning) const;
    std::pair<uint32_t, float> objectValueWithSetPoint(uint8_t object, float value) const;
    // The 80-byte records of the sub-objects that belong to an object, in ascending order.
    std::pair<uint32_t, std::vector<ByteArray>> subObjectsOfObject(uint8_t object) const;

    uint32_t evaluateResult_onlyResponseAccepted(const RequestResult& result, uint16_t expectedId,
                                                 uint16_t expectedIndex) const;

    // The unit text of a sensor record for a unit index and the sub-object flags.
    static std::string unitText(const ByteArray& sensor, int16_t unitIndex, uint16_t flags);

private:
    RequestResult request(uint16_t id, uint16_t index) const;
    // Requests a record and checks that the answer is it, with at least `size` bytes.
    uint32_t requestRecord(uint16_t requestId, uint16_t expectedId, uint16_t index, size_t size,
                           CKivMessageInstance& record) const;
    // The first sub-object record of an object, for the operations that need one.
    uint32_t firstSubObject(uint8_t object, const char* function, ByteArray& record) const;

    RequestFunction request_;
};

}  // namespace kivUtilities
