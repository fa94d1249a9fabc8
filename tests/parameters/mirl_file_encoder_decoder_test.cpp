/*
 * Builds block bytes by hand and through the encoder, decodes them with CMirlFileEncoderDecoder
 * and compares result codes and messages. Two layouts are covered: request/response pairs behind a
 * 48-byte version record, and a flat message list behind version and counter fields. The helpers
 * let stated counts and lengths disagree with the bytes that follow, which the tables of malformed
 * data rely on. The last tests check which blocks of a whole file get decoded, and the fixed
 * record size per message id.
 */
#include "parameters/mirl_file_encoder_decoder.h"

#include <gtest/gtest.h>

#include <map>

#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "parameters/record_sizes.h"
#include "protocol/message_catalogue.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using namespace testing;
using Codec = CMirlFileEncoderDecoder;

// Puts the format byte at offset 0, 48 filler version bytes at 1 to 48 and the count at 49 to 52,
// so a block without records has 53 bytes. The count is taken as given and not derived from the
// records, so a test can claim more pairs than it supplies.
ByteArray rawBlock(uint32_t count, const ByteArray& records = {}, uint8_t format = 1) {
    ByteArray data;
    data.appendUInt8(format);
    data.resize(49, 0x11);
    data.appendUInt32(count);
    data.insert(data.end(), records.begin(), records.end());
    return data;
}

