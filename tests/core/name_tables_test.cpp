#include "core/name_tables.h"

#include <gtest/gtest.h>

namespace kivUtilities {
namespace {

TEST(NameTables, DeviceTypeNamesByCode) {
    const char* const expected[] = {"KIVA", "KIVB", "KIVBE", "KIVC", "KIVD", "KIVF", "KIVG", "KIVH", "KIVJ", "KIVK"};
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(deviceTypeAsString(static_cast<uint8_t>(code)), code < 10 ? expected[code] : "unknown") << code;
}

TEST(NameTables, FirmwareTypeNamesByCode) {
    const char* const expected[] = {"Standard", "BSP", "ExtSub", "Stream", "Tesmar", "Drul", "Fieldbus"};
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(firmwareTypeAsString(static_cast<uint8_t>(code)), code < 7 ? expected[code] : "Unknown program")
            << code;
}

}  // namespace
}  // namespace kivUtilities
