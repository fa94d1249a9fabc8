// The local network adapters as the platform reports them, behind a replaceable source:
// CNetworkUtils reads them through networkAdapterSource(), and tests install their own
// list with setNetworkAdapterSource(). Both functions are callable from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivUtilities {

// Interface-type numbers (the IANA ifType values the platforms report).
constexpr uint32_t kAdapterTypeOther = 1;
constexpr uint32_t kAdapterTypeEthernet = 6;
constexpr uint32_t kAdapterTypeTokenRing = 9;
constexpr uint32_t kAdapterTypeFddi = 15;
constexpr uint32_t kAdapterTypePpp = 23;
constexpr uint32_t kAdapterTypeLoopback = 24;
constexpr uint32_t kAdapterTypeSlip = 28;
constexpr uint32_t kAdapterTypeIeee80211 = 71;

struct NetworkAdapterAddress {
    std::string ipAddress;  // dotted IPv4 text
    std::string ipMask;     // dotted IPv4 text
};

// One local adapter.
struct NetworkAdapterInfo {
    std::string name;
    std::string description;
    std::vector<uint8_t> hardwareAddress;
    uint32_t index = 0;
    uint32_t type = kAdapterTypeOther;
    // The adapter's IPv4 addresses, first one first; empty when it has none.
    std::vector<NetworkAdapterAddress> ipAddresses;
};

struct NetworkAdapterQuery {
    // 0, or the platform's error number when the adapters could not be listed.
    uint32_t error = 0;
    // In the order the platform returns them.
    std::vector<NetworkAdapterInfo> adapters;
};

class INetworkAdapterSource {
public:
    virtual ~INetworkAdapterSource() = default;
    virtual NetworkAdapterQuery queryAdapters() = 0;
};

// The source in use: the one installed last, else the system's own.
std::shared_ptr<INetworkAdapterSource> networkAdapterSource();
// Installs `source` process-wide (null restores the system's) and returns the previous one.
std::shared_ptr<INetworkAdapterSource> setNetworkAdapterSource(std::shared_ptr<INetworkAdapterSource> source);

}  // namespace kivUtilities
