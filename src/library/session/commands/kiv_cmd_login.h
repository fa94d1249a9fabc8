// CKivCmdLogin: presents a password for one security level (message 47). The device's
// acknowledgement decides; only ACK code 0 is a login.
// Built on the session's thread, run on its pool task; the password is wiped with it.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/secret_text.h"

namespace kivUtilities {

class CKivCmdLogin : public CAbstractKivCmd {
public:
    CKivCmdLogin(CKivCommStack* commStack, uint16_t level, const CSecretText& password)
        : CAbstractKivCmd(commStack), level(level), password(password) {}

    std::string name() const override { return "CKivCmdLogin"; }
    uint32_t execute() override;

    uint16_t level;
    CSecretText password;
};

}  // namespace kivUtilities
