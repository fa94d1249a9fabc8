// The conversions between dotted decimal IPv4 texts and the numbers of the settings record.
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "platform/ipv4_endpoint.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/kiv_cmd_write_ip_settings.h"

namespace kivUtilities {
namespace {

// A text with an embedded zero byte would be judged by its first part alone.
bool parse(const std::string& text, uint32_t& address) {
    return text.find('\0') == std::string::npos && platform::parseIPv4(text, address);
}

}  // namespace

uint32_t CKivCmdWriteIpSettings::stringToIP(const std::string& text, uint32_t& address) {
    uint32_t parsed = 0;
    if (!parse(text, parsed)) {
        KIV_TRACE_ERROR_CODE("CKivCmdWriteIpSettings::stringToIP", ResultCode::ERR_INVALID_STRING);
        return ResultCode::ERR_INVALID_STRING;
    }
    address = parsed;
    return 0;
}

uint32_t CKivCmdWriteIpSettings::stringToIP(const std::string& text, std::array<uint8_t, 4>& address) {
    uint32_t parsed = 0;
    if (!parse(text, parsed)) {
        KIV_TRACE_ERROR_CODE("CKivCmdWriteIpSettings::stringToIP", ResultCode::ERR_INVALID_STRING);
        return ResultCode::ERR_INVALID_STRING;
    }
    for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(parsed >> (24 - 8 * i));
    return 0;
}

std::string CKivCmdReadIpSettings::ipToString(uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!text.empty()) text += '.';
        text += std::to_string((address >> shift) & 0xFF);
    }
    return text;
}

std::string CKivCmdReadIpSettings::ipToString(const std::array<uint8_t, 4>& address) {
    return ipToString(static_cast<uint32_t>(address[0]) << 24 | static_cast<uint32_t>(address[1]) << 16 |
                      static_cast<uint32_t>(address[2]) << 8 | address[3]);
}

}  // namespace kivUtilities
