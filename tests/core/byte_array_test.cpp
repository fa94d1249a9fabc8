#include "core/byte_array.h"

#include <gtest/gtest.h>

#include <functional>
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

TEST(ByteArrayReaders, CallbackArgumentMayBeLeftOut) {
    const ByteArray data{0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    uint32_t offset = 0;
    EXPECT_EQ(ByteArray::readUInt32(data, offset), 0x12345678u);
    EXPECT_FLOAT_EQ(ByteArray::readFloat(data, offset), 1.0f);
    offset = 0;
    EXPECT_EQ(ByteArray::readUInt8(data, offset), 0x78);
    EXPECT_EQ(ByteArray::readUInt16(data, offset), 0x3456);
    EXPECT_EQ(ByteArray::readBytes(data, offset, 2), (ByteArray{0x12, 0x00}));
    try {
        ByteArray::readUInt32(data, offset);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Offset is out of range");
    }
    EXPECT_EQ(offset, 5u);
}

TEST(ByteArrayReaders, CallbackMayThrowItsOwnError) {
    const ByteArray data{1};
    uint32_t offset = 0;
    EXPECT_THROW(ByteArray::readUInt16(data, offset, [] { throw 0x84000003u; }), uint32_t);
}

TEST(ByteArrayReaders, EveryReaderFailsExactlyWhenItsWidthPassesTheEnd) {
    const ByteArray data(8, 0xAB);
    struct Case {
        const char* reader;
        uint32_t width;
        std::function<void(uint32_t&, ByteArray::ErrorCallback)> read;
    };
    const Case cases[] = {
        {"readUInt8", 1, [&](uint32_t& o, ByteArray::ErrorCallback e) { ByteArray::readUInt8(data, o, e); }},
        {"readUInt16", 2, [&](uint32_t& o, ByteArray::ErrorCallback e) { ByteArray::readUInt16(data, o, e); }},
        {"readUInt32", 4, [&](uint32_t& o, ByteArray::ErrorCallback e) { ByteArray::readUInt32(data, o, e); }},
        {"readFloat", 4, [&](uint32_t& o, ByteArray::ErrorCallback e) { ByteArray::readFloat(data, o, e); }},
        {"readBytes(3)", 3, [&](uint32_t& o, ByteArray::ErrorCallback e) { ByteArray::readBytes(data, o, 3, e); }},
    };
    for (const Case& c : cases) {
        const uint32_t lastFit = 8 - c.width;
        uint32_t offset = lastFit;
        int calls = 0;
        c.read(offset, [&] { ++calls; });
        EXPECT_EQ(offset, 8u) << c.reader;
        EXPECT_EQ(calls, 0) << c.reader;

        for (uint32_t start : {lastFit + 1, 8u, 0xFFFFFFFFu - c.width + 1, 0xFFFFFFFFu}) {
            offset = start;
            bool thrown = false;
            try {
                c.read(offset, [&] {
                    EXPECT_FALSE(thrown) << "the callback runs before the throw";
                    ++calls;
                });
            } catch (const std::out_of_range& e) {
                thrown = true;
                EXPECT_STREQ(e.what(), "Offset is out of range");
            }
            EXPECT_TRUE(thrown) << c.reader << " at " << start;
            EXPECT_EQ(offset, start) << c.reader;
        }
        EXPECT_EQ(calls, 4) << c.reader;
        uint32_t withoutCallback = 8;
        EXPECT_THROW(c.read(withoutCallback, nullptr), std::out_of_range) << c.reader;
    }
}

TEST(ByteArrayReaders, ReadsUnalignedValuesAndCopiesBytes) {
    const ByteArray data{0xEE, 0x00, 0x00, 0x20, 0xC1, 0x01, 0x02, 0x03};
    uint32_t offset = 1;
    EXPECT_EQ(ByteArray::readFloat(data, offset, nullptr), -10.0f);
    EXPECT_EQ(offset, 5u);
    const ByteArray copy = ByteArray::readBytes(data, offset, 3, nullptr);
    EXPECT_EQ(copy, (ByteArray{0x01, 0x02, 0x03}));
    EXPECT_EQ(offset, 8u);
    EXPECT_TRUE(ByteArray::readBytes(data, offset, 0, nullptr).empty()) << "nothing to read at the end is no error";
    offset = 2;
    EXPECT_EQ(ByteArray::readUInt32(data, offset, nullptr), 0x01C12000u);
}

TEST(ByteArrayAppenders, WriteLittleEndian) {
    ByteArray data;
    data.appendUInt8(0x01);
    data.appendUInt16(0x0302);
    data.appendUInt32(0x07060504);
    const uint8_t tail[] = {0x08, 0x09};
    data.appendBytes(tail, sizeof tail);
    EXPECT_EQ(data, (ByteArray{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace kivUtilities
