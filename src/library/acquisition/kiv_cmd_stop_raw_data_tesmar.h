// CKivCmdStopRawDataTesmar: ends a Tesmar stream by returning the device to Supervise
// mode; the monitoring set and the announced port stay as they are.
#pragma once

#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdStopRawDataTesmar : public CAbstractKivCmd {
public:
    explicit CKivCmdStopRawDataTesmar(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}
    ~CKivCmdStopRawDataTesmar() override = default;

    std::string name() const override { return "CKivCmdStopRawDataTesmar"; }
    uint32_t execute() override;
};

}  // namespace kivUtilities
