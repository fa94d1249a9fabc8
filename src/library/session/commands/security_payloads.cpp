#include "session/commands/security_payloads.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/trace.h"
#include "protocol/message_catalogue.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/security_levels.h"

namespace kivUtilities {
namespace security {
namespace {

constexpr size_t kChangePasswordSize = 2 * kPasswordFieldSize + 4;

// Copies at most one field's worth; the commands refuse longer passwords before this.
void putField(ByteArray& out, size_t offset, const CSecretText& password) {
    const size_t count = std::min(password.size(), kPasswordFieldSize);
    if (count > 0) std::memcpy(out.data() + offset, password.data(), count);  // an empty one has no buffer
}

void putU32(ByteArray& out, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

ByteArray loginPayload(const CSecretText& password) {
    ByteArray out(kPasswordFieldSize, 0);
    putField(out, 0, password);
    return out;
}

ByteArray changePasswordPayload(const CSecretText& oldPassword, const CSecretText& newPassword,
                                uint32_t accessRights) {
    ByteArray out(kChangePasswordSize, 0);
    putField(out, 0, oldPassword);
    putField(out, kPasswordFieldSize, newPassword);
    putU32(out, 2 * kPasswordFieldSize, accessRights);
    return out;
}

ByteArray writeAccessRightsPayload(const CSecretText& oldPassword, uint32_t accessRights) {
    ByteArray out(kChangePasswordSize, 0);
    putField(out, 0, oldPassword);
    out[kPasswordFieldSize] = 0xFF;
    putU32(out, 2 * kPasswordFieldSize, accessRights);
    return out;
}

uint32_t sendPasswordChange(CAbstractKivCmd& command, const char* function, uint16_t securityLevel,
                            ByteArray payload, bool& acknowledged) {
    acknowledged = false;
    RawMessage request(nKIV::MSG_CHANGE_PASSWORD::kId, securityLevel, std::move(payload));
    CWipeOnExit wipe(request.payload);
    uint32_t r = command.setSystemMode(CAbstractKivCmd::kModeSetup);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(function, r);
        return r;
    }
    command.reportProgress(30u);
    const CAbstractKivCmd::ExchangeResult answer = command.sendAndWaitForMatchingResponse(request);
    command.reportProgress(60u);
    r = command.evaluateResult_onlyAckAccepted(answer);
    if (r != 0) {
        command.setSystemMode(CAbstractKivCmd::kModeSupervise);  // its own outcome does not matter here
        KIV_TRACE_ERROR_CODE(function, r);
        return r;
    }
    acknowledged = true;
    r = command.setSystemMode(CAbstractKivCmd::kModeSupervise);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(function, r);
        return r;
    }
    command.reportProgress(100u);
    return 0;
}

}  // namespace security
}  // namespace kivUtilities
