// CKivCmdReadIpSettings: reads the network settings of the device's main connection
// (MSG_GET_COMMUNICATION) into `settings`. The fieldbus module's settings are not read by
// this command yet: that branch answers ERR_NOT_SUPPORTED.
// Built and read on the owner's thread; execute fills `settings` on the pool task.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/ip_settings_value.h"

namespace kivUtilities {

class CKivCmdReadIpSettings : public CAbstractKivCmd {
public:
    CKivCmdReadIpSettings(CKivCommStack* commStack, bool fieldbusConnection)
        : CAbstractKivCmd(commStack), fieldbusConnection(fieldbusConnection) {}

    std::string name() const override { return "CKivCmdReadIpSettings"; }
    uint32_t execute() override;
    uint32_t execute_mainConnection();
    uint32_t execute_fieldbusConnection();

    // Dotted decimal text of an address whose bits 31..24 hold the first octet, and of
    // four bytes in network order.
    static std::string ipToString(uint32_t address);
    static std::string ipToString(const std::array<uint8_t, 4>& address);

    IpSettings settings;
    bool fieldbusConnection;
};

}  // namespace kivUtilities
