// CKivCmdSynchronizeDateAndTime: puts the PC's current date and time, in UTC, into the
// device's system record between a switch to Setup and one back to Supervise.
// Built on the owner's thread; execute runs on the pool task.
#pragma once

#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/system_record.h"

namespace kivUtilities {

class CKivCmdSynchronizeDateAndTime : public CAbstractKivCmd {
public:
    explicit CKivCmdSynchronizeDateAndTime(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdSynchronizeDateAndTime"; }
    uint32_t execute() override;

    systemRecord::TimeSource timeSource = &std::chrono::system_clock::now;
};

}  // namespace kivUtilities
