/*
 * Fills a CMessageRegistry for different program types and protocol versions and checks which ids
 * it then knows and which record stands behind them. The expected id sets are put together from
 * the constants below, so a change to one group of ids affects the cases that include it. Further
 * tests cover single registrations, where the first one under an id is kept, and the two uses of
 * the registry: making a request for a record and deciding whether a received message answers a
 * request. Lookups go through a snapshot or directly through the registry, and the last test shows
 * that the two can differ after a clear.
 */
#include "protocol/message_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "protocol/frames.h"
#include "protocol/message_catalogue.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;
using kivUtilities::CMessageRegistry;
using kivUtilities::testing::acknowledgement;
using IdSet = std::set<uint16_t>;

// Turning the keys into a set makes the comparison independent of their order in the snapshot.
IdSet ids(const CMessageRegistry& registry) {
    const auto keys = registry.snapshot()->ids();
    return IdSet(keys.begin(), keys.end());
}

IdSet unite(std::initializer_list<IdSet> parts) {
    IdSet all;
    for (const IdSet& part : parts) all.insert(part.begin(), part.end());
    return all;
}

// The common set of a device with protocol version 0x0700 to 0x0AFF, written out key by key.
const IdSet kCommon = {0,  2,  3,  1,  34, 35, 40, 41, 49, 4,  5,  6,  7,  8,  9,  14, 15, 28, 29,
                       36, 37, 46, 22, 23, 24, 25, 32, 33, 38, 39, 26, 27, 16, 17, 10, 11, 18, 19,
                       42, 43, 12, 13, 47, 48, 56, 57, 59, 60, 63, 64, 65, 66, 67, 102, 103};
// In the table below this group is part of each case, even at 0x0600. What changes with the
// version is the record behind some of these ids, which a separate test checks.
const IdSet kMonitoring = {44, 45, 55, 101, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115};
// Expected from 0x0700 on: the case 0x06FF does without these ids.
const IdSet kSince0700 = {70, 71, 116};
// Expected from 0x20000 on: the case 0x1FFFF does without these ids.
const IdSet kSince20000 = {78, 84, 85, 76, 77, 79, 80, 81};
// Used in full for program types 0 and 6. Type 2 lists its ids by hand because it lacks 61, 62 and
// 202.
const IdSet kStandard = {61, 62, 201, 30, 31, 203, 50, 52, 53, 202, 104};

