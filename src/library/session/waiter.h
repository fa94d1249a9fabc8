// The wait function behind an IWaiter argument of the session's and the scanner's listener
// twins: one that calls IWaiter::wait, or none for a null pointer; and the one pass of a
// polling wait loop that calls it. Stateless.
#pragma once

#include <exception>
#include <string>

#include "core/trace.h"
#include "kivUtilities/callbacks.h"
#include "platform/thread.h"

namespace kivUtilities {

inline WaitFunction waitFunctionOf(IWaiter* waiter) {
    if (!waiter) return WaitFunction();
    return [waiter] { waiter->wait(); };
}

// Calls the wait function, or sleeps when there is none. A wait function that throws (an
// unconnected host waiter among them) is dropped for the rest of the loop, which goes on
// sleeping: leaving the loop early would abandon a command that still reports into it.
inline void waitOnce(WaitFunction& wait, int sleepMs, const char* where) {
    if (wait) {
        try {
            wait();
            return;
        } catch (const std::exception& e) {
            KIV_TRACE_ERROR(where, std::string("the wait function threw; waiting without it: ") + e.what());
        } catch (...) {
            KIV_TRACE_ERROR(where, "the wait function threw; waiting without it");
        }
        wait = nullptr;
    }
    platform::sleepFor(sleepMs);
}

}  // namespace kivUtilities
