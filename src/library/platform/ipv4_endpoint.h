// Ipv4Endpoint and the IPv4 resolver: the one place where host texts become addresses.
// Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kivUtilities {
namespace platform {

struct Ipv4Endpoint {
    uint32_t address = 0;  // first octet in the highest byte
    uint16_t port = 0;
    std::string addressText() const;
};

enum class ResolveStatus { ok, hostNotFound, failed };

enum class SocketKind { stream, datagram };

struct ResolveResult {
    ResolveStatus status = ResolveStatus::failed;
    int resolverError = 0;  // the resolver's own value, for trace lines
    Ipv4Endpoint endpoint;  // the first IPv4 address found
};

// Resolves `node` (dotted address or host name) and the decimal `service`, IPv4 only.
ResolveResult resolveIPv4(const std::string& node, const std::string& service, SocketKind kind);

// Dotted text to number; false for anything but four decimal parts.
bool parseIPv4(const std::string& text, uint32_t& address);
std::string formatIPv4(uint32_t address);

}  // namespace platform
}  // namespace kivUtilities
