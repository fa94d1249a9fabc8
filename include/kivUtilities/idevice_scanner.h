// kivUtilities::IDeviceScanner: finds Kiv devices on the local networks by broadcast and
// lists each one's identity and network settings. The host creates a scanner through
// ICore::createDeviceScanner (or IDeviceScanner::create) and destroys it through this
// interface. A scan runs wholly on the calling thread, which also receives its progress;
// cancel may come from any thread, the settings are changed only between scans.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API IDeviceScanner {
public:
    // One device as its discovery reply describes it.
    struct KivInfo {
        std::string macAddress;  // "00:02:01:AB:CD:EF"
        std::string hostname;
        uint16_t port = 0;  // TCP port of the device
        bool dhcp = false;
        std::string ipAddress;  // dotted texts
        std::string gateway;
        std::string subnetMask;
        bool ipIsTemporary = false;
        bool wrongSubnet = false;
        std::string serialNumber;  // "1 1 " and eight digits
        std::string productionCode;
        uint8_t boardRevision = 0;
        uint32_t firmwareVersion = 0;  // highest part in bits 16 to 23
        std::string firmwareVersionAsString;
        uint8_t firmwareType = 0xFF;  // 0xFF when the reply names no program type
        std::string firmwareTypeAsString;
        uint8_t deviceType = 0;
        std::string deviceTypeAsString;
    };
    using KivInfoVector = std::vector<KivInfo>;
    using PairResultKivInfoVector = std::pair<Result, KivInfoVector>;

    // A new scanner from the library's ICore; null when the library cannot be reached.
    static IDeviceScanner* create();

    virtual ~IDeviceScanner() = default;

    // A null waiter waits by sleeping.
    virtual PairResultKivInfoVector scan(IWaiter* waiter) = 0;
    virtual PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses, uint16_t port,
                                         IWaiter* waiter) = 0;
    virtual PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses, IWaiter* waiter) = 0;
    // Every local network's broadcast address, any free local port.
    virtual PairResultKivInfoVector scan(WaitFunction waitFunction) = 0;
    // An empty list means every local network; port 0 lets the system choose the reply
    // port. The result is 0 (or 1 after cancel) with the devices in the order their
    // replies arrived, or the failure code with an empty list.
    virtual PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses,
                                         WaitFunction waitFunction) = 0;
    virtual PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses, uint16_t port,
                                         WaitFunction waitFunction) = 0;
    // Ends a running scan at its next poll; it still returns what had arrived.
    virtual void cancel() = 0;
    // How long a scan collects replies after its last request (default 2 s).
    virtual void setWaitTimeForScanResult(const std::chrono::seconds& waitTime) = 0;
    virtual void setProgressFunction(ProgressFunction function) = 0;
    // Not owned; null stops the listener's progress.
    virtual void setProgressListener(IProgressListener* listener) = 0;
};

using KivInfoVector = IDeviceScanner::KivInfoVector;
using PairResultKivInfoVector = IDeviceScanner::PairResultKivInfoVector;

}  // namespace kivUtilities
