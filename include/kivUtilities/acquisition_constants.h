// The sample count that a host passes to a raw-data or Tesmar start to stream until stop.
#pragma once

#include <cstdint>

namespace kivUtilities {

constexpr uint64_t UnlimitedSamples = 0;

}  // namespace kivUtilities
