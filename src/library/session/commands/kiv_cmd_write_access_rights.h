// CKivCmdWriteAccessRights: writes the 32-bit access-rights value of one access-rights
// level through the password-change message of its security level, with the current
// password and a new-password field that keeps the password. Levels 0 to 7 except 4.
// Built on the session's thread, run on its pool task; the password is wiped with it.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/secret_text.h"

namespace kivUtilities {

class CKivCmdWriteAccessRights : public CAbstractKivCmd {
public:
    CKivCmdWriteAccessRights(CKivCommStack* commStack, const CSecretText& oldPassword, uint16_t level,
                             uint32_t accessRights)
        : CAbstractKivCmd(commStack), oldPassword(oldPassword), level(level), accessRights(accessRights) {}

    std::string name() const override { return "CKivCmdWriteAccessRights"; }
    uint32_t execute() override;

    CSecretText oldPassword;
    uint16_t level;
    uint32_t accessRights;
};

}  // namespace kivUtilities
