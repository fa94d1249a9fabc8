#include "zarn/datasourceid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ruk {
namespace zarn {
namespace {

using Pairs = std::vector<std::pair<IOType, uint64_t>>;

Pairs pairsOf(const TesmarIds& ids) { return Pairs(ids.begin(), ids.end()); }

TEST(MakeTesmarIds, ChannelsMapToTheirInputsInOrder) {
    struct Case {
        std::vector<TesmarChannel> channels;
        Pairs expected;
        uint64_t key;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6},
         {{IO_DYNAMIC_INPUT, 0}, {IO_DYNAMIC_INPUT, 1}, {IO_DYNAMIC_INPUT, 2},
          {IO_DYNAMIC_INPUT, 3}, {IO_ANALOGUE_INPUT, 0}, {IO_ANALOGUE_INPUT, 1}},
         131079},
        {{6, 5}, {{IO_ANALOGUE_INPUT, 1}, {IO_ANALOGUE_INPUT, 0}}, 131073},
        // Entries are ordered by IOType; within one type they keep insertion order.
        {{5, 2, 1}, {{IO_DYNAMIC_INPUT, 1}, {IO_DYNAMIC_INPUT, 0}, {IO_ANALOGUE_INPUT, 0}}, 65537},
        {{0, 7, -1}, {}, kUnsetId},
        {{}, {}, kUnsetId},
        {{3, 3}, {{IO_DYNAMIC_INPUT, 2}, {IO_DYNAMIC_INPUT, 2}}, 4},
        {{1}, {{IO_DYNAMIC_INPUT, 0}}, 0},
        {{2}, {{IO_DYNAMIC_INPUT, 1}}, 1},
        {{5}, {{IO_ANALOGUE_INPUT, 0}}, 65536},
        {{1, 2}, {{IO_DYNAMIC_INPUT, 0}, {IO_DYNAMIC_INPUT, 1}}, 1},
    };
    for (const Case& c : cases) {
        const TesmarIds ids = makeTesmarIds(c.channels);
        EXPECT_EQ(pairsOf(ids), c.expected) << "channels of case with key " << c.key;
        // The Tesmar form of DataSourceId holds the same list.
        const DataSourceId id(c.channels);
        EXPECT_EQ(id.tesmarIds, ids);
        EXPECT_EQ(id.deviceId, kUnsetId);
        EXPECT_EQ(id.key(), c.key);
    }
}

TEST(DataSourceIdKey, WorkedValues) {
    struct Case {
        const char* what;
        DataSourceId id;
        uint64_t key;
    };
    DataSourceId history52;
    history52.historyId = HistoryId(5, HISTORY_SPEED);
    DataSourceId history00;
    history00.historyId = HistoryId(0, HISTORY_OBJECT_VALUE);
    DataSourceId historyWide;
    historyWide.historyId = HistoryId(0x12345, HISTORY_AVERAGE);
    DataSourceId simpleFirst(1, 7);
    simpleFirst.historyId = HistoryId(5, HISTORY_SPEED);
    simpleFirst.tesmarIds = makeTesmarIds({1, 2});
    DataSourceId historyBeforeTesmar;
    historyBeforeTesmar.historyId = HistoryId(5, HISTORY_SPEED);
    historyBeforeTesmar.tesmarIds = makeTesmarIds({5});
    DataSourceId typeOnly;
    typeOnly.historyId.type = HISTORY_REFERENCE;

    const Case cases[] = {
        {"simple 7", DataSourceId(3, 7), 7},
        {"simple 0", DataSourceId(3, 0), 0},
        {"history (5, 2)", history52, 1407383473553407ull},
        {"history (5, 2) in hex", history52, 0x000500020000FFFFull},
        {"history (0, 0)", history00, 65535},
        {"history: only the low 16 bits of the object id", historyWide, 0x234500010000FFFFull},
        {"the simple id comes first", simpleFirst, 7},
        {"the history id comes before the Tesmar list", historyBeforeTesmar, 0x000500020000FFFFull},
        {"history with an unset object id", typeOnly, 0xFFFF00030000FFFFull},
        {"nothing set", DataSourceId(), 18446744073709551615ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id.key(), c.key) << c.what;
    }
    EXPECT_EQ(std::to_string(DataSourceId().key()), "18446744073709551615");
}

TEST(DataSourceIdKey, TesmarSumWrapsAndWidensTheTypeAsSigned) {
    TesmarIds ids;
    ids.emplace(IO_UNSET, 1);  // -2^31 * 65536 + 1, modulo 2^64
    EXPECT_EQ(tesmarKey(ids), 0xFFFF800000000001ull);
    ids.clear();
    ids.emplace(IO_LED, UINT64_MAX);
    EXPECT_EQ(tesmarKey(ids), 6ull * 65536 - 1);
}

TEST(DataSourceIdEquality, ComparesEveryFieldAndTheTesmarOrder) {
    DataSourceId a(1, kUnsetId);
    DataSourceId b(1, kUnsetId);
    a.tesmarIds.emplace(IO_DYNAMIC_INPUT, 0);
    a.tesmarIds.emplace(IO_DYNAMIC_INPUT, 1);
    b.tesmarIds.emplace(IO_DYNAMIC_INPUT, 1);
    b.tesmarIds.emplace(IO_DYNAMIC_INPUT, 0);
    EXPECT_NE(a, b) << "same pairs inserted in another order";
    EXPECT_EQ(a.key(), b.key());

    DataSourceId c = a;
    EXPECT_EQ(c, a);
    c.tesmarIds.emplace(IO_ANALOGUE_INPUT, 0);
    EXPECT_NE(c, a) << "a copy is deep";
    EXPECT_EQ(a.tesmarIds.size(), 2u);

    EXPECT_NE(DataSourceId(1, 7), DataSourceId(2, 7));
    EXPECT_EQ(DataSourceId(1, 7), DataSourceId(1, 7));
    DataSourceId h1;
    DataSourceId h2;
    h1.historyId = HistoryId(5, HISTORY_SPEED);
    h2.historyId = HistoryId(5, HISTORY_AVERAGE);
    EXPECT_NE(h1, h2);
}

TEST(HistoryIdValue, DefaultsAndSchemaForm) {
    const HistoryId unset;
    EXPECT_EQ(unset.objectId, kUnsetId);
    EXPECT_EQ(static_cast<int64_t>(unset.type), -2147483648ll);
    EXPECT_FALSE(unset.isSet());
    const HistoryId fromSchema(9, Zarn::HISTORY_REFERENCE);
    EXPECT_EQ(fromSchema, HistoryId(9, HISTORY_REFERENCE));
    EXPECT_TRUE(fromSchema.isSet());
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
