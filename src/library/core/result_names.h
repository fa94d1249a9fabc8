// The host-facing camel-case code names (ICore::notificationCodeToString).
// A constant table; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kivUtilities {

// Camel-case name; "" for a range marker; the unsigned decimal number for any other
// code the table lacks.
std::string notificationCodeName(uint32_t code);

}  // namespace kivUtilities
