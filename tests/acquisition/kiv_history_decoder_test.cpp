#include "acquisition/kiv_history_decoder.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/trace_capture.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

using Bytes = std::vector<uint8_t>;

// 2021-03-04 00:00:00 UTC, the base date of the test blocks.
constexpr int64_t kBase = 1614816000;

void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putF32(Bytes& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}
uint32_t header(uint32_t type, uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds) {
    return type << 29 | days << 17 | hours << 12 | minutes << 6 | seconds;
}

// A block with the base date 4.3.2021 and `records` from offset 8; the rest zero.
Bytes block(const Bytes& records, uint8_t day = 4, uint8_t month = 3, uint16_t year = 2021) {
    Bytes b(CKivHistoryDecoder::kBlockSize, 0);
    b[0] = day;
    b[1] = month;
    b[2] = static_cast<uint8_t>(year);
    b[3] = static_cast<uint8_t>(year >> 8);
    for (size_t i = 0; i < records.size() && 8 + i < b.size(); ++i) b[8 + i] = records[i];
    return b;
}

Bytes record(uint32_t head, Bytes rest) {
    Bytes r;
    putU32(r, head);
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
}

Bytes floats(std::initializer_list<float> values) {
    Bytes r;
    for (float f : values) putF32(r, f);
    return r;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

struct ObjectFields {
    uint8_t objectNumber;
    bool hasSpeed, isLevelValue, hasFlagByte2, baselineChanged, parameterChanged, hasAverage, isStatus, hasAuxValue1,
        hasAuxValue2;
    uint16_t statusFlags;
    float value, speed, auxValue1, auxValue2, average;
};

struct ObjectCase {
    const char* what;
    Bytes record;
    int32_t used;
    ObjectFields fields;
};

const ObjectCase kObjectCases[] = {
    {"object 0, one float", record(0x20000000, cat({{0x00}, floats({1.5f})})), 9,
     {0, false, false, false, false, false, false, false, false, false, 0, 1.5f, 0, 0, 0, 0}},
    {"status word, no value", record(0x20000000, {0x80, 0x08, 0x34, 0x12}), 8,
     {0, false, false, true, false, false, false, true, false, false, 0x1234, 0, 0, 0, 0, 0}},
    {"status clears speed, average and aux flags", record(0x20000000, {0xA3, 0xCF, 0xFF, 0xFF}), 8,
     {3, false, false, true, true, true, false, true, false, false, 0xFFFF, 0, 0, 0, 0, 0}},
    {"every float, in record order", record(0x20000000, cat({{0xA5, 0xC4}, floats({1, 2, 3, 4, 5})})), 26,
     {5, true, false, true, false, false, true, false, true, true, 0, 1, 2, 3, 4, 5}},
    {"level value of object 31 with speed", record(0x20000000, cat({{0x7F}, floats({-1, 7})})), 13,
     {31, true, true, false, false, false, false, false, false, false, 0, -1, 7, 0, 0, 0}},
    {"second flags byte with changes only", record(0x20000000, cat({{0x82, 0x03}, floats({9})})), 10,
     {2, false, false, true, true, true, false, false, false, false, 0, 9, 0, 0, 0, 0}},
    {"average alone", record(0x20000000, cat({{0x81, 0x04}, floats({1, 6})})), 14,
     {1, false, false, true, false, false, true, false, false, false, 0, 1, 0, 0, 0, 6}},
    {"second aux value alone", record(0x20000000, cat({{0x81, 0x80}, floats({1, 8})})), 14,
     {1, false, false, true, false, false, false, false, false, true, 0, 1, 0, 0, 8, 0}},
};

void expectFields(const ObjectFields& f, const CKivHistoryEntryObject& e) {
    EXPECT_EQ(f.objectNumber, e.objectNumber);
    EXPECT_EQ(f.hasSpeed, e.hasSpeed);
    EXPECT_EQ(f.isLevelValue, e.isLevelValue);
    EXPECT_EQ(f.hasFlagByte2, e.hasFlagByte2);
    EXPECT_EQ(f.baselineChanged, e.baselineChanged);
    EXPECT_EQ(f.parameterChanged, e.parameterChanged);
    EXPECT_EQ(f.hasAverage, e.hasAverage);
    EXPECT_EQ(f.isStatus, e.isStatus);
    EXPECT_EQ(f.hasAuxValue1, e.hasAuxValue1);
    EXPECT_EQ(f.hasAuxValue2, e.hasAuxValue2);
    EXPECT_EQ(f.statusFlags, e.statusFlags);
    EXPECT_EQ(f.value, e.value);
    EXPECT_EQ(f.speed, e.speed);
    EXPECT_EQ(f.auxValue1, e.auxValue1);
    EXPECT_EQ(f.auxValue2, e.auxValue2);
    EXPECT_EQ(f.average, e.average);
}

// The one object entry a decoder holds (a blank one when it holds another count).
const CKivHistoryEntryObject& onlyObject(CKivHistoryDecoder& decoder) {
    static const CKivHistoryEntryObject kNone;
    if (decoder.entries.size() != 1) return kNone;
    return dynamic_cast<const CKivHistoryEntryObject&>(*decoder.entries[0]);
}

}  // namespace

