#include "session/commands/kiv_cmd_adjust_time.h"

#include "core/trace.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kAdjustTime = 75;

}  // namespace

uint32_t CKivCmdAdjustTime::execute() {
    const systemRecord::UtcFields now =
        systemRecord::utcFields(timeSource ? timeSource() : std::chrono::system_clock::now());
    const uint32_t r = evaluateResult_onlyAckAccepted(
        sendAndWaitForMatchingResponse(RawMessage(kAdjustTime, 0, ByteArray{now.hour, now.minute, now.second, 0})));
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCmdAdjustTime::execute", r);
    return r;
}

}  // namespace kivUtilities
