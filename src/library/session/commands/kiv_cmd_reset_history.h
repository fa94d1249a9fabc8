// CKivCmdResetHistory: asks the device to clear its history through its system record,
// between a switch to Setup and one back to Supervise; with setDateAndTime the same write
// also sets the device's clock to the PC's current date and time in UTC.
// Built on the owner's thread; execute runs on the pool task.
#pragma once

#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/system_record.h"

namespace kivUtilities {

class CKivCmdResetHistory : public CAbstractKivCmd {
public:
    CKivCmdResetHistory(CKivCommStack* commStack, bool setDateAndTime)
        : CAbstractKivCmd(commStack), setDateAndTime(setDateAndTime) {}

    std::string name() const override { return "CKivCmdResetHistory"; }
    uint32_t execute() override;

    bool setDateAndTime;
    systemRecord::TimeSource timeSource = &std::chrono::system_clock::now;
};

}  // namespace kivUtilities