TEST(MessageRegistry, IdSetsByProgramTypeAndProtocolVersion) {
    struct Case {
        const char* what;
        uint8_t programType;
        uint32_t protocolVersion;
        IdSet expected;
    };
    // From 0x0B00 on, id 72 takes the place of id 1. The set is passed by value, so the shared
    // constants are not changed.
    auto with72 = [](IdSet s) { s.erase(1); s.insert(72); return s; };
    // Versions are picked in pairs on both sides of a limit, such as 0x0AFF and 0x0B00, so a
    // comparison that is off by one fails. For type 6 the step from 0xFFFF to 0x10000 adds id 117,
    // while type 0 does not have it even at 0x1FFFF.
    const Case cases[] = {
        {"Standard 0x0600", 0, 0x0600, unite({kCommon, kMonitoring, kStandard})},
        {"Standard 0x06FF", 0, 0x06FF, unite({kCommon, kMonitoring, kStandard})},
        {"Standard 0x0700", 0, 0x0700, unite({kCommon, kMonitoring, kSince0700, kStandard})},
        {"Standard 0x0AFF", 0, 0x0AFF, unite({kCommon, kMonitoring, kSince0700, kStandard})},
        {"Standard 0x0B00", 0, 0x0B00, with72(unite({kCommon, kMonitoring, kSince0700, kStandard}))},
        {"Standard 0x1FFFF", 0, 0x1FFFF, with72(unite({kCommon, kMonitoring, kSince0700, kStandard}))},
        {"Standard 0x20000", 0, 0x20000, with72(unite({kCommon, kMonitoring, kSince0700, kSince20000, kStandard}))},
        {"Fieldbus 0xFFFF", 6, 0xFFFF, with72(unite({kCommon, kMonitoring, kSince0700, kStandard, {73, 74}}))},
        {"Fieldbus 0x10000", 6, 0x10000, with72(unite({kCommon, kMonitoring, kSince0700, kStandard, {73, 74, 117}}))},
        {"ExtSub 0x0700", 2, 0x0700, unite({kCommon, kMonitoring, kSince0700, {201, 30, 31, 203, 50, 52, 53, 104}})},
        {"Stream 0x0700", 3, 0x0700, unite({kCommon, kMonitoring, kSince0700, {206, 30, 31}})},
        {"Tesmar 0x20000", 4, 0x20000, with72(unite({kCommon, kMonitoring, kSince0700, kSince20000, {30, 31, 207}}))},
        {"BSP 0x0700", 1, 0x0700, unite({kCommon, kMonitoring, kSince0700})},
        {"Drul 0x0600", 5, 0x0600, unite({kCommon, kMonitoring})},
        {"unknown program 0x0700", 99, 0x0700, unite({kCommon, kMonitoring, kSince0700})},
    };
    for (const Case& c : cases) {
        // A new registry per case keeps ids of an earlier program type from hiding a missing one.
        CMessageRegistry registry;
        registry.registerMessages(c.programType, c.protocolVersion);
        EXPECT_EQ(ids(registry), c.expected) << c.what;
        EXPECT_EQ(registry.prototype(75), nullptr) << c.what;    // MSG_ADJUST_TIME
        EXPECT_EQ(registry.prototype(1024), nullptr) << c.what;  // AssembledSpectrum
    }
}

// The same id can stand for another record below 0x0700. Id 113, for example, is MonClient with 1
// instance at 0x0600 and MSG_CLIENT with 3 at 0x0700. The last two rows show the firmware record
// moving from id 1 to id 72, where it also has another name.
TEST(MessageRegistry, OlderProtocolUsesTheMonitoringRecordsOfItsFamily) {
    struct Case {
        uint32_t protocolVersion;
        uint16_t id;
        const char* name;
        uint32_t instances;
    };
    const Case cases[] = {
        {0x0600, 44, "Monitoring", 1},       {0x0700, 44, "MSG_XET_MONITORING", 1},
        {0x06FF, 44, "Monitoring", 1},       {0x06FF, 107, "MonSystemMode", 1},
        {0x0600, 45, "Monitoring", 1},       {0x0600, 113, "MonClient", 1},
        {0x0700, 113, "MSG_CLIENT", 3},      {0x0600, 106, "MSG_RPM", 24},
        {0x0600, 111, "MonAuxMapped", 2},    {0x0700, 70, "MSG_XET_SENSOROFFSET", 1},
        {0x0700, 116, "MSG_SENSOR_DC", 4},   {0x0AFF, 1, "MSG_SET_FIRMWARE", 1024},
        {0x0B00, 72, "MSG_SET_FIRMWARE_11", 1024},
    };
    for (const Case& c : cases) {
        CMessageRegistry registry;
        registry.registerMessages(0, c.protocolVersion);
        const auto prototype = registry.prototype(c.id);
        // The prototype is used right below, so a missing one has to end the test here.
        ASSERT_NE(prototype, nullptr) << c.id;
        EXPECT_STREQ(prototype->name(), c.name) << c.id;
        EXPECT_EQ(prototype->instanceCount(), c.instances) << c.id;
        EXPECT_EQ(registry.entry(c.id).name, c.name);
    }
}