TEST(HistoryEntries, ObjectRecordsDecodeToTheirFieldsAndLength) {
    for (const ObjectCase& c : kObjectCases) {
        SCOPED_TRACE(c.what);
        CKivHistoryEntryObject entry;
        EXPECT_EQ(c.used, entry.decode(ByteArray(c.record)));
        expectFields(c.fields, entry);
        EXPECT_EQ(1u, entry.entryType());
        EXPECT_EQ(c.fields.objectNumber, entry.storeKey());

        // The same record inside a block, followed by an end marker: one entry, and a
        // second record placed right after it shows that exactly `used` bytes were taken.
        CKivHistoryDecoder decoder;
        const Bytes twice = cat({c.record, c.record});
        ASSERT_TRUE(decoder.decode(block(twice).data(), 0));
        ASSERT_EQ(2u, decoder.entries.size());
        expectFields(c.fields, dynamic_cast<const CKivHistoryEntryObject&>(*decoder.entries[1]));
    }
}

TEST(HistoryEntries, SystemRecordSplitsItsTwoBytes) {
    CKivHistoryEntrySystem entry;
    EXPECT_EQ(6, entry.decode(ByteArray(record(0x60000000, {0x2B, 0x11}))));
    EXPECT_EQ(3u, entry.byte1Low);
    EXPECT_EQ(5, entry.byte1High);
    EXPECT_EQ(1u, entry.byte2Low);
    EXPECT_EQ(2, entry.byte2High);
    EXPECT_EQ(3u, entry.entryType());
    EXPECT_EQ(0, entry.storeKey());

    CKivHistoryEntrySystem high;
    EXPECT_EQ(6, high.decode(ByteArray(record(0x60000000, {0xFF, 0x07}))));
    EXPECT_EQ(7u, high.byte1Low);
    EXPECT_EQ(31, high.byte1High);
    EXPECT_EQ(7u, high.byte2Low);
    EXPECT_EQ(0, high.byte2High);
}

TEST(HistoryEntries, RecordsCutShortDecodeToZeroWithATraceLine) {
    TraceCapture capture;
    const Bytes cut[] = {record(0x20000000, {0x00, 1, 2, 3}), record(0x20000000, {0x80}),
                         record(0x20000000, {0x80, 0x08, 0x01}), record(0x20000000, cat({{0xA5, 0xC4}, floats({1, 2, 3, 4})})),
                         Bytes{0, 0, 0}};
    for (const Bytes& bytes : cut) {
        CKivHistoryEntryObject entry;
        EXPECT_EQ(0, entry.decode(ByteArray(bytes)));
    }
    CKivHistoryEntrySystem system;
    EXPECT_EQ(0, system.decode(ByteArray(record(0x60000000, {0x2B}))));
    size_t objectLines = 0, systemLines = 0;
    for (const TraceCapture::Line& line : capture.lines()) {
        objectLines += line.text.rfind("kivUtilities::CKivHistoryEntryObject::decode (line ", 0) == 0 &&
                       line.text.find(") - Decoding history entry failed ") != std::string::npos;
        systemLines += line.text.rfind("kivUtilities::CKivHistoryEntrySystem::decode (line ", 0) == 0;
    }
    EXPECT_EQ(5u, objectLines);
    EXPECT_EQ(1u, systemLines);
}

