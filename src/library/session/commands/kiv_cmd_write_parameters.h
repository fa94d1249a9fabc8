// CKivCmdWriteParameters: writes a parameter set, given as a .mirl file or its bytes, to
// the connected device: the device's parameter set judges whether it fits and lists the
// messages; they go out one by one between a switch to Setup and one back to Supervise.
// Built on the owner's thread; execute runs on the pool task.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_array.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdWriteParameters : public CAbstractKivCmd {
public:
    explicit CKivCmdWriteParameters(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdWriteParameters"; }
    uint32_t execute() override;

    // 0 when the path names an existing parameter file.
    static uint32_t isSourceFileValid(const std::string& path);

    std::string fileName;
    ByteArray parameterSetBytes;
    bool fromBytes = false;
};

}  // namespace kivUtilities
