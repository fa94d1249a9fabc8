// kivUtilities::IParametersTesmar: how a Tesmar device's four sensor channels and two
// auxiliary inputs are to be used, kept by the host and written to a connected device.
// Created through ICore::createParametersTesmar (or IParametersTesmar::create) and
// destroyed through this interface. No lock: the host serialises its own calls.
#pragma once

#include <cstdint>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

class IKiv;

constexpr double DEFAULT_SCALE_SENSOR = 245.166;
constexpr double DEFAULT_SCALE_IEPE = 490.5;
constexpr double DEFAULT_OFFSET_SENSOR = 0.0;
// For the host; the library sends an offset only for sensors in mode 1.
constexpr double DEFAULT_OFFSET_DC = 343.2;

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API IParametersTesmar {
public:
    struct Setup {
        static constexpr int Input_Count = 2;
        static constexpr int Sensor_Count = 4;

        struct Input {
            uint32_t mode = 0;  // 0: not used
        };
        struct Sensor {
            uint32_t mode = 2;  // 1, 2, 3 select a device sensor code; 0 and above 3 keep the device's
            float scale = static_cast<float>(DEFAULT_SCALE_SENSOR);
            float offset = static_cast<float>(DEFAULT_OFFSET_SENSOR);
            bool isIEPE = false;
        };

        Input input[Input_Count];
        Sensor sensor[Sensor_Count];
    };

    virtual ~IParametersTesmar() = default;
    virtual Result writeToDevice(IKiv* kiv, IWaiter* waiter) = 0;
    virtual Result writeToDevice(IKiv* kiv, WaitFunction waitFunction) = 0;
    // Sensor `index` (0..3) to mode 2 with the IEPE or the plain sensor scale; the offset
    // stays. Any other index changes nothing.
    virtual void setIEPE(int32_t index, bool isIEPE) = 0;
    virtual void setup(const Setup& setup) = 0;

    // Null when the library's core cannot be obtained.
    static IParametersTesmar* create();
};

}  // namespace kivUtilities