TEST(HistoryDecoder, TypesOtherThanOneAndThreeEndTheBlock) {
    for (uint32_t head : {0x00000000u, 0xFFFFFFFFu, 0x40000000u, 0x80000000u, 0xA0000000u, 0xC0000000u}) {
        CKivHistoryDecoder decoder;
        const Bytes records = cat({record(head, {}), record(0x20000000, cat({{0x00}, floats({1})}))});
        EXPECT_TRUE(decoder.decode(block(records).data(), 0)) << std::hex << head;
        EXPECT_TRUE(decoder.entries.empty()) << std::hex << head;
    }
    CKivHistoryDecoder decoder;
    const Bytes records = cat({record(0x20000000, cat({{0x00}, floats({1})})), record(0xE0000000, {}),
                               record(0x20000000, cat({{0x00}, floats({2})}))});
    EXPECT_TRUE(decoder.decode(block(records).data(), 0));
    ASSERT_EQ(1u, decoder.entries.size());
    EXPECT_EQ(1.0f, onlyObject(decoder).value);
}

TEST(HistoryDecoder, ARecordCutShortReturnsFalseAndKeepsTheEarlierEntries) {
    TraceCapture capture;
    // 28 system records fill 168 bytes; 9 object records of 9 bytes fill 81 more (249),
    // then an object record with five floats (26 bytes) does not fit into the last 7.
    Bytes records;
    for (int i = 0; i < 28; ++i) records = cat({records, record(header(3, 0, 0, 0, i), {0x01, 0x02})});
    for (int i = 0; i < 9; ++i) records = cat({records, record(header(1, 0, 1, 0, i), cat({{0x01}, floats({1})}))});
    records = cat({records, record(0x20000000, {0xA5, 0xC4})});
    ASSERT_EQ(255u, records.size());
    CKivHistoryDecoder decoder;
    EXPECT_FALSE(decoder.decode(block(records).data(), 0));
    EXPECT_EQ(37u, decoder.entries.size());
    EXPECT_EQ(28u, decoder.systemEntries[0].size());
    EXPECT_EQ(9u, decoder.entriesOf(1).size());
    size_t decoderLines = 0;
    for (const TraceCapture::Line& line : capture.lines())
        decoderLines += line.level == 0 && line.text.rfind("kivUtilities::CKivHistoryDecoder::decode (line ", 0) == 0 &&
                        line.text.find(") - Decoding history entry failed; entryType = 1 ") != std::string::npos;
    EXPECT_EQ(1u, decoderLines);
}

TEST(HistoryDecoder, ARecordStartingInTheLastThreeBytesIsNotRead) {
    // 42 system records take 252 bytes; a header in the last four bytes is still read
    // (and, lacking its flags byte, cut short).
    Bytes records;
    for (int i = 0; i < 42; ++i) records = cat({records, record(0x60000000, {0, 0})});
    CKivHistoryDecoder full;
    EXPECT_FALSE(full.decode(block(cat({records, record(0x20000000, {})})).data(), 0));
    EXPECT_EQ(42u, full.entries.size());

    // Five 9-byte and 26 8-byte object records take 253 bytes; what the last three hold
    // is never looked at.
    Bytes tight;
    for (int i = 0; i < 5; ++i) tight = cat({tight, record(0x20000000, cat({{0x00}, floats({1})}))});
    for (int i = 0; i < 26; ++i) tight = cat({tight, record(0x20000000, {0x80, 0x08, 0, 0})});
    ASSERT_EQ(253u, tight.size());
    Bytes b = block(tight);
    b[261] = b[262] = b[263] = 0x20;
    CKivHistoryDecoder decoder;
    EXPECT_TRUE(decoder.decode(b.data(), 0));
    EXPECT_EQ(31u, decoder.entries.size());
}

