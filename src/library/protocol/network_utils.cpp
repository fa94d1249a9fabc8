#include "protocol/network_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "platform/ipv4_endpoint.h"

namespace kivUtilities {
namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t CNetworkUtils::parseIPAddress(const std::string& text, uint32_t& address, Octets& octets) {
    uint32_t parsed = 0;
    if (!platform::parseIPv4(text, parsed)) {
        KIV_TRACE_RESULT(trace::kError, "CNetworkUtils::parseIPAddress",
                         resultCodeName(ResultCode::ERR_INVALID_STRING));
        return ResultCode::ERR_INVALID_STRING;
    }
    octets = {parsed >> 24, (parsed >> 16) & 0xFF, (parsed >> 8) & 0xFF, parsed & 0xFF};
    address = parsed;
    return ResultCode::OK;
}

uint32_t CNetworkUtils::parseIPAddress(const std::string& text, uint32_t& address) {
    Octets octets;
    const uint32_t code = parseIPAddress(text, address, octets);
    if (code != ResultCode::OK)
        KIV_TRACE_RESULT(trace::kError, "CNetworkUtils::parseIPAddress", resultCodeName(code));
    return code;
}

namespace {

enum class MacParse { ok, malformed, groupAboveByte };

// Six groups of hexadecimal digits joined by ':' and nothing else; only then is each
// group held to a byte, so that a malformed text and an oversized group are told apart.
MacParse parseMac(const std::string& text, CNetworkUtils::MacAddress& bytes) {
    uint32_t groups[6] = {};
    size_t position = 0;
    for (size_t group = 0; group < 6; ++group) {
        if (group > 0) {
            if (position >= text.size() || text[position] != ':') return MacParse::malformed;
            ++position;
        }
        size_t digits = 0;
        while (position < text.size() && hexDigitValue(text[position]) >= 0) {
            // Held just above a byte: a long run of digits cannot overflow.
            const uint32_t digit = static_cast<uint32_t>(hexDigitValue(text[position]));
            groups[group] = std::min<uint32_t>(groups[group] * 16 + digit, 0x100);
            ++digits;
            ++position;
        }
        if (digits == 0) return MacParse::malformed;
    }
    if (position != text.size()) return MacParse::malformed;
    CNetworkUtils::MacAddress parsed{};
    for (size_t group = 0; group < 6; ++group) {
        if (groups[group] > 0xFF) return MacParse::groupAboveByte;
        parsed[group] = static_cast<uint8_t>(groups[group]);
    }
    bytes = parsed;
    return MacParse::ok;
}

}  // namespace

bool CNetworkUtils::tryParseMacAddress(const std::string& text, MacAddress& bytes) {
    return parseMac(text, bytes) == MacParse::ok;
}

uint32_t CNetworkUtils::parseMacAddress(const std::string& text, MacAddress& bytes) {
    const MacParse outcome = parseMac(text, bytes);
    if (outcome == MacParse::ok) return ResultCode::OK;
    if (outcome == MacParse::malformed)
        KIV_TRACE_RESULT(trace::kError, "CNetworkUtils::parseMacAddress", "MAC parsing failed (" + text + ")");
    KIV_TRACE_RESULT(trace::kError, "CNetworkUtils::parseMacAddress", resultCodeName(ResultCode::ERR_INVALID_STRING));
    return ResultCode::ERR_INVALID_STRING;
}

std::string CNetworkUtils::macAddressToString(const MacAddress& bytes) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

std::string CNetworkUtils::adapterTypeName(uint32_t type) {
    switch (type) {
        case kAdapterTypeOther: return "Other";
        case kAdapterTypeEthernet: return "Ethernet";
        case kAdapterTypeTokenRing: return "Token Ring";
        case kAdapterTypeFddi: return "FDDI";
        case kAdapterTypePpp: return "PPP";
        case kAdapterTypeLoopback: return "Loopback";
        case kAdapterTypeSlip: return "Slip";
        default: return "Unknown type" + std::to_string(type);
    }
}

std::vector<NetworkAdapterInfo> CNetworkUtils::adapterInfos(const std::set<uint32_t>& types) {
    NetworkAdapterQuery query = networkAdapterSource()->queryAdapters();
    if (query.error != 0) {
        KIV_TRACE_RESULT(trace::kWarning, "CNetworkUtils::adapterInfos",
                         "GetAdaptersInfo failed with error: " + std::to_string(query.error));
        return {};
    }
    std::vector<NetworkAdapterInfo> selected;
    for (NetworkAdapterInfo& adapter : query.adapters) {
        const NetworkAdapterAddress first =
            adapter.ipAddresses.empty() ? NetworkAdapterAddress{"0.0.0.0", "0.0.0.0"} : adapter.ipAddresses.front();
        KIV_TRACE_RESULT(trace::kInformation, "CNetworkUtils::adapterInfos",
                         "Found adapter of type '" + adapterTypeName(adapter.type) + "' with address : " +
                             first.ipAddress + " and mask : " + first.ipMask);
        if (types.empty() || types.count(adapter.type) != 0) selected.push_back(std::move(adapter));
    }
    return selected;
}

std::vector<std::string> CNetworkUtils::broadcastAddressesOfNetworkInterfaces() {
    std::vector<std::string> broadcasts;
    for (const NetworkAdapterInfo& adapter : adapterInfos({kAdapterTypeEthernet})) {
        // The platform reports an adapter without an address as 0.0.0.0 with mask 0.0.0.0.
        const NetworkAdapterAddress first =
            adapter.ipAddresses.empty() ? NetworkAdapterAddress{"0.0.0.0", "0.0.0.0"} : adapter.ipAddresses.front();
        uint32_t address = 0;
        uint32_t mask = 0;
        if (!platform::parseIPv4(first.ipAddress, address) || !platform::parseIPv4(first.ipMask, mask)) {
            KIV_TRACE_RESULT(trace::kWarning, "CNetworkUtils::broadcastAddressesOfNetworkInterfaces",
                             "Could not convert network address strings to numbers");
            continue;
        }
        errno = 0;
        const std::string broadcast = platform::formatIPv4(address | ~mask);
        if (broadcast.empty()) {
            KIV_TRACE_RESULT(trace::kWarning, "CNetworkUtils::broadcastAddressesOfNetworkInterfaces",
                             "Failed converting number to string; error: " + std::to_string(errno));
            continue;
        }
        KIV_TRACE_RESULT(trace::kInformation, "CNetworkUtils::broadcastAddressesOfNetworkInterfaces",
                         "Found broadcast address " + broadcast);
        broadcasts.push_back(broadcast);
    }
    return broadcasts;
}

}  // namespace kivUtilities
