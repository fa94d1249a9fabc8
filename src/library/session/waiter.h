// The wait function behind an IWaiter argument of the session's and the scanner's listener
// twins: one that calls IWaiter::wait, or none for a null pointer. Stateless.
#pragma once

#include "kivUtilities/callbacks.h"

namespace kivUtilities {

inline WaitFunction waitFunctionOf(IWaiter* waiter) {
    if (!waiter) return WaitFunction();
    return [waiter] { waiter->wait(); };
}

}  // namespace kivUtilities
