#include "core/byte_array.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kivUtilities {
namespace {

TEST(ByteArrayReaders, ReadLittleEndianAndAdvance) {
    const ByteArray data{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    uint32_t offset = 0;
    EXPECT_EQ(ByteArray::readUInt8(data, offset, nullptr), 0x01);
    EXPECT_EQ(ByteArray::readUInt16(data, offset, nullptr), 0x1234);
    EXPECT_EQ(ByteArray::readUInt32(data, offset, nullptr), 0x12345678u);
    EXPECT_EQ(offset, 7u);
    EXPECT_FLOAT_EQ(ByteArray::readFloat(data, offset, nullptr), 1.0f);
    EXPECT_EQ(offset, 11u);
}

TEST(ByteArrayReaders, PastTheEndCallsCallbackThenThrows) {
    const ByteArray data{1, 2, 3};
    struct Case {
        uint32_t offset;
        uint32_t length;
    };
    for (const Case& c : {Case{0, 4}, Case{3, 1}, Case{2, 2}, Case{0xFFFFFFFFu, 2}, Case{1, 0xFFFFFFFFu}}) {
        uint32_t offset = c.offset;
        int calls = 0;
        try {
            ByteArray::readBytes(data, offset, c.length, [&] { ++calls; });
            FAIL() << "no exception for offset " << c.offset << " length " << c.length;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Offset is out of range");
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(offset, c.offset) << "a failed read must not move the offset";
    }
    uint32_t nearWrap = 0xFFFFFFFEu;
    EXPECT_THROW(ByteArray::readUInt32(data, nearWrap, nullptr), std::out_of_range);
}

TEST(ByteArrayReaders, CallbackMayThrowItsOwnError) {
    const ByteArray data{1};
    uint32_t offset = 0;
    EXPECT_THROW(ByteArray::readUInt16(data, offset, [] { throw 0x84000003u; }), uint32_t);
}

}  // namespace
}  // namespace kivUtilities
