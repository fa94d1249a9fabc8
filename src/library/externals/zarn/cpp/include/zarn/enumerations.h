// The library's own copies of the schema's enumerations. Each named value equals the
// schema's; 0x80000000 (the most negative 32-bit value) marks an unset value, which the
// schema does not have. Plain values, no state.
#pragma once

#include <cstdint>

namespace ruk {
namespace zarn {

constexpr int32_t kUnsetEnum = INT32_MIN;

enum DataType : int32_t {
    DATA_OBJECT = 0,
    DATA_SUBOBJECT = 1,
    DATA_HISTORY = 2,
    DATA_IO = 3,
    DATA_COUNTER = 4,
    DATA_SPECTRUM = 5,
    DATA_RAW = 6,
    DATA_RAW_TESMAR = 7,
    DATA_OTHER = 20,
    DATA_INVALID = 10000,
    DATA_UNSET = kUnsetEnum,
};

enum PhysicalDimension : int32_t {
    DIMENSION_NONE = 0,
    DIMENSION_ACCELERATION = 1,
    DIMENSION_VELOCITY = 2,
    DIMENSION_DISPLACEMENT = 3,
    DIMENSION_ROTATIONAL_SPEED = 4,
    DIMENSION_FREQUENCY = 5,
    DIMENSION_TIME = 6,
    DIMENSION_DIGITAL = 7,
    DIMENSION_INVALID = 100000,
    DIMENSION_UNSET = kUnsetEnum,
};

enum TriggerType : int32_t {
    TRIGGER_ANALOGUE = 0,
    TRIGGER_EXTERNAL = 1,
    TRIGGER_CONSTANT = 2,
    TRIGGER_DYNAMIC = 3,
    TRIGGER_INVALID = 100000,
    TRIGGER_UNSET = kUnsetEnum,
};

enum AnalysingMethod : int32_t {
    METHOD_FFT = 0,
    METHOD_H_FFT = 1,
    METHOD_INVALID = 100000,
    METHOD_UNSET = kUnsetEnum,
};

enum ValueComputingType : int32_t {
    VALUE_ABSOLUTE = 0,
    VALUE_RELATIVE = 1,
    VALUE_INVALID = 100000,
    VALUE_UNSET = kUnsetEnum,
};

enum DataRangeType : int32_t {
    RANGE_DIRECT = 0,
    RANGE_REVERSE = 1,
    RANGE_INVALID = 100000,
    RANGE_UNSET = kUnsetEnum,
};

enum DeviceFamily : int32_t {
    DEVICE_KIV = 0,
    DEVICE_PEX = 1,
    DEVICE_INVALID = 10000,
    DEVICE_UNSET = kUnsetEnum,
};

enum ObjectType : int32_t {
    OBJECT_UNBALANCE = 0,
    OBJECT_BEARING = 1,
    OBJECT_FREQUENCY_A_RMS = 2,
    OBJECT_FREQUENCY_V_RMS = 3,
    OBJECT_FREQUENCY_D_RMS = 4,
    OBJECT_TIME_A_RMS = 5,
    OBJECT_TIME_V_RMS = 6,
    OBJECT_TIME_A_PEAK = 7,
    OBJECT_UPPER_LIMIT = 8,
    OBJECT_LOWER_LIMIT = 9,
    OBJECT_OTHER = 20,
    OBJECT_INVALID = 100000,
    OBJECT_UNSET = kUnsetEnum,
};

enum CounterType : int32_t {
    COUNTER_KIV_UPTIME = 0,
    COUNTER_ANALOGUE_RUNTIME = 1,
    COUNTER_DIGITAL_RUNTIME = 2,
    COUNTER_OBJECT_STATE = 3,
    COUNTER_TOTALISATOR = 4,
    COUNTER_INVALID = 100000,
    COUNTER_UNSET = kUnsetEnum,
};

enum IOType : int32_t {
    IO_DYNAMIC_INPUT = 0,
    IO_ANALOGUE_INPUT = 1,
    IO_EXTERNAL_INPUT = 2,
    IO_DIGITAL_IN = 3,
    IO_DIGITAL_OUT = 4,
    IO_ANALOG_OUT = 5,
    IO_LED = 6,
    IO_INVALID = 100000,
    IO_UNSET = kUnsetEnum,
};

enum HistoryDataType : int32_t {
    HISTORY_OBJECT_VALUE = 0,
    HISTORY_AVERAGE = 1,
    HISTORY_SPEED = 2,
    HISTORY_REFERENCE = 3,
    HISTORY_INVALID = 100000,
    HISTORY_UNSET = kUnsetEnum,
};

}  // namespace zarn
}  // namespace ruk
