// The library's clocks: the steady clock for time-outs and response times.
// Stateless; callable from any thread.
#pragma once

#include <chrono>

namespace kivUtilities {
namespace platform {

using SteadyClock = std::chrono::steady_clock;

inline SteadyClock::time_point steadyNow() { return SteadyClock::now(); }

inline long long millisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

}  // namespace platform
}  // namespace kivUtilities
