// CKivCmdReadObjectWarningDamage: reads one object's warning and damage limits, each the
// product (in single precision) of the teach-in reference value and the factor in the
// object's configuration record. A number outside 0 to 23 is refused before anything is
// sent.
// Built and read on the owner's thread; execute runs on the pool task.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReadObjectWarningDamage : public CAbstractKivCmd {
public:
    CKivCmdReadObjectWarningDamage(CKivCommStack* commStack, uint8_t objectNumber)
        : CAbstractKivCmd(commStack), objectNumber(objectNumber) {}

    std::string name() const override { return "CKivCmdReadObjectWarningDamage"; }
    uint32_t execute() override;

    uint8_t objectNumber;
    float warning = 0.0f;  // both 0 until a run succeeds
    float damage = 0.0f;
};

}  // namespace kivUtilities
