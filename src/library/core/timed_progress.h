// CTimedProgress: turns the known duration of an operation (a device reboot) into evenly
// spaced progress values, reported through the callback queue. A stack value of the
// operation that waits; used on that one thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "kivUtilities/callbacks.h"

namespace kivUtilities {

class CTimedProgress {
public:
    // Wall-clock time in 100-nanosecond units; replaceable so that tests need not wait.
    using Clock = std::function<int64_t()>;
    static int64_t systemNow();

    // Reports 0 at once; the step is 5 percent for 20 s and more, else 10.
    CTimedProgress(int64_t durationSeconds, ProgressFunction progress, WaitFunction wait,
                   Clock clock = &CTimedProgress::systemNow);
    // Reports 100 and drains the callback queue on the destroying thread.
    ~CTimedProgress();

    CTimedProgress(const CTimedProgress&) = delete;
    CTimedProgress& operator=(const CTimedProgress&) = delete;

    void report(int8_t percent);
    // Called in place of the caller's wait function: reports the next step once the
    // interval has passed, then calls the wrapped wait function.
    void tick();

    uint8_t stepPercent() const { return step; }
    int64_t intervalMs() const { return interval; }
    int64_t durationSeconds() const { return duration; }

private:
    ProgressFunction progress;
    WaitFunction wait;
    int64_t duration;
    int64_t lastStepTime = 0;
    int8_t next = 0;
    uint8_t step;
    int64_t interval;
    Clock now;
};

}  // namespace kivUtilities