// The version stays the same and only the program type changes. Id 30 has 128 instances for types
// 0 and 2 but 24 for type 3, so code that checks an index has to ask the registry and cannot rely
// on the id alone.
TEST(MessageRegistry, ProgramSpecificRecordsUnderSharedIds) {
    struct Case {
        uint8_t programType;
        uint16_t id;
        const char* name;
        uint32_t instances;
    };
    const Case cases[] = {
        {0, 30, "MSG_XET_SUBOBJECT", 128}, {2, 30, "Subobject", 128}, {3, 30, "Subobject", 24},
        {4, 31, "MSG_XET_SUBOBJECT", 128}, {0, 53, "MSG_SET_OUTPUT", 1}, {2, 53, "MeasureOutput", 1},
        {0, 203, "MSG_MEASURE_STREAM", 4}, {2, 203, "Stream", 4},      {3, 206, "Stream", 84},
        {0, 50, "MSG_DO_MEASURE", 4},      {2, 50, "Measure", 4},      {2, 104, "MonSubobjectResult", 128},
        {6, 73, "MSG_XET_FIELDBUS", 65535}, {4, 207, "MSG_TESMAR_RAW", 128},
    };
    for (const Case& c : cases) {
        CMessageRegistry registry;
        registry.registerMessages(c.programType, 0x10000);
        const auto prototype = registry.prototype(c.id);
        ASSERT_NE(prototype, nullptr) << int(c.programType) << "/" << c.id;
        EXPECT_STREQ(prototype->name(), c.name) << int(c.programType) << "/" << c.id;
        EXPECT_EQ(prototype->instanceCount(), c.instances) << int(c.programType) << "/" << c.id;
    }
}

TEST(MessageRegistry, BothKeysOfARecordShareOnePrototypeAndEntry) {
    CMessageRegistry registry;
    registry.registerMessages(0, 0x0700);
    // This compares pointers, not contents: the id that sets an object and the id that requests it
    // lead to the very same prototype.
    EXPECT_EQ(registry.prototype(28), registry.prototype(29));
    const CMessageRegistry::Entry entry = registry.entry(29);
    EXPECT_EQ(entry.name, "MSG_XET_OBJECT");
    EXPECT_EQ(entry.requestId, 29);
    // Although the entry was looked up under 29, it reports 28 as the id of the record and 29 as
    // the one to request it with.
    EXPECT_EQ(entry.id, 28);
    // A record that cannot be requested has 0xFFFF here, which is also the id of a none message.
    EXPECT_EQ(registry.entry(47).requestId, 0xFFFF);
    // An unknown id gives an entry with an empty name, so callers can test the name to see whether
    // something was found.
    EXPECT_TRUE(registry.entry(999).name.empty());
}

TEST(MessageRegistry, BasicSetAddsToWhatIsThereAndFullPassReplacesIt) {
    CMessageRegistry registry;
    EXPECT_TRUE(ids(registry).empty());
    registry.registerBasicMessages();
    EXPECT_EQ(ids(registry), (IdSet{0, 2, 3, 73, 74}));
    registry.registerMessages(0, 0x0700);
    // Ids 73 and 74 came from the basic set and do not belong to program type 0, so their absence
    // proves that the full pass started from an empty registry.
    EXPECT_EQ(registry.prototype(73), nullptr);
    registry.clear();
    EXPECT_TRUE(ids(registry).empty());
}

// Three different records are offered for id 30. The later two must change neither the name nor
// the 128 instances, so where records share an id, the order of registration decides.
TEST(MessageRegistry, FirstRegistrationWins) {
    CMessageRegistry registry;
    registry.registerMessage(std::make_shared<nKIV::Msg<nKIV::Standard::MSG_XET_SUBOBJECT>>(), 30);
    registry.registerMessage(std::make_shared<nKIV::Msg<nKIV::Stream::Subobject>>(), 30);
    registry.registerMessage(std::make_shared<nKIV::Msg<nKIV::MSG_XET_MODE>>(), 30);
    EXPECT_EQ(registry.entry(30).name, "MSG_XET_SUBOBJECT");
    EXPECT_EQ(registry.entry(30).id, 30);
    EXPECT_EQ(registry.prototype(30)->instanceCount(), 128u);
    // 0xFFFF stands for no id and cannot be used as a key. A null record is ignored as well, so 30
    // is still the only id at the end.
    registry.registerMessage(std::make_shared<nKIV::Msg<nKIV::MSG_XET_MODE>>(), 0xFFFF);
    EXPECT_EQ(registry.prototype(0xFFFF), nullptr);
    registry.registerMessage(nullptr, 5);
    EXPECT_EQ(ids(registry), (IdSet{30}));
}

