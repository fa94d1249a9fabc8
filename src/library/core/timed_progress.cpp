/*
 * Reports progress through CCallBackHandler, from 0 at construction to 100 at destruction. In
 * between, tick compares the clock with the time of the last report and sends the next value when
 * it is due; report can also be called directly and restarts that wait.
 */
#include "core/timed_progress.h"

#include <algorithm>
#include <chrono>

#include "core/callback_handler.h"

namespace kivUtilities {
namespace {
constexpr int64_t kTicksPerMs = 10000;
}

int64_t CTimedProgress::systemNow() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

CTimedProgress::CTimedProgress(int64_t durationSeconds, ProgressFunction progress, WaitFunction wait,
                               Clock clock)
    : progress(std::move(progress)),
      wait(std::move(wait)),
      duration(durationSeconds),
      step(durationSeconds >= 20 ? 5 : 10),
      interval(durationSeconds / step * 1000),
      now(clock ? std::move(clock) : Clock(&CTimedProgress::systemNow)) {
    // The parameter was moved from above, so the member must be named explicitly.
    CCallBackHandler::instance().progress(0, this->progress);
    lastStepTime = now();
    next = static_cast<int8_t>(step);
}

CTimedProgress::~CTimedProgress() {
    CCallBackHandler& handler = CCallBackHandler::instance();
    handler.progress(100, progress);
    lastStepTime = now();
    next = static_cast<int8_t>(step + 100);
    handler.processQueue();
}

void CTimedProgress::report(int8_t percent) {
    CCallBackHandler::instance().progress(std::min<int8_t>(percent, 100), progress);
    lastStepTime = now();
    next = static_cast<int8_t>(step + percent);
}

void CTimedProgress::tick() {
    // Sends at most one step per call, however late it is; once next reaches 100, the final value
    // is left to the destructor.
    if (lastStepTime + interval * kTicksPerMs < now() && next < 100) report(next);
    if (wait) wait();
}

}  // namespace kivUtilities
