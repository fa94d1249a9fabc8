// Texts that name device messages in trace lines, and two small text helpers of the link
// (the serial-number text of a device, the address normaliser used before connecting).
// Stateless; the name table is constant. Callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/frame_header.h"
#include "protocol/kiv_message_instance.h"

namespace nKIV {

// The protocol name of an id ("MSG_SET_OBJECT"); an unnamed id prints as its signed
// decimal number (0xFFFF gives "-1").
std::string messageName(int16_t id);
// Name, ".", and the index as a signed decimal number: "MSG_SET_OBJECT.3".
std::string messageDescription(FrameHeader header);
// "<Unknown>" for id 0xFFFF, else messageDescription.
std::string headerDescription(FrameHeader header);
// For an acknowledgement "ACK <acknowledged name>.<index> (code = <ack code name>)";
// "<Unknown>" for the "none" value; else messageDescription of its header.
std::string rawMessageDescription(const kivUtilities::CKivMessageInstance& message);

// "1 1 " and the low 24 bits as a decimal number of at least 8 digits.
std::string serialNumberToString(uint32_t serialNumber);
// Drops leading '0' characters while the text starts with '0' and is at least 2 long.
std::string stripLeadingZeros(const std::string& text);
// stripLeadingZeros applied to every '.'-separated part: "010.000.000.001" gives "10.0.0.1".
std::string normalizeIpAddress(const std::string& address);

}  // namespace nKIV
