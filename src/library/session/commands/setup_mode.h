// The way back to normal operation for commands that change the device's configuration
// between a switch to Setup and one back to Supervise.
#pragma once

#include <cstdint>

namespace kivUtilities {

class CAbstractKivCmd;

// After a failure that followed the switch to Setup: one attempt, without retries, to
// return the device to Supervise, so that a refused or lost write does not leave it out
// of normal operation. The first failure stays the result; a terminated command sends
// nothing more.
uint32_t leaveSetupAfterFailure(CAbstractKivCmd& command, uint32_t failure);

}  // namespace kivUtilities
