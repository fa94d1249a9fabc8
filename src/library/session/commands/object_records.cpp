#include "session/commands/object_records.h"

#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace objectRecords {
namespace {

constexpr uint8_t kObjectCount = 24;

}  // namespace

uint32_t checkObjectNumber(const char* location, uint8_t objectNumber) {
    // The device has no record for a larger number: the request would only time out.
    if (objectNumber < kObjectCount) return 0;
    KIV_TRACE_ERROR_CODE(location, ResultCode::ERR_INVALID_ARGUMENT);
    return ResultCode::ERR_INVALID_ARGUMENT;
}

uint32_t readObjectRecord(CAbstractKivCmd& command, const char* location, uint16_t requestId, uint16_t answerId,
                          uint8_t objectNumber, uint32_t size, uint32_t progress, RawMessage& answer) {
    CAbstractKivCmd::ExchangeResult result = command.requestMessage(requestId, objectNumber);
    command.reportProgress(progress);
    uint32_t r = command.evaluateResult_onlyResponseAccepted(answerId, objectNumber, result);
    if (r == 0 && result.first.payload.size() < size) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(location, r);
        return r;
    }
    answer = std::move(result.first);
    return 0;
}

}  // namespace objectRecords
}  // namespace kivUtilities