ByteArray operator+(ByteArray a, const ByteArray& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 8-byte header of id, index and length comes first. The length is whatever the caller passes
// and may contradict the payload.
ByteArray messageRecord(uint16_t id, uint16_t index, uint32_t length, const ByteArray& payload) {
    ByteArray out;
    out.appendUInt16(id);
    out.appendUInt16(index);
    out.appendUInt32(length);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TEST(MirlBlockReadFromDevice, EncodesVersionCountAndRecords) {
    const MessagePairs pairs = {
        {CKivMessageInstance(3, 0, ByteArray()), CKivMessageInstance(2, 0, versionRecord(0x906, 0, 9))},
        {CKivMessageInstance(29, 7, ByteArray()), acknowledge(29, 7, -5)},
        {CKivMessageInstance(), CKivMessageInstance()},
    };
    const ByteArray data = Codec::encodeBlock_KivParameterRawMessagesReadFromDevice(pairs);
    // That is 53 bytes before the records, then 64, 24 and 16 for the three pairs, 157 in all. The
    // requests have no payload and cost only their 8-byte header.
    ASSERT_EQ(data.size(), 1u + 48 + 4 + (8 + 8 + 48) + (8 + 8 + 8) + 16);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(ByteArray(data.begin() + 1, data.begin() + 49), versionRecord(0x906, 0, 9));
    EXPECT_EQ(ByteArray(data.begin() + 49, data.begin() + 53), (ByteArray{3, 0, 0, 0}));
    // A default-constructed message is stored as id and index 0xFFFF with length 0. It still takes
    // 8 bytes, so the pair keeps both of its records.
    const ByteArray none{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(ByteArray(data.end() - 16, data.end() - 8), none);
    EXPECT_EQ(ByteArray(data.end() - 8, data.end()), none);
    const auto decoded = Codec::decodeBlock_KivParameterRawMessagesReadFromDevice(data);
    ASSERT_EQ(decoded.first, 0u);
    EXPECT_EQ(decoded.second, pairs);
}

TEST(MirlBlockReadFromDevice, MissingVersionGivesZeroRecordAndAWarning) {
    // The capture must be alive before the encoder runs. No response here has id 2, the one that
    // supplied the version bytes in the test above.
    TraceCapture trace;
    const ByteArray data = Codec::encodeBlock_KivParameterRawMessagesReadFromDevice(
        {{CKivMessageInstance(5, 0, ByteArray()), record(4, 0)}});
    EXPECT_TRUE(trace.has(trace::kWarning, "Missing version message"));
    for (size_t i = 1; i < 49; ++i) ASSERT_EQ(data[i], 0) << i;
}

TEST(MirlBlockReadFromDevice, MalformedDataGivesTheCodeOfItsCase) {
    // Cutting 3 of 61 bytes leaves 5 of the 8 header bytes of the only record.
    ByteArray truncatedRecord = rawBlock(1, messageRecord(3, 0, 0, {}));
    truncatedRecord.resize(truncatedRecord.size() - 3);
    ByteArray fiftyTwo = rawBlock(0);
    fiftyTwo.resize(52);
    struct Case {
        const char* name;
        ByteArray data;
        uint32_t expected;
    };
    // Bytes that run out give ERR_FILE_READ, while a complete record whose size does not fit its
    // id gives ERR_INVALID_DATA: id 28 needs 100 bytes, so 99 and 101 both fail. The huge lengths
    // probe 32-bit wraparound, since 0xFFFFFFF8 plus an 8-byte header is 0 and would pass a bounds
    // check on the wrapped sum. Format 0 is expected to give the same code as format 2.
    const Case cases[] = {
        {"empty", {}, ResultCode::ERR_FILE_READ},
        {"format 0", rawBlock(0, {}, 0), ResultCode::ERR_PROJECT_NEWER},
        {"format 2", rawBlock(0, {}, 2), ResultCode::ERR_PROJECT_NEWER},
        {"52 bytes", fiftyTwo, ResultCode::ERR_FILE_READ},
        {"version record cut", ByteArray{1, 0, 0}, ResultCode::ERR_FILE_READ},
        {"count 0xFFFFFFFF in a short block", rawBlock(0xFFFFFFFF, messageRecord(3, 0, 0, {})), ResultCode::ERR_FILE_READ},
        {"count one too many", rawBlock(2, messageRecord(3, 0, 0, {}) + messageRecord(2, 0, 48, ByteArray(48))),
         ResultCode::ERR_FILE_READ},
        {"payload length 0xFFFFFFF8", rawBlock(1, messageRecord(3, 0, 0xFFFFFFF8, ByteArray(20))), ResultCode::ERR_FILE_READ},
        {"payload length 0xFFFFFFFF", rawBlock(1, messageRecord(3, 0, 0xFFFFFFFF, ByteArray(20))), ResultCode::ERR_FILE_READ},
        {"record header cut", truncatedRecord, ResultCode::ERR_FILE_READ},
        {"object record of 99 bytes", rawBlock(1, messageRecord(29, 0, 0, {}) + messageRecord(28, 0, 99, ByteArray(99))),
         ResultCode::ERR_INVALID_DATA},
        {"object record of 101 bytes",
         rawBlock(1, messageRecord(29, 0, 0, {}) + messageRecord(28, 0, 101, ByteArray(101))), ResultCode::ERR_INVALID_DATA},
        {"acknowledgement of 6 bytes", rawBlock(1, messageRecord(29, 0, 0, {}) + messageRecord(0, 0, 6, ByteArray(6))),
         ResultCode::ERR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        const auto decoded = Codec::decodeBlock_KivParameterRawMessagesReadFromDevice(c.data);
        EXPECT_EQ(decoded.first, c.expected) << c.name;
        // No pairs may come back from a failed decode, even if the first was complete, as in the
        // case whose count is one too many.
        EXPECT_TRUE(decoded.second.empty()) << c.name;
    }
    EXPECT_THROW(Codec::decodeBlock_KivParameterRawMessagesReadFromDevice_throw(rawBlock(0, {}, 0)), uint32_t);
}

TEST(MirlBlockReadFromDevice, ShortestBlockAndTrailingBytes) {
    EXPECT_EQ(Codec::decodeBlock_KivParameterRawMessagesReadFromDevice(rawBlock(0)).first, 0u);
    EXPECT_EQ(rawBlock(0).size(), 53u);
    ByteArray trailing = rawBlock(1, messageRecord(5, 0, 0, {}) + messageRecord(4, 0, 256, ByteArray(256, 3)));
    trailing.insert(trailing.end(), {9, 9, 9});
    const auto decoded = Codec::decodeBlock_KivParameterRawMessagesReadFromDevice(trailing);
    ASSERT_EQ(decoded.first, 0u);
    ASSERT_EQ(decoded.second.size(), 1u);
    EXPECT_EQ(decoded.second[0].response, CKivMessageInstance(4, 0, ByteArray(256, 3)));
    // Variable-size and unknown ids keep whatever length they carry.
    const auto variable = Codec::decodeBlock_KivParameterRawMessagesReadFromDevice(
        rawBlock(1, messageRecord(201, 0, 5, ByteArray(5)) + messageRecord(500, 1, 3, ByteArray(3))));
    EXPECT_EQ(variable.first, 0u);
}

// Each field gets a different value, so a decoder that swapped two of them would fail the
// comparisons below.
LomtoolParameterBlock sampleLomtool() {
    LomtoolParameterBlock block;
    block.minFirmwareVersion = 0x900;
    block.maxFirmwareVersion = 0x921;
    block.minFieldbusProtocolVersion = 0x100;
    block.maxFieldbusProtocolVersion = 0x200;
    block.warningCount = 2;
    block.errorCount = 1;
    block.messages = {record(28, 3), record(30, 100)};
    return block;
}

TEST(MirlBlockCreatedByLomtool, DecodesFieldsAndMessages) {
    ByteArray data = lomtoolBlock(sampleLomtool());
    data.push_back(0x42);  // bytes after the last record are ignored
    const auto decoded = Codec::decodeBlock_KivParameterRawMessagesCreatedByLomtool(data);
    ASSERT_EQ(decoded.first, 0u);
    const LomtoolParameterBlock& block = decoded.second;
    EXPECT_EQ(block.minFirmwareVersion, 0x900u);
    EXPECT_EQ(block.maxFirmwareVersion, 0x921u);
    EXPECT_EQ(block.minFieldbusProtocolVersion, 0x100u);
    EXPECT_EQ(block.maxFieldbusProtocolVersion, 0x200u);
    EXPECT_EQ(block.warningCount, 2u);
    EXPECT_EQ(block.errorCount, 1u);
    EXPECT_EQ(block.messages, sampleLomtool().messages);
}

TEST(MirlBlockCreatedByLomtool, MalformedDataGivesTheCodeOfItsCase) {
    ByteArray hugeCount = lomtoolBlock(LomtoolParameterBlock());
    // The message count sits at offsets 25 to 28, behind the format byte and 24 bytes of fields.
    hugeCount[25] = hugeCount[26] = hugeCount[27] = hugeCount[28] = 0xFF;
    ByteArray fieldsCut = lomtoolBlock(LomtoolParameterBlock());
    fieldsCut.resize(20);
    LomtoolParameterBlock wrongSize;
    wrongSize.messages = {CKivMessageInstance(10, 0, ByteArray(91))};
    ByteArray hugeLength = lomtoolBlock(LomtoolParameterBlock());
    hugeLength[25] = 1;
    // One record header with id 28, index 0 and length 0xFFFFFFF8, low byte first, then just three
    // payload bytes. Records stand alone in this layout, so a count of 1 means one message and not
    // a pair.
    hugeLength.insert(hugeLength.end(), {28, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    struct Case {
        const char* name;
        ByteArray data;
        uint32_t expected;
    };
    const Case cases[] = {
        {"format 1", lomtoolBlock(sampleLomtool(), 1), ResultCode::ERR_PROJECT_OLDER},
        {"format 0", lomtoolBlock(sampleLomtool(), 0), ResultCode::ERR_PROJECT_OLDER},
        {"format 3", lomtoolBlock(sampleLomtool(), 3), ResultCode::ERR_PROJECT_NEWER},
        {"empty", {}, ResultCode::ERR_FILE_READ},
        {"fields cut", fieldsCut, ResultCode::ERR_FILE_READ},
        {"count 0xFFFFFFFF", hugeCount, ResultCode::ERR_FILE_READ},
        {"length 0xFFFFFFF8", hugeLength, ResultCode::ERR_FILE_READ},
        {"sensor record of 91 bytes", lomtoolBlock(wrongSize), ResultCode::ERR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        const auto decoded = Codec::decodeBlock_KivParameterRawMessagesCreatedByLomtool(c.data);
        EXPECT_EQ(decoded.first, c.expected) << c.name;
        // The sample carries 0x921 here, so in the format cases a zero shows that the fields of a
        // rejected block are not handed out.
        EXPECT_EQ(decoded.second.maxFirmwareVersion, 0u) << c.name;
        EXPECT_TRUE(decoded.second.messages.empty()) << c.name;
    }
}

TEST(MirlDecodeAllBlocks, ChecksOnlyTheListedTypes) {
    CMirlFile file;
    file.blocks.push_back({1, rawBlock(0)});
    file.blocks.push_back({2, ByteArray{1, 2, 3}});
    file.blocks.push_back({3, lomtoolBlock(sampleLomtool())});
    file.blocks.push_back({7, ByteArray{9}});
    // The type 7 block makes the call fail once its type is listed, as the third call shows; left
    // off the list, it has no effect.
    EXPECT_EQ(Codec::decodeAllBlocks(file, {1, 3}), 0u);
    EXPECT_EQ(Codec::decodeAllBlocks(file, {2}), 0u);
    EXPECT_EQ(Codec::decodeAllBlocks(file, {1, 7}), ResultCode::ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Codec::decodeAllBlocks(file, {8}), 0u) << "a listed type without blocks is no error";
    // This block follows a good one of the same type, so the check has to go on past the first
    // block of a listed type.
    file.blocks.push_back({3, lomtoolBlock(sampleLomtool(), 3)});
    EXPECT_EQ(Codec::decodeAllBlocks(file, {1, 3}), ResultCode::ERR_PROJECT_NEWER);
    file.blocks.insert(file.blocks.begin(), MirlBlock{1, rawBlock(0, {}, 0)});
    EXPECT_EQ(Codec::decodeAllBlocks(file, {3, 1}), ResultCode::ERR_PROJECT_NEWER);
    EXPECT_EQ(Codec::decodeAllBlocks(file, {}), 0u);
}

TEST(MirlRecordSizes, SharedIdsAgreeAndParameterRecordsAreFixed) {
    std::map<uint16_t, uint32_t> sizes;
    for (const nKIV::CatalogueRow* row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row) {
        if (row->rule.isVariable()) continue;
        // An existing entry is left alone by emplace, so the iterator points to the size first
        // seen for this id, and a later row with another size fails the comparison. Rows giving
        // 100 and then 96 for one id would compare 100 with 96.
        const auto inserted = sizes.emplace(row->id, row->rule.capacity);
        EXPECT_EQ(inserted.first->second, row->rule.capacity) << row->record;
    }
    struct Case {
        uint16_t id;
        uint32_t size;
    };
    for (const Case& c : {Case{0, 8}, Case{2, 48}, Case{28, 100}, Case{30, 80}, Case{32, 76}, Case{73, 256},
                          Case{80, 4}, Case{84, 36}}) {
        uint32_t size = 0;
        ASSERT_TRUE(fixedPayloadSize(c.id, size)) << c.id;
        EXPECT_EQ(size, c.size) << c.id;
    }
    uint32_t size = 0;
    EXPECT_FALSE(fixedPayloadSize(29, size)) << "request ids carry no record";
    EXPECT_FALSE(fixedPayloadSize(201, size)) << "variable records are not fixed";
}

}  // namespace
}  // namespace kivUtilities