TEST(HistoryDecoder, TimesFromTheBaseDateAndTheDriftCorrection) {
    struct Case {
        uint32_t days, hours, minutes, seconds;
        double drift;
        int64_t deviceTime, correctedTime;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0.0, kBase, kBase},
        {1, 2, 3, 4, 0.5, kBase + 86400 + 7200 + 184, kBase + 86400 + 7200 + 184 - 13},
        {1, 2, 3, 4, -0.5, kBase + 86400 + 7200 + 184, kBase + 86400 + 7200 + 184 + 13},
        // Truncation toward zero: 26 h times 0.49 is 12.74 s.
        {1, 2, 0, 0, 0.49, kBase + 93600, kBase + 93600 - 12},
        {1, 2, 0, 0, -0.49, kBase + 93600, kBase + 93600 + 12},
        // 100 h times 12 s / 864 h is one second (less a rounding error).
        {4, 4, 0, 0, 12.0 / 864.0, kBase + 360000, kBase + 360000 - 1},
        // Field limits: 4095 days, 31 hours, 63 minutes and seconds roll over.
        {4095, 31, 63, 63, 0.0, kBase + 4095 * 86400 + 31 * 3600 + 63 * 60 + 63, kBase + 4095 * 86400 + 31 * 3600 + 63 * 60 + 63},
    };
    for (const Case& c : cases) {
        CKivHistoryDecoder decoder;
        ASSERT_TRUE(decoder.decode(block(record(header(3, c.days, c.hours, c.minutes, c.seconds), {0, 0})).data(), c.drift));
        ASSERT_EQ(1u, decoder.entries.size());
        EXPECT_EQ(c.deviceTime, decoder.entries[0]->deviceTime) << c.days << "d " << c.hours << "h";
        EXPECT_EQ(c.correctedTime, decoder.entries[0]->correctedTime) << c.days << "d " << c.hours << "h " << c.drift;
    }
}

