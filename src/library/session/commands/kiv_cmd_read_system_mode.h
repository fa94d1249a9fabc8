// CKivCmdReadSystemMode: asks the device for its system mode (1 Supervise, 2 Setup) with
// one MSG_GET_MODE request. Runs on the command's pool task; the session reads the mode
// after the run.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReadSystemMode : public CAbstractKivCmd {
public:
    static constexpr uint32_t kNoMode = 0xFF;

    explicit CKivCmdReadSystemMode(CKivCommStack* stack) : CAbstractKivCmd(stack) {}

    std::string name() const override { return "CKivCmdReadSystemMode"; }
    uint32_t execute() override;

    // The mode word of the accepted answer; kNoMode until one was accepted.
    uint32_t modeValue = kNoMode;
};

}  // namespace kivUtilities
