#include "protocol/special_telegrams.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/network_utils.h"

namespace nKIV {

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;
using kivUtilities::CNetworkUtils;

namespace {

void storeBigEndian16(ByteArray& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}

void storeBigEndian32(ByteArray& bytes, size_t offset, uint32_t value) {
    storeBigEndian16(bytes, offset, static_cast<uint16_t>(value >> 16));
    storeBigEndian16(bytes, offset + 2, static_cast<uint16_t>(value));
}

uint16_t littleEndian16(const ByteArray& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// 16-bit one's-complement sum: every carry out of bit 15 is added back in.
uint16_t onesComplementSum(uint16_t a, uint16_t b) {
    uint32_t sum = uint32_t{a} + b;
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

}  // namespace

CKivMessageInstance createFieldbusTelegram(uint8_t command, uint32_t ieProtocolVersion) {
    ByteArray payload(kFieldbusTelegramSize, 0);
    storeBigEndian32(payload, 0, ieProtocolVersion);
    storeBigEndian32(payload, 8, 4);
    payload[12] = command;
    storeBigEndian16(payload, 4, onesComplementSum(littleEndian16(payload, 12), littleEndian16(payload, 14)));
    return CKivMessageInstance(kFieldbusTelegramId, kFieldbusTelegramIndex, std::move(payload));
}

ByteArray createBroadcastTelegram(const std::string& macAddress, const std::string& ipAddress, uint16_t callerValue,
                                  uint16_t replyPort) {
    // The same MAC rule as everywhere else: a group above 0xFF is refused, not cut to 8 bits.
    CNetworkUtils::MacAddress mac;
    if (!CNetworkUtils::tryParseMacAddress(macAddress, mac)) {
        KIV_TRACE_RESULT(kivUtilities::trace::kError, "nKIV::createBroadcastTelegram",
                         "MAC parsing failed (" + macAddress + ")");
        return ByteArray(kBroadcastTelegramSize, 0);
    }
    uint32_t address = 0;
    if (CNetworkUtils::parseIPAddress(ipAddress, address) != kivUtilities::ResultCode::OK) {
        KIV_TRACE_RESULT(kivUtilities::trace::kError, "nKIV::createBroadcastTelegram",
                         "IP address parsing failed (" + ipAddress + ")");
        return ByteArray(kBroadcastTelegramSize, 0);
    }
    ByteArray telegram;
    telegram.reserve(kBroadcastTelegramSize);
    telegram.appendUInt32(kBroadcastTelegramMagic);
    telegram.appendUInt16(replyPort);
    telegram.appendUInt16(0);
    telegram.appendUInt32(address);
    telegram.appendUInt16(callerValue);
    telegram.appendBytes(mac.data(), mac.size());
    return telegram;
}

}  // namespace nKIV
