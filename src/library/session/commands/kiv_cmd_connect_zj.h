// CKivCmdConnectZJ: brings up one session's connection: initialises and connects the
// communication stack, waits until its initialisation with the device is done, lets the
// link settle, and sets the connection's network timings from two timed requests.
// Runs on the command's pool task (or inside the connect by MAC address); may start while
// the stack is not initialised.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdConnectZJ : public CAbstractKivCmd {
public:
    static constexpr int64_t kProbeTimeoutMs = 10000;
    static constexpr int kSettleMs = 500;

    CKivCmdConnectZJ(CKivCommStack* stack, const std::string& host, uint16_t port, bool udpMonitoring,
                     uint16_t udpPort);

    std::string name() const override { return "CKivCmdConnectZJ"; }
    uint32_t execute() override;
    bool requiresConnection() const override { return false; }

    std::string host;
    uint16_t port;
    uint8_t udpMonitoring;
    uint16_t udpPort;
    // Time limit of each probe request; tests shorten it.
    int64_t probeTimeoutMs = kProbeTimeoutMs;

private:
    // 0 after the full settle time, 1 (CANCEL) when terminated meanwhile.
    uint32_t settle();
    void traceTimings(const char* function) const;
};

}  // namespace kivUtilities