TEST(HistoryDecoder, BaseDatesRollOverAsUtcConversionDoes) {
    struct Case {
        uint8_t day, month;
        uint16_t year;
        int64_t time;
    };
    const Case cases[] = {
        {1, 1, 1970, 0},
        {4, 3, 2021, kBase},
        {0, 3, 2021, kBase - 4 * 86400},      // day 0: the last day of February
        {29, 2, 2021, kBase - 3 * 86400},     // 1 March
        {1, 13, 2020, 1609459200},            // month 13: January of the next year
        {1, 0, 2021, 1606780800},             // month 0: December of the year before
        {31, 12, 1969, -86400},
        {1, 3, 2000, 951868800},              // after a leap day of a century year
        {1, 1, 0, -62167219200},
        {255, 255, 65535, CKivHistoryDecoder::utcTime(65535 + 21, 3, 255, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        CKivHistoryDecoder decoder;
        ASSERT_TRUE(decoder.decode(block(record(0x60000000, {0, 0}), c.day, c.month, c.year).data(), 0));
        ASSERT_EQ(1u, decoder.entries.size());
        EXPECT_EQ(c.time, decoder.entries[0]->deviceTime) << int(c.day) << "." << int(c.month) << "." << c.year;
    }
    EXPECT_EQ(CKivHistoryDecoder::utcTime(65556, 3, 255, 0, 0, 0), CKivHistoryDecoder::utcTime(65535, 255, 255, 0, 0, 0));
}

TEST(HistoryDecoder, DriftsBeyondAnyClockDoNotOverflow) {
    const double drifts[] = {1e300, -1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    const int64_t expected[] = {kBase + 3600 - (int64_t{1} << 62), kBase + 3600 + (int64_t{1} << 62),
                                kBase + 3600 - (int64_t{1} << 62), kBase + 3600 + (int64_t{1} << 62), kBase + 3600};
    for (size_t i = 0; i < 5; ++i) {
        CKivHistoryDecoder decoder;
        ASSERT_TRUE(decoder.decode(block(record(header(3, 0, 1, 0, 0), {0, 0})).data(), drifts[i]));
        EXPECT_EQ(expected[i], decoder.entries[0]->correctedTime) << drifts[i];
    }
}

TEST(HistoryDecoder, TheFilterDropsEntriesAtTheEdgeOfItsWindow) {
    // The readout keeps entries recorded from 1989-12-27 00:00:00 UTC up to the device time.
    const int64_t earliest = 630720000;
    const int64_t deviceNow = kBase + 3600;
    CKivHistoryDecoder decoder;
    decoder.entryFilter = [&](const CKivAbstractHistoryEntry& e) {
        return e.deviceTime >= earliest && e.deviceTime <= deviceNow;
    };
    // 27.12.1989: one second before midnight (day 26, 23:59:59) and midnight itself.
    const Bytes old = cat({record(header(1, 0, 23, 59, 59), cat({{0x01}, floats({1})})),
                           record(header(1, 1, 0, 0, 0), cat({{0x01}, floats({2})}))});
    ASSERT_TRUE(decoder.decode(block(old, 26, 12, 1989).data(), 0));
    const Bytes recent = cat({record(header(1, 0, 1, 0, 0), cat({{0x02}, floats({3})})),
                              record(header(1, 0, 1, 0, 1), cat({{0x02}, floats({4})})),
                              record(header(3, 0, 1, 0, 1), {0, 0})});
    ASSERT_TRUE(decoder.decode(block(recent).data(), 0));
    ASSERT_EQ(2u, decoder.entries.size());
    EXPECT_EQ(earliest, decoder.entries[0]->deviceTime);
    EXPECT_EQ(deviceNow, decoder.entries[1]->deviceTime);
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), decoder.objectNumbers());
    EXPECT_TRUE(decoder.systemEntries.empty());
}

TEST(HistoryDecoder, EntriesAreFiledByKeyAndSortedOnceByCorrectedTime) {
    CKivHistoryDecoder decoder;
    const Bytes first = cat({record(header(1, 2, 0, 0, 0), cat({{0x07}, floats({1})})),
                             record(header(3, 1, 0, 0, 0), {0, 0}),
                             record(header(1, 0, 5, 0, 0), cat({{0x07}, floats({2})})),
                             record(header(1, 1, 0, 0, 0), cat({{0x03}, floats({3})})),
                             record(header(3, 0, 0, 0, 0), {0, 0})});
    ASSERT_TRUE(decoder.decode(block(first).data(), 0));
    EXPECT_EQ((std::vector<uint8_t>{3, 7}), decoder.objectNumbers());
    EXPECT_FALSE(decoder.sorted);
    EXPECT_EQ(kBase + 2 * 86400, decoder.entries[0]->correctedTime) << "decoding order until the first sort";

    EXPECT_TRUE(decoder.entriesOf(9).empty());
    EXPECT_TRUE(decoder.sorted) << "asking for an object without entries still sorts";
    const auto& seven = decoder.entriesOf(7);
    ASSERT_EQ(2u, seven.size());
    EXPECT_EQ(2.0f, static_cast<const CKivHistoryEntryObject*>(seven[0])->value);
    EXPECT_EQ(1.0f, static_cast<const CKivHistoryEntryObject*>(seven[1])->value);
    ASSERT_EQ(2u, decoder.systemEntries[0].size());
    EXPECT_EQ(kBase, decoder.systemEntries[0][0]->correctedTime);
    for (size_t i = 1; i < decoder.entries.size(); ++i)
        EXPECT_LE(decoder.entries[i - 1]->correctedTime, decoder.entries[i]->correctedTime);

    // Later entries are not sorted in.
    ASSERT_TRUE(decoder.decode(block(record(header(1, 0, 0, 0, 0), cat({{0x07}, floats({4})}))).data(), 0));
    EXPECT_EQ(4.0f, static_cast<const CKivHistoryEntryObject*>(decoder.entriesOf(7).back())->value);
}
