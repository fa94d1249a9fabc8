// Constants that a host passes to or reads from the measurement readers and the Tesmar
// setup.
#pragma once

#include <cstdint>

namespace kivUtilities {

// As the sample count of a raw-data or Tesmar start: stream until stop.
constexpr uint64_t UnlimitedSamples = 0;

// Sensor scale and offset defaults of the Tesmar setup.
constexpr double DEFAULT_SCALE_SENSOR = 245.166;
constexpr double DEFAULT_SCALE_IEPE = 490.5;
constexpr double DEFAULT_OFFSET_SENSOR = 0.0;
// For the host only; the library sends an offset only for sensors in mode 1.
constexpr double DEFAULT_OFFSET_DC = 343.2;

}  // namespace kivUtilities
