// CKivCmdAdjustTime: sends the PC's current time of day, in UTC, in one MSG_ADJUST_TIME,
// without reading anything and without a mode switch.
// Built on the owner's thread; execute runs on the pool task.
#pragma once

#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/system_record.h"

namespace kivUtilities {

class CKivCmdAdjustTime : public CAbstractKivCmd {
public:
    explicit CKivCmdAdjustTime(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdAdjustTime"; }
    uint32_t execute() override;

    systemRecord::TimeSource timeSource = &std::chrono::system_clock::now;
};

}  // namespace kivUtilities
