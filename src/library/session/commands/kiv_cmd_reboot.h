// CKivCmdReboot: resets the device and waits until it has dropped the connection; with
// reconnect also reads the device's communication parameters first and waits until the
// stack has connected and initialised again afterwards. Runs on the command's pool task.
// The reconnection target that the device reports is followed only when this session
// can vouch for it (see trustedAddresses): anything on the link could forge the record.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReboot : public CAbstractKivCmd {
public:
    static constexpr int kPauseAfterReconnectMs = 1000;

    CKivCmdReboot(CKivCommStack* stack, bool reconnect) : CAbstractKivCmd(stack), reconnect(reconnect) {}

    std::string name() const override { return "CKivCmdReboot"; }
    uint32_t execute() override;

    // Reads the device's address, port and name and points the stack's next connect at
    // them. `changed` tells whether the connect parameters changed.
    uint32_t updateReconnectionParameters(bool& changed);

    bool reconnect;
    // Dotted IPv4 addresses that the host itself gave the device in this session; besides
    // the current address, the only targets a reboot may move the connection to.
    std::set<std::string> trustedAddresses;
    // The pause between the reconnection and the end of the command; tests shorten it.
    int pauseAfterReconnectMs = kPauseAfterReconnectMs;
};

}  // namespace kivUtilities
