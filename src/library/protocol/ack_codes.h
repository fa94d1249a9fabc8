// The device's acknowledgement codes: the signed 16-bit code of an Acknowledge, its name
// in trace lines and the result code a command reports for it. Constant tables.
#pragma once

#include <cstdint>

namespace nKIV {

// "OK", "WrongUserRights" ... "LimitedAccess"; "UnknownCode" for any unlisted code.
const char* ackCodeName(int32_t ackCode);
// 0 for OK, the listed ERR_* code, 0x81000004 (ERR_INVALID_ARGUMENT) for any unlisted code.
uint32_t ackCodeToResult(int32_t ackCode);

}  // namespace nKIV
