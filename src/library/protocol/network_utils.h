// CNetworkUtils: the stateless network helpers: IPv4 and MAC address texts to numbers and
// back, the local adapter list and the broadcast address of every local Ethernet subnet.
// Static functions without shared state; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/network_adapters.h"

namespace kivUtilities {

class CNetworkUtils {
public:
    using MacAddress = std::array<uint8_t, 6>;
    using Octets = std::array<uint32_t, 4>;

    // Dotted-decimal IPv4 text (the platform's inet_pton rule). The address has the first
    // octet in its most significant byte. On failure ERR_INVALID_STRING and the outputs
    // are left untouched.
    static uint32_t parseIPAddress(const std::string& text, uint32_t& address, Octets& octets);
    static uint32_t parseIPAddress(const std::string& text, uint32_t& address);

    // Six groups of hexadecimal digits (either case), each 0 to 0xFF, separated by ':' and
    // nothing else. On failure ERR_INVALID_STRING and `bytes` is left untouched.
    static uint32_t parseMacAddress(const std::string& text, MacAddress& bytes);
    // The same rule without trace lines, for callers that report failures themselves.
    static bool tryParseMacAddress(const std::string& text, MacAddress& bytes);

    // "00:02:01:2A:FF:0B"
    static std::string macAddressToString(const MacAddress& bytes);

    // The local adapters whose type is in `types`, every adapter when `types` is empty.
    static std::vector<NetworkAdapterInfo> adapterInfos(const std::set<uint32_t>& types);
    // address | ~mask of the first IPv4 address of every Ethernet adapter, in adapter order,
    // duplicates kept; an adapter without an address counts as 0.0.0.0/0.0.0.0.
    static std::vector<std::string> broadcastAddressesOfNetworkInterfaces();

    // The trace name of an interface-type number ("Ethernet", "Unknown type71", ...).
    static std::string adapterTypeName(uint32_t type);
};

}  // namespace kivUtilities
