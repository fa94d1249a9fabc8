// CKivCmdReadAccessRights: reads the 32-bit access-rights value of one access-rights
// level (request 60, answer 59 with the same index). Changes nothing on the device.
// Built on the session's thread, run on its pool task; accessRights is read after the run.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReadAccessRights : public CAbstractKivCmd {
public:
    CKivCmdReadAccessRights(CKivCommStack* commStack, uint16_t level) : CAbstractKivCmd(commStack), level(level) {}

    std::string name() const override { return "CKivCmdReadAccessRights"; }
    uint32_t execute() override;

    uint16_t level;
    uint32_t accessRights = 0;  // the value read; 0 until a read succeeds
};

// Requests the access-rights value at `index` and judges the answer (only message 59
// with that index is accepted). Shared by the commands that need the value.
uint32_t readAccessRightsValue(CAbstractKivCmd& command, uint16_t index, uint32_t& value);

}  // namespace kivUtilities
