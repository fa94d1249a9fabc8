#include "session/commands/kiv_cmd_set_password.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_read_access_rights.h"
#include "session/commands/security_levels.h"
#include "session/commands/security_payloads.h"

namespace kivUtilities {

uint32_t CKivCmdSetPassword::execute() {
    static const char* const kFunction = "CKivCmdSetPassword::execute";
    changeAcknowledged = false;
    reportProgress(0u);
    // Level 0 has no access-rights index of its own (it would ask for index 0xFFFF).
    if (!security::isPasswordLevel(level)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    if (oldPassword.size() > security::kPasswordFieldSize || newPassword.size() > security::kPasswordFieldSize) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_STRING_TOO_LONG);
        return ResultCode::ERR_STRING_TOO_LONG;
    }
    uint32_t accessRights = 0;
    const uint32_t r = readAccessRightsValue(*this, security::accessRightsLevelOfSecurity(level), accessRights);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, r);
        return r;
    }
    return security::sendPasswordChange(*this, kFunction, level,
                                        security::changePasswordPayload(oldPassword, newPassword, accessRights),
                                        changeAcknowledged);
}

}  // namespace kivUtilities
