#include "session/commands/kiv_cmd_write_access_rights.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "session/commands/security_levels.h"
#include "session/commands/security_payloads.h"

namespace kivUtilities {

uint32_t CKivCmdWriteAccessRights::execute() {
    static const char* const kFunction = "CKivCmdWriteAccessRights::execute";
    reportProgress(0u);
    if (!security::isWritableAccessRightsLevel(level)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    if (oldPassword.size() > security::kPasswordFieldSize) {
        // Only a login of at most 32 bytes can have been stored; refuse rather than cut it.
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_STRING_TOO_LONG);
        return ResultCode::ERR_STRING_TOO_LONG;
    }
    KIV_TRACE(trace::kVerbose, kFunction, "Writing access rights for security level " + std::to_string(level) + "...");
    bool acknowledged = false;
    return security::sendPasswordChange(*this, kFunction, security::securityLevelOfAccessRights(level),
                                        security::writeAccessRightsPayload(oldPassword, accessRights), acknowledged);
}

}  // namespace kivUtilities
