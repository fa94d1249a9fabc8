#include "session/commands/kiv_cmd_read_system_mode.h"

#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kGetMode = 35;
constexpr uint16_t kMode = 34;

}  // namespace

uint32_t CKivCmdReadSystemMode::execute() {
    const ExchangeResult answer = requestMessage(kGetMode, 0);
    reportProgress(100u);
    if (uint32_t r = evaluateResult_onlyResponseAccepted(kMode, 0, answer)) {
        KIV_TRACE_ERROR_CODE("CKivCmdReadSystemMode::execute", r);
        return r;
    }
    const ByteArray& payload = answer.first.payload;
    // The registry decodes the answer only when the whole record arrived; guard anyway.
    if (payload.size() < 2) {
        KIV_TRACE_ERROR_CODE("CKivCmdReadSystemMode::execute", ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    modeValue = static_cast<uint32_t>(payload[0]) | (static_cast<uint32_t>(payload[1]) << 8);
    return 0;
}

}  // namespace kivUtilities
