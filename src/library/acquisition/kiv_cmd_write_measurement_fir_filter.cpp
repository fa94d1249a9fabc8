/*
 * Packs the filter coefficients into a payload of fixed size and sends it in one message.
 * setFilterCoefficients refuses a list that is too long, payload does the packing, and execute
 * succeeds only on an acknowledgement.
 */
#include "acquisition/kiv_cmd_write_measurement_fir_filter.h"

#include <algorithm>

#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

uint32_t CKivCmdWriteMeasurementFirFilter::setFilterCoefficients(const std::vector<int16_t>& values) {
    if (values.size() > kMaxCoefficients) {
        KIV_TRACE_ERROR_CODE("CKivCmdWriteMeasurementFirFilter::setFilterCoefficients", ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    coefficients = values;
    return 0;
}

ByteArray CKivCmdWriteMeasurementFirFilter::payload(const std::vector<int16_t>& coefficients) {
    ByteArray bytes(kPayloadBytes, 0);
    // coefficients is public and can be filled without the setter, so a longer list is cut here to
    // what fits: 2 + 2 * 111 = 224 bytes.
    const size_t count = std::min(coefficients.size(), kMaxCoefficients);
    bytes[0] = static_cast<uint8_t>(count & 0xFF);
    bytes[1] = static_cast<uint8_t>(count >> 8);
    for (size_t i = 0; i < count; ++i) {
        // Low byte first: -2 becomes 0xFFFE and is stored as FE FF.
        const uint16_t v = static_cast<uint16_t>(coefficients[i]);
        bytes[2 + 2 * i] = static_cast<uint8_t>(v & 0xFF);
        bytes[3 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    return bytes;
}

uint32_t CKivCmdWriteMeasurementFirFilter::execute() {
    const uint32_t r =
        evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(kSetMeasureFir, 0, payload(coefficients))));
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCmdWriteMeasurementFirFilter::execute", r);
    return r;
}

}  // namespace kivUtilities
