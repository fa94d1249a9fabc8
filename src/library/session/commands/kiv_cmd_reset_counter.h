// CKivCmdResetCounter: sets counters to the caller's values, one MSG_RESET_COUNTER each, in
// ascending counter order. Every key is checked before the first write, so that a bad key
// leaves all counters as they were.
// Built on the owner's thread; execute runs on the pool task.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdResetCounter : public CAbstractKivCmd {
public:
    using CounterValues = std::map<int16_t, uint32_t>;

    CKivCmdResetCounter(CKivCommStack* commStack, const CounterValues& counterValues)
        : CAbstractKivCmd(commStack), counterValues(counterValues) {}

    std::string name() const override { return "CKivCmdResetCounter"; }
    uint32_t execute() override;

    CounterValues counterValues;
};

}  // namespace kivUtilities
