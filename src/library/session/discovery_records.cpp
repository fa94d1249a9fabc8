#include "session/discovery_records.h"

#include <algorithm>
#include <string>

#include "core/name_tables.h"
#include "platform/ipv4_endpoint.h"
#include "protocol/message_names.h"
#include "protocol/network_utils.h"

namespace kivUtilities {
namespace discovery {
namespace {

constexpr size_t kFlagsOffset = 38;
constexpr size_t kHostnameOffset = 40;
constexpr size_t kHostnameSize = 16;
constexpr uint16_t kFlagWrongSubnet = 1u << 0;
constexpr uint16_t kFlagDhcp = 1u << 1;
constexpr uint16_t kFlagTemporaryIp = 1u << 2;
constexpr uint16_t kFlagProgramTypeValid = 1u << 15;
constexpr uint8_t kNoProgramType = 0xFF;

uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool beginsRecord(const ByteArray& datagram, size_t offset) {
    return datagram.size() - offset >= kRecordSize && u32At(datagram.data() + offset) == kMagic;
}

std::string productionCode(uint8_t first, uint8_t second) {
    if (first == 0xFF || first == 0) return std::string();
    std::string code(1, static_cast<char>(first));
    if (second != 0) code += static_cast<char>(second);
    return code;
}

}  // namespace

ByteArray encodeRequest(uint16_t replyPort) {
    ByteArray request;
    request.appendUInt32(kMagic);
    request.appendUInt16(replyPort);
    request.appendUInt16(0);
    return request;
}

bool splitDatagram(const ByteArray& datagram, std::vector<Record>& records) {
    size_t offset = 0;
    while (datagram.size() - offset >= kRecordSize) {
        if (!beginsRecord(datagram, offset)) return false;
        Record record;
        std::copy_n(datagram.begin() + static_cast<long>(offset), kRecordSize, record.begin());
        records.push_back(record);
        offset += kRecordSize;
    }
    return offset > 0;
}

bool holdsRecordOf(const ByteArray& datagram, const MacAddress& macAddress) {
    for (size_t offset = 0; beginsRecord(datagram, offset); offset += kRecordSize) {
        if (std::equal(macAddress.begin(), macAddress.end(), datagram.begin() + static_cast<long>(offset + kMacOffset)))
            return true;
    }
    return false;
}

IDeviceScanner::KivInfo decodeRecord(const Record& record) {
    const uint8_t* r = record.data();
    const uint16_t flags = u16At(r + kFlagsOffset);
    IDeviceScanner::KivInfo info;

    CNetworkUtils::MacAddress mac;
    std::copy_n(r + kMacOffset, mac.size(), mac.begin());
    info.macAddress = CNetworkUtils::macAddressToString(mac);

    const uint8_t* name = r + kHostnameOffset;
    info.hostname.assign(reinterpret_cast<const char*>(name),
                         static_cast<size_t>(std::find(name, name + kHostnameSize, 0) - name));

    info.port = u16At(r + 16);
    info.dhcp = (flags & kFlagDhcp) != 0;
    info.ipAddress = platform::formatIPv4(u32At(r + 4));
    info.gateway = platform::formatIPv4(u32At(r + 8));
    info.subnetMask = platform::formatIPv4(u32At(r + 12));
    info.ipIsTemporary = (flags & kFlagTemporaryIp) != 0;
    info.wrongSubnet = (flags & kFlagWrongSubnet) != 0;
    info.serialNumber = nKIV::serialNumberToString(u32At(r + 28));
    info.productionCode = productionCode(r[24], r[25]);
    info.boardRevision = r[26];
    info.firmwareVersion = (static_cast<uint32_t>(r[22]) << 16) | (static_cast<uint32_t>(r[21]) << 8) | r[20];
    info.firmwareVersionAsString = std::to_string(r[22]) + "." + std::to_string(r[21]) + "." + std::to_string(r[20]);
    info.firmwareType = (flags & kFlagProgramTypeValid) ? r[23] : kNoProgramType;
    info.firmwareTypeAsString = firmwareTypeAsString(info.firmwareType);
    info.deviceType = r[27];
    info.deviceTypeAsString = deviceTypeAsString(info.deviceType);
    return info;
}

}  // namespace discovery
}  // namespace kivUtilities
