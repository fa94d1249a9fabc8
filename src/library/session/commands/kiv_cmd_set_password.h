// CKivCmdSetPassword: changes the password of one security level. Reads the level's
// access-rights value first and sends it back unchanged beside the two passwords
// (message 48), between Setup and Supervise mode.
// Built on the session's thread, run on its pool task; both passwords are wiped with it.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/secret_text.h"

namespace kivUtilities {

class CKivCmdSetPassword : public CAbstractKivCmd {
public:
    CKivCmdSetPassword(CKivCommStack* commStack, const CSecretText& oldPassword, const CSecretText& newPassword,
                       uint16_t level)
        : CAbstractKivCmd(commStack), oldPassword(oldPassword), newPassword(newPassword), level(level) {}

    std::string name() const override { return "CKivCmdSetPassword"; }
    uint32_t execute() override;

    CSecretText oldPassword;
    CSecretText newPassword;
    uint16_t level;
    // Set once the device has acknowledged the change, even if the return to Supervise
    // fails afterwards: the device then holds the new password.
    bool changeAcknowledged = false;
};

}  // namespace kivUtilities
