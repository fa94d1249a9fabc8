// The record of a device connection's network settings as the IP-settings commands read
// and write it, and the layout of the device message that carries it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivUtilities/ikiv.h"

namespace kivUtilities {

using IpSettings = IKiv::IpSettings;

// The 52-byte payload of MSG_XET_COMMUNICATION (little-endian). Bytes 14 to 35 are not
// modelled here and go back to the device as it reported them.
namespace communicationRecord {
constexpr uint16_t kSetId = 12;
constexpr uint16_t kGetId = 13;
constexpr size_t kSize = 52;
constexpr uint32_t kAddress = 0;
constexpr uint32_t kSubnetMask = 4;
constexpr uint32_t kGateway = 8;
constexpr uint32_t kPort = 12;
constexpr uint32_t kName = 36;
constexpr size_t kNameField = 16;  // up to 15 bytes and a zero byte
}  // namespace communicationRecord

}  // namespace kivUtilities
