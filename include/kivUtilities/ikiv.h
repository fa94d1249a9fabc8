// kivUtilities::IKiv: the host's session with one device, created by ICore::createKiv and
// destroyed by the host through its virtual destructor. Every operation that talks to the
// device is synchronous: it blocks the calling thread, which meanwhile receives the
// operation's progress and trace lines and calls the given wait function.
// One thread at a time calls a session's operations; a wait function may call disconnect.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API IKiv {
public:
    // The settings of one network connection of a device.
    struct IpSettings {
        std::string name;        // network name
        uint16_t port = 0;       // TCP port
        bool dhcp = false;
        std::string address;     // dotted IPv4
        std::string subnetMask;  // dotted IPv4
        std::string gateway;     // dotted IPv4
    };

    using Bytes = std::vector<uint8_t>;
    using BroadcastAddresses = std::vector<std::string>;

    // Ends the session as disconnect does, a connect in progress included.
    virtual ~IKiv() = default;

    virtual void setProgressFunction(ProgressFunction function) = 0;

    // Connect by MAC address: the device takes `ipAddress` and is then connected on `port`.
    virtual Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port,
                           IWaiter* waiter) = 0;
    virtual Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port,
                           uint16_t localUdpPort, const BroadcastAddresses& broadcastAddresses, IWaiter* waiter) = 0;
    virtual Result connect(const std::string& host, uint16_t port, bool udpMonitoring, uint16_t udpMonitoringPort,
                           IWaiter* waiter) = 0;
    virtual Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port,
                           WaitFunction wait) = 0;
    // An empty list of broadcast addresses sends to every local IPv4 subnet.
    virtual Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port,
                           uint16_t localUdpPort, const BroadcastAddresses& broadcastAddresses,
                           WaitFunction wait) = 0;
    // Connect by address: 0x83000001 when connected already.
    virtual Result connect(const std::string& host, uint16_t port, WaitFunction wait) = 0;
    virtual Result connect(const std::string& host, uint16_t port, bool udpMonitoring, WaitFunction wait) = 0;
    // udpMonitoringPort 0 lets the system choose.
    virtual Result connect(const std::string& host, uint16_t port, bool udpMonitoring, uint16_t udpMonitoringPort,
                           WaitFunction wait) = 0;
    virtual Result disconnect() = 0;
    virtual bool isConnected() = 0;
    // 0 unless connected with UDP monitoring on.
    virtual uint16_t udpMonitoringPort() = 0;

    // 1 Supervise, 2 Setup; 0xFF beside a failure.
    virtual std::pair<Result, uint8_t> systemMode(IWaiter* waiter) = 0;
    virtual std::pair<Result, uint8_t> systemMode(WaitFunction wait) = 0;

    virtual Result login(uint16_t level, const std::string& password, IWaiter* waiter) = 0;
    virtual Result login(uint16_t level, const std::string& password, WaitFunction wait) = 0;
    virtual Result logout(IWaiter* waiter) = 0;
    virtual Result logout(WaitFunction wait) = 0;
    virtual Result resetSecuritySettings(IWaiter* waiter) = 0;
    virtual Result resetSecuritySettings(WaitFunction wait) = 0;
    virtual Result setAccessRights(const std::string& fileName, IWaiter* waiter) = 0;
    virtual Result setAccessRights(uint16_t level, const std::string& fileName, IWaiter* waiter) = 0;
    virtual Result setAccessRights(uint16_t level, uint32_t accessRights, IWaiter* waiter) = 0;
    virtual Result setAccessRights(const std::string& fileName, WaitFunction wait) = 0;
    virtual Result setAccessRights(uint16_t level, const std::string& fileName, WaitFunction wait) = 0;
    virtual Result setAccessRights(uint16_t level, uint32_t accessRights, WaitFunction wait) = 0;
    virtual std::pair<Result, uint32_t> accessRights(uint16_t level, IWaiter* waiter) = 0;
    virtual std::pair<Result, uint32_t> accessRights(uint16_t level, WaitFunction wait) = 0;

    // Resets the device and waits until the session is connected again.
    virtual Result reboot(IWaiter* waiter) = 0;
    virtual Result reboot(WaitFunction wait) = 0;
    // Resets the device and closes the session once the device has dropped the connection.
    virtual Result rebootAndDisconnect(IWaiter* waiter) = 0;
    virtual Result rebootAndDisconnect(WaitFunction wait) = 0;

    virtual Result resetHistory(const bool& setDateAndTime, IWaiter* waiter) = 0;
    virtual Result resetHistory(const bool& setDateAndTime, WaitFunction wait) = 0;
    virtual Result synchronizeDateAndTime(IWaiter* waiter) = 0;
    virtual Result synchronizeDateAndTime(WaitFunction wait) = 0;
    virtual Result synchronizeTime(IWaiter* waiter) = 0;
    virtual Result synchronizeTime(WaitFunction wait) = 0;

    virtual Result readParameters(const std::string& fileName, IWaiter* waiter) = 0;
    virtual std::pair<Result, Bytes> readParameters(WaitFunction wait) = 0;
    virtual Result readParameters(const std::string& fileName, WaitFunction wait) = 0;
    virtual Result writeParameters(const std::string& fileName, IWaiter* waiter) = 0;
    virtual Result writeParameters(const Bytes& parameterFile, WaitFunction wait) = 0;
    virtual Result writeParameters(const std::string& fileName, WaitFunction wait) = 0;
    virtual Result writeFirmware(const std::string& fileName, IWaiter* waiter) = 0;
    virtual Result writeFirmware(const std::string& fileName, WaitFunction wait) = 0;

    virtual std::pair<Result, std::string> objectName(uint8_t objectNumber, WaitFunction wait) = 0;
    virtual std::pair<Result, std::map<uint8_t, uint32_t>> counterValues(WaitFunction wait) = 0;
    virtual Result setCounterValues(const std::map<int16_t, uint32_t>& values, IWaiter* waiter) = 0;
    virtual Result setCounterValues(const std::map<int16_t, uint32_t>& values, WaitFunction wait) = 0;

    virtual std::pair<Result, IpSettings> ipSettings(bool fieldbusConnection, IWaiter* waiter) = 0;
    virtual std::pair<Result, IpSettings> ipSettings(IWaiter* waiter) = 0;
    virtual std::pair<Result, IpSettings> ipSettings(WaitFunction wait) = 0;
    virtual std::pair<Result, IpSettings> ipSettings(bool fieldbusConnection, WaitFunction wait) = 0;
    virtual Result setIpSettings(bool fieldbusConnection, const IpSettings& settings, IWaiter* waiter) = 0;
    virtual Result setIpSettings(const IpSettings& settings, IWaiter* waiter) = 0;
    virtual Result setIpSettings(const IpSettings& settings, WaitFunction wait) = 0;
    virtual Result setIpSettings(bool fieldbusConnection, const IpSettings& settings, WaitFunction wait) = 0;

    virtual Result setPassword(uint16_t level, const std::string& password, IWaiter* waiter) = 0;
    virtual Result setPassword(uint16_t level, const std::string& password, WaitFunction wait) = 0;

    // The connected device's identity, read from what it reported at connect. Not
    // connected: empty texts, deviceType 10, firmwareType 0xFF, the numbers 0.
    virtual std::string macAddress() = 0;           // "00:0A:1B:2C:3D:4E"
    virtual std::string serialNumber() = 0;         // "1 1 00123456"
    virtual uint8_t deviceType() = 0;
    virtual std::string deviceTypeAsString() = 0;   // "KIVF"
    virtual uint8_t firmwareType() = 0;
    virtual std::string firmwareTypeAsString() = 0; // "Standard"
    virtual uint32_t firmwareVersion() = 0;         // major << 16 | minor << 8 | patch
    virtual std::string firmwareVersionAsString() = 0;  // "7.11.2"
    virtual std::string productionCode() = 0;
    virtual uint8_t boardRevision() = 0;

    // Not owned; null silences progress.
    virtual void setProgressListener(IProgressListener* listener) = 0;

    virtual std::tuple<Result, float, float> objectWarningDamage(uint8_t objectNumber, WaitFunction wait) = 0;
};

}  // namespace kivUtilities
