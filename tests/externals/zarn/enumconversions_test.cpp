#include "zarn/enumconversions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ruk {
namespace zarn {
namespace {

struct Case {
    int32_t value;
    bool ok;
    int32_t toSchema;
    int32_t fromSchema;
};

template <class Library, class Schema>
void check(const char* what, const Case& c) {
    bool ok = !c.ok;
    EXPECT_EQ(static_cast<int32_t>(toZarn(static_cast<Library>(c.value), ok)), c.toSchema)
        << what << " to schema " << c.value;
    EXPECT_EQ(ok, c.ok) << what << " to schema " << c.value;
    ok = !c.ok;
    EXPECT_EQ(static_cast<int32_t>(fromZarn(static_cast<Schema>(c.value), ok)), c.fromSchema)
        << what << " from schema " << c.value;
    EXPECT_EQ(ok, c.ok) << what << " from schema " << c.value;
}

TEST(EnumConversions, DataType) {
    const Case cases[] = {
        {0, true, 0, 0},          {2, true, 2, 2},          {7, true, 7, 7},
        {8, false, 10000, INT32_MIN}, {20, false, 10000, INT32_MIN},
        {10000, false, 10000, INT32_MIN}, {-1, false, 10000, INT32_MIN},
        {INT32_MIN, false, 10000, INT32_MIN},
    };
    for (const Case& c : cases) check<DataType, Zarn::DataType>("DataType", c);
}

TEST(EnumConversions, IOType) {
    const Case cases[] = {
        {0, true, 0, 0},   {1, true, 1, 1},   {6, true, 6, 6},
        {7, false, 100000, INT32_MIN}, {100000, false, 100000, INT32_MIN},
        {INT32_MIN, false, 100000, INT32_MIN},
    };
    for (const Case& c : cases) check<IOType, Zarn::IOType>("IOType", c);
}

TEST(EnumConversions, HistoryDataType) {
    const Case cases[] = {
        {0, true, 0, 0},   {3, true, 3, 3},
        {4, false, 100000, INT32_MIN}, {100000, false, 100000, INT32_MIN},
        {INT32_MIN, false, 100000, INT32_MIN}, {-7, false, 100000, INT32_MIN},
    };
    for (const Case& c : cases) check<HistoryDataType, Zarn::HistoryDataType>("HistoryDataType", c);
}

TEST(LibraryEnumerations, NamedValuesEqualTheSchemas) {
    static_assert(DATA_RAW_TESMAR == static_cast<int>(Zarn::DATA_RAW_TESMAR), "");
    static_assert(DATA_OTHER == static_cast<int>(Zarn::DATA_OTHER), "");
    static_assert(DIMENSION_DIGITAL == static_cast<int>(Zarn::DIMENSION_DIGITAL), "");
    static_assert(TRIGGER_DYNAMIC == static_cast<int>(Zarn::TRIGGER_DYNAMIC), "");
    static_assert(METHOD_H_FFT == static_cast<int>(Zarn::METHOD_H_FFT), "");
    static_assert(VALUE_RELATIVE == static_cast<int>(Zarn::VALUE_RELATIVE), "");
    static_assert(RANGE_REVERSE == static_cast<int>(Zarn::RANGE_REVERSE), "");
    static_assert(DEVICE_PEX == static_cast<int>(Zarn::DEVICE_PEX), "");
    static_assert(OBJECT_OTHER == static_cast<int>(Zarn::OBJECT_OTHER), "");
    static_assert(COUNTER_TOTALISATOR == static_cast<int>(Zarn::COUNTER_TOTALISATOR), "");
    static_assert(IO_LED == static_cast<int>(Zarn::IO_LED), "");
    static_assert(HISTORY_REFERENCE == static_cast<int>(Zarn::HISTORY_REFERENCE), "");
    static_assert(sizeof(DataType) == 4 && DATA_UNSET == INT32_MIN, "");
    static_assert(static_cast<uint32_t>(DEVICE_UNSET) == 0x80000000u, "");
    SUCCEED();
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
