// The two telegrams whose payloads the library builds itself: the fieldbus tunnel frame to
// a Fieldbus device's fieldbus module, and the connect-by-MAC broadcast telegram.
// Stateless functions; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_array.h"
#include "protocol/kiv_message_instance.h"

namespace nKIV {

constexpr uint16_t kFieldbusTelegramId = 73;  // MSG_SET_FIELDBUS
constexpr uint16_t kFieldbusTelegramIndex = 7000;
constexpr size_t kFieldbusTelegramSize = 256;
constexpr uint32_t kBroadcastTelegramMagic = 0x1021EFCE;
constexpr size_t kBroadcastTelegramSize = 20;

// Id 73, index 7000, 256 bytes: big-endian protocol version, big-endian checksum, 0,
// big-endian data length 4, the command byte, zeros.
kivUtilities::CKivMessageInstance createFieldbusTelegram(uint8_t command, uint32_t ieProtocolVersion);

// The 20-byte little-endian connect-by-MAC telegram: magic, reply port, 0, the IPv4 address
// (first octet in the most significant byte), the caller's value, the six MAC bytes.
// 20 zero bytes, with an error trace line, when the MAC or the IP text does not parse.
kivUtilities::ByteArray createBroadcastTelegram(const std::string& macAddress, const std::string& ipAddress,
                                                uint16_t callerValue, uint16_t replyPort);

}  // namespace nKIV
