// CKivCmdLogout: logs in to level 0 without a password (message 47, index 0, 32 zero
// bytes), which drops the connection's security level.
// Built on the session's thread, run on its pool task.
#pragma once

#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdLogout : public CAbstractKivCmd {
public:
    explicit CKivCmdLogout(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdLogout"; }
    uint32_t execute() override;
};

}  // namespace kivUtilities
