// Conversions between the library's enumerations and the schema's (package Zarn). Each
// sets `ok` to whether the value is one the file format accepts; plain functions without
// state.
#pragma once

#include "Common.pb.h"
#include "zarn/enumerations.h"

namespace ruk {
namespace zarn {

// Valid both ways: 0 to 7. Other library values give DATA_INVALID, other schema values
// (DATA_OTHER among them) give DATA_UNSET.
Zarn::DataType toZarn(DataType value, bool& ok);
DataType fromZarn(Zarn::DataType value, bool& ok);

// Valid both ways: 0 to 6; otherwise IO_INVALID or IO_UNSET.
Zarn::IOType toZarn(IOType value, bool& ok);
IOType fromZarn(Zarn::IOType value, bool& ok);

// Valid both ways: 0 to 3; otherwise HISTORY_INVALID or HISTORY_UNSET.
Zarn::HistoryDataType toZarn(HistoryDataType value, bool& ok);
HistoryDataType fromZarn(Zarn::HistoryDataType value, bool& ok);

}  // namespace zarn
}  // namespace ruk
