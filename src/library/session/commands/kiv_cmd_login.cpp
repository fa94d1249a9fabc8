#include "session/commands/kiv_cmd_login.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/message_catalogue.h"
#include "session/commands/security_levels.h"
#include "session/commands/security_payloads.h"

namespace kivUtilities {

uint32_t CKivCmdLogin::execute() {
    static const char* const kFunction = "CKivCmdLogin::execute";
    if (!security::isLoginLevel(level)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    if (password.size() > security::kPasswordFieldSize) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_STRING_TOO_LONG);
        return ResultCode::ERR_STRING_TOO_LONG;
    }
    RawMessage request(nKIV::MSG_LOGIN::kId, level, security::loginPayload(password));
    security::CWipeOnExit wipe(request.payload);
    const uint32_t r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(request));
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, r);
        return r;
    }
    KIV_TRACE(trace::kInformation, kFunction, "Login to level " + std::to_string(level) + " successful");
    return 0;
}

}  // namespace kivUtilities
