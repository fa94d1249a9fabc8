#include "platform/ipv4_endpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace kivUtilities {
namespace platform {

std::string Ipv4Endpoint::addressText() const { return formatIPv4(address); }

ResolveResult resolveIPv4(const std::string& node, const std::string& service, SocketKind kind) {
    ResolveResult result;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = kind == SocketKind::stream ? SOCK_STREAM : SOCK_DGRAM;
    addrinfo* list = nullptr;
    int r = ::getaddrinfo(node.c_str(), service.c_str(), &hints, &list);
    if (r != 0) {
        result.resolverError = r;
        result.status = (r == EAI_NONAME
#ifdef EAI_NODATA
                         || r == EAI_NODATA
#endif
                         )
                            ? ResolveStatus::hostNotFound
                            : ResolveStatus::failed;
        return result;
    }
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        result.endpoint.address = ntohl(in->sin_addr.s_addr);
        result.endpoint.port = ntohs(in->sin_port);
        result.status = ResolveStatus::ok;
        break;
    }
    ::freeaddrinfo(list);
    return result;
}

bool parseIPv4(const std::string& text, uint32_t& address) {
    in_addr parsed;
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

std::string formatIPv4(uint32_t address) {
    in_addr value;
    value.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &value, text, sizeof text)) return std::string();
    return text;
}

}  // namespace platform
}  // namespace kivUtilities
