// CKivCmdConnectByMAC: reaches a device known only by its MAC address. Broadcasts the
// connect-by-MAC telegram that tells that device which IPv4 address and TCP port to take,
// waits a while for its discovery record, connects to that address with CKivCmdConnectZJ
// as a sub-command and then insists that the device reached has the requested MAC.
// Built and wired on the owner's thread; execute runs on the command's pool task, the
// broadcast socket's receive function on its listener thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/kiv_cmd_connect_zj.h"

namespace kivUtilities {

class CKivCmdConnectByMAC : public CAbstractKivCmd {
public:
    static constexpr int64_t kReplyWaitMs = 4000;
    static constexpr int64_t kReplyReportIntervalMs = 400;

    CKivCmdConnectByMAC(CKivCommStack* commStack, std::string macAddress, std::string ipAddress, uint16_t port,
                        uint16_t udpPort, std::set<std::string> broadcastAddresses);

    std::string name() const override { return "CKivCmdConnectByMAC"; }
    uint32_t execute() override;
    bool requiresConnection() const override { return false; }

    std::string macAddress;
    std::string ipAddress;
    uint16_t port;
    uint16_t udpPort;
    std::set<std::string> broadcastAddresses;
    // Tests shorten the wait for the reply and the connect's probes.
    int64_t replyWaitMs = kReplyWaitMs;
    int64_t probeTimeoutMs = CKivCmdConnectZJ::kProbeTimeoutMs;
    // Runs the connect sub-command; empty runs its execute. Tests stand in for it.
    std::function<uint32_t(CAbstractKivCmd& connect)> runConnect;
};

}  // namespace kivUtilities
