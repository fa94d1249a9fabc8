// What the object commands share: the object numbers a device has, and the reading of
// one of an object's records.
#pragma once

#include <cstdint>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {
namespace objectRecords {

constexpr uint16_t kObject = 28;  // MSG_SET_OBJECT, asked for with 29
constexpr uint16_t kGetObject = 29;
constexpr uint16_t kTeach = 36;  // MSG_SET_TEACH, asked for with 37
constexpr uint16_t kGetTeach = 37;
constexpr uint32_t kObjectSize = 100;
constexpr uint32_t kTeachSize = 12;

// ERR_INVALID_ARGUMENT, with a marker line, for a number outside 0 to 23; else 0.
uint32_t checkObjectNumber(const char* location, uint8_t objectNumber);

// Requests record `answerId` of the object with `requestId` and judges the answer; 0 with
// a payload of at least `size` bytes in `answer`, else the code after a marker line.
// `progress` is reported once the answer is in, before it is judged.
uint32_t readObjectRecord(CAbstractKivCmd& command, const char* location, uint16_t requestId, uint16_t answerId,
                          uint8_t objectNumber, uint32_t size, uint32_t progress, RawMessage& answer);

}  // namespace objectRecords
}  // namespace kivUtilities
