// The firmware program of a device (FWVersion byte 7): it selects the message set, the
// spectrum parser and the parameter-set class.
#pragma once

#include <cstdint>

namespace nKIV {

enum class ProgramType : uint8_t {
    Standard = 0,
    BSP = 1,
    ExtSub = 2,
    Stream = 3,
    Tesmar = 4,
    Drul = 5,
    Fieldbus = 6,
};

}  // namespace nKIV
