// Display names of the device-model codes (DeviceType) and firmware program types
// (ProgramType). Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kivUtilities {

// "KIVA" ... "KIVK"; "unknown" for a code the table lacks.
std::string deviceTypeAsString(uint8_t deviceType);
// "Standard" ... "Fieldbus"; "Unknown program" for a code the table lacks.
std::string firmwareTypeAsString(uint8_t programType);

}  // namespace kivUtilities
