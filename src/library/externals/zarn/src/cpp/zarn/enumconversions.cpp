#include "zarn/enumconversions.h"

namespace ruk {
namespace zarn {
namespace {

// Valid values map to themselves.
template <class To, class From>
To convert(From value, int32_t last, To invalid, bool& ok) {
    const int32_t number = static_cast<int32_t>(value);
    ok = number >= 0 && number <= last;
    return ok ? static_cast<To>(number) : invalid;
}

}  // namespace

Zarn::DataType toZarn(DataType value, bool& ok) {
    return convert(value, DATA_RAW_TESMAR, Zarn::DATA_INVALID, ok);
}

DataType fromZarn(Zarn::DataType value, bool& ok) {
    return convert(value, Zarn::DATA_RAW_TESMAR, DATA_UNSET, ok);
}

Zarn::IOType toZarn(IOType value, bool& ok) {
    return convert(value, IO_LED, Zarn::IO_INVALID, ok);
}

IOType fromZarn(Zarn::IOType value, bool& ok) {
    return convert(value, Zarn::IO_LED, IO_UNSET, ok);
}

Zarn::HistoryDataType toZarn(HistoryDataType value, bool& ok) {
    return convert(value, HISTORY_REFERENCE, Zarn::HISTORY_INVALID, ok);
}

HistoryDataType fromZarn(Zarn::HistoryDataType value, bool& ok) {
    return convert(value, Zarn::HISTORY_REFERENCE, HISTORY_UNSET, ok);
}

}  // namespace zarn
}  // namespace ruk
