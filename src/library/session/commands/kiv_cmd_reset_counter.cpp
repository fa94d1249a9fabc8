#include "session/commands/kiv_cmd_reset_counter.h"

#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kResetCounter = 67;
constexpr int16_t kCounterCount = 32;

}  // namespace

uint32_t CKivCmdResetCounter::execute() {
    static const char* const kLocation = "CKivCmdResetCounter::execute";
    // All keys first: a bad key found half-way would leave some counters already set.
    for (const auto& entry : counterValues) {
        if (entry.first < 0 || entry.first >= kCounterCount) {
            KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_INVALID_ARGUMENT);
            return ResultCode::ERR_INVALID_ARGUMENT;
        }
    }
    for (const auto& entry : counterValues) {
        ByteArray value;
        value.appendUInt32(entry.second);
        const uint32_t r = evaluateResult_onlyAckAccepted(
            sendAndWaitForMatchingResponse(RawMessage(kResetCounter, static_cast<uint16_t>(entry.first), value)));
        if (r != 0) {
            KIV_TRACE_ERROR_CODE(kLocation, r);
            return r;
        }
    }
    return 0;
}

}  // namespace kivUtilities
