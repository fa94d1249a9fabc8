// The device's system record (MSG_XET_SYSTEM, 108 bytes) as the clock and history
// commands change it: the PC's date and time in UTC at bytes 0 to 6 and the control word
// at bytes 8 and 9. The write that carries it is framed by Setup and Supervise.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/byte_array.h"

namespace kivUtilities {

class CAbstractKivCmd;

namespace systemRecord {

// Where the commands take the PC's current time from; a test may fix it.
using TimeSource = std::function<std::chrono::system_clock::time_point()>;

constexpr uint16_t kDateAndTimeBits = 0x0003;
constexpr uint16_t kClearHistoryBit = 0x0010;

struct UtcFields {
    uint8_t day = 1;
    uint8_t month = 1;  // 1 to 12
    uint16_t year = 1970;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// The calendar fields in UTC, whatever the PC's time zone; the milliseconds are dropped.
UtcFields utcFields(std::chrono::system_clock::time_point time);

// What a write asks of the device. The control bits of both requests are cleared first
// and only the asked ones set again, so that setting the clock never repeats a history
// reset that the device still reports, and a history reset never re-applies a date.
struct Edit {
    bool dateAndTime = false;
    bool clearHistory = false;
};

// Progress after each step; a negative value reports nothing at that step. The end
// reports 100.
struct Progress {
    int afterSetup;
    int afterRequest;
    int afterRead;
    int afterEdit;
    int afterSend;
    int afterWrite;
};

// Setup, read the record, edit it, write it back, Supervise. A failure after the Setup
// switch tries once to return the device to Supervise and returns the first failure.
uint32_t rewrite(CAbstractKivCmd& command, const char* location, const Edit& edit, const Progress& progress,
                 const TimeSource& timeSource);

}  // namespace systemRecord
}  // namespace kivUtilities
