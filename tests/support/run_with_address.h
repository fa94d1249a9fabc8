// Runs a host program against a device the caller plays: the program gets the device's
// address as its last argument, as it would be given a real device's.
#pragma once

#include <string>

namespace kivtest {

// Runs `arguments[0..count)` with `address` appended, waits for it and gives its exit
// status (1 when it did not exit normally, 2 when it could not be started).
int runWithAddress(char** arguments, int count, const std::string& address);

}  // namespace kivtest
