// CKivCmdReadObjectName: reads the name of one of the device's 24 objects from its
// configuration record. A number outside 0 to 23 is refused before anything is sent.
// Built and read on the owner's thread; execute runs on the pool task.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReadObjectName : public CAbstractKivCmd {
public:
    CKivCmdReadObjectName(CKivCommStack* commStack, uint8_t objectNumber)
        : CAbstractKivCmd(commStack), objectNumber(objectNumber) {}

    std::string name() const override { return "CKivCmdReadObjectName"; }
    uint32_t execute() override;

    uint8_t objectNumber;
    std::string objectName;  // empty until a run succeeds
};

}  // namespace kivUtilities
