#include "platform/network_adapters_linux.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace kivUtilities {
namespace {

// SIOCGIWNAME from the wireless extensions: it succeeds only on a wireless interface.
constexpr unsigned long kGetWirelessName = 0x8B01;

std::string addressText(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return "0.0.0.0";
    return text;
}

uint32_t typeOfHardware(unsigned short hardwareType) {
    switch (hardwareType) {
    case ARPHRD_ETHER:
        return kAdapterTypeEthernet;
    case ARPHRD_LOOPBACK:
        return kAdapterTypeLoopback;
    case ARPHRD_PPP:
        return kAdapterTypePpp;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return kAdapterTypeIeee80211;
    default:
        return kAdapterTypeOther;
    }
}

// Wireless adapters report themselves as Ethernet hardware; only this query tells them apart.
bool isWireless(const std::string& name) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    bool wireless = ::ioctl(fd, kGetWirelessName, &request) == 0;
    ::close(fd);
    return wireless;
}

class CLinuxNetworkAdapterSource : public INetworkAdapterSource {
public:
    NetworkAdapterQuery queryAdapters() override {
        NetworkAdapterQuery query;
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) {
            query.error = static_cast<uint32_t>(errno);
            return query;
        }
        std::map<std::string, size_t> positions;
        std::map<std::string, bool> loopback;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (entry->ifa_name == nullptr) continue;
            const std::string name = entry->ifa_name;
            auto found = positions.find(name);
            if (found == positions.end()) {
                NetworkAdapterInfo adapter;
                adapter.name = name;
                adapter.description = name;
                adapter.index = ::if_nametoindex(name.c_str());
                found = positions.emplace(name, query.adapters.size()).first;
                query.adapters.push_back(adapter);
            }
            NetworkAdapterInfo& adapter = query.adapters[found->second];
            if (entry->ifa_flags & IFF_LOOPBACK) loopback[name] = true;
            if (entry->ifa_addr == nullptr) continue;
            if (entry->ifa_addr->sa_family == AF_PACKET) {
                const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
                adapter.type = typeOfHardware(link->sll_hatype);
                size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
                adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
            } else if (entry->ifa_addr->sa_family == AF_INET) {
                adapter.ipAddresses.push_back({addressText(entry->ifa_addr), addressText(entry->ifa_netmask)});
            }
        }
        ::freeifaddrs(list);
        for (NetworkAdapterInfo& adapter : query.adapters) {
            if (loopback[adapter.name])
                adapter.type = kAdapterTypeLoopback;
            else if (adapter.type == kAdapterTypeEthernet && isWireless(adapter.name))
                adapter.type = kAdapterTypeIeee80211;
        }
        return query;
    }
};

}  // namespace

std::shared_ptr<INetworkAdapterSource> makeSystemNetworkAdapterSource() {
    return std::make_shared<CLinuxNetworkAdapterSource>();
}

}  // namespace kivUtilities
