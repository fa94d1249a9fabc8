// CKivCmdReadCounterValues: reads the values of the counters that the device has
// configured: asks for the counter configuration, then for the counter monitoring
// message, which the device sends on its own and a listener on the connection's
// dispatcher catches. Only messages that the connection accepts reach that listener: the
// TCP answer path and datagrams from the connected device's own address.
// Built and read on the owner's thread; execute runs on the pool task.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReadCounterValues : public CAbstractKivCmd {
public:
    using CounterValues = std::map<uint8_t, uint32_t>;
    static constexpr uint8_t kCounterCount = 32;

    explicit CKivCmdReadCounterValues(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}
    ~CKivCmdReadCounterValues() override;

    std::string name() const override { return "CKivCmdReadCounterValues"; }
    uint32_t execute() override;

    // The configured counters and their values; filled only when a run succeeds.
    CounterValues counterValues;
};

}  // namespace kivUtilities