// Either id of a record leads to the same request: 2 and 3 both give id 3. The index is passed on
// and the payload is empty. When the id is not registered or has no request form, the result is a
// none message, which callers have to check before sending.
TEST(MessageRegistry, CreateRequest) {
    CMessageRegistry registry;
    registry.registerMessages(0, 0x0700);
    EXPECT_EQ(registry.createRequest(2, 0), CKivMessageInstance(3, 0, ByteArray()));
    EXPECT_EQ(registry.createRequest(3, 0), CKivMessageInstance(3, 0, ByteArray()));
    EXPECT_EQ(registry.createRequest(28, 7), CKivMessageInstance(29, 7, ByteArray()));
    EXPECT_TRUE(registry.createRequest(47, 0).isNone());   // MSG_LOGIN cannot be requested
    EXPECT_TRUE(registry.createRequest(206, 0).isNone());  // not registered for Standard
    EXPECT_TRUE(CMessageRegistry().createRequest(2, 0).isNone());
}

// There are two ways to match. An acknowledgement matches when the id and index in its payload
// equal those of the request. A data message matches when the request id belongs to its record and
// the index is the same, as 34 answers 35.
TEST(MessageRegistry, MatchingResponses) {
    CMessageRegistry registry;
    registry.registerMessages(0, 0x0700);
    struct Case {
        const char* what;
        nKIV::FrameHeader request;
        CKivMessageInstance received;
        bool matches;
    };
    // Setting the mode (34) is answered by an acknowledgement only; a message 34 arriving
    // meanwhile must not be taken for the reply. The truncated case has 3 bytes, too few for a
    // full id and index, so it cannot match even though it starts with 35.
    const Case cases[] = {
        {"ack of get mode", {35, 0}, CKivMessageInstance(0, 0, acknowledgement(35, 0, -5)), true},
        {"ack of another index", {35, 0}, CKivMessageInstance(0, 0, acknowledgement(35, 1, 0)), false},
        {"ack of another id", {35, 0}, CKivMessageInstance(0, 0, acknowledgement(34, 0, 0)), false},
        {"mode answers get mode", {35, 0}, CKivMessageInstance(34, 0, ByteArray(4)), true},
        {"mode of another index", {35, 0}, CKivMessageInstance(34, 1, ByteArray(4)), false},
        {"ack of set mode", {34, 0}, CKivMessageInstance(0, 0, acknowledgement(34, 0, 0)), true},
        {"mode does not answer set mode", {34, 0}, CKivMessageInstance(34, 0, ByteArray(4)), false},
        {"none never matches", {35, 0}, CKivMessageInstance(), false},
        {"truncated ack", {35, 0}, CKivMessageInstance(0, 0, ByteArray{35, 0, 0}), false},
        {"unregistered request", {900, 0}, CKivMessageInstance(899, 0, ByteArray()), false},
        {"version answers get version", {3, 0}, CKivMessageInstance(2, 0, ByteArray(48)), true},
    };
    for (const Case& c : cases) EXPECT_EQ(registry.isMatchingResponse(c.request, c.received), c.matches) << c.what;
}

// A reader may hold a snapshot while the registry is cleared or filled again. The held one must
// keep its ids and prototypes, while a new lookup through the registry already sees the empty
// state.
TEST(MessageRegistry, HeldSnapshotOutlivesAClear) {
    CMessageRegistry registry;
    registry.registerMessages(0, 0x0700);
    const auto held = registry.snapshot();
    registry.clear();
    ASSERT_NE(held->find(28), nullptr);
    EXPECT_EQ(held->find(28)->id(), 28);
    EXPECT_EQ(registry.prototype(28), nullptr);
}

}  // namespace
