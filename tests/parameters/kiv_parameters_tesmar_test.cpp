/*
 * Runs the Tesmar parameter set against a simulated device to pin down what it requests, which
 * answers it tolerates, and when and what it writes back. Many tests fill a set by a full read,
 * take its message pairs, wrap them as file bytes and load these into a second set, so reading,
 * file format and writing are exercised together. Some change single pairs or payload bytes
 * between read and load to reach one particular refusal. Each trace capture is created before the
 * call whose line it checks.
 */
#include "parameters/kiv_parameters_tesmar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using namespace testing;

// Reads the device into a temporary set and returns the recorded request/response pairs. A
// function that returns a value cannot use ASSERT, so a failed read is reported here but the
// caller still goes on with whatever pairs were stored.
MessagePairs pairsOf(const SimulatedDevice& device) {
    CKivParametersTesmar read;
    EXPECT_EQ(readFromDevice(read, device), 0u);
    return read.messagePairs();
}

TEST(TesmarReadList, HasItsFixedRequestsFromFirmware20003On) {
    CKivParametersTesmar set;
    const CKivConnectionFacts old = CKivConnectionFacts::device(kTesmar, 0x20002, 9);
    TraceCapture trace;
    EXPECT_EQ(set.deviceCompatibilityForReadingFromDevice(&old), ParameterCompatibility::unsupportedFirmwareVersion);
    // The number in the trace is decimal: 0x20002 is 2 * 65536 + 2 = 131074.
    EXPECT_TRUE(trace.has(trace::kInformation, "Device with firmware 131074 is not supported"));
    EXPECT_TRUE(set.requestMessagesForReadingFromDevice(&old).empty());
    // The firmware is already at the accepted floor 0x20003, so only program type 0 can cause this
    // refusal.
    const CKivConnectionFacts standard = CKivConnectionFacts::device(0, 0x20003, 9);
    EXPECT_EQ(set.deviceCompatibilityForReadingFromDevice(&standard), ParameterCompatibility::unsupportedDeviceType);

    const CKivConnectionFacts device = CKivConnectionFacts::device(kTesmar, 0x20003, 9);
    const MessageList list = set.requestMessagesForReadingFromDevice(&device);
    // The total is 8 fixed requests plus 128 requests with id 31. ASSERT stops the test on a wrong
    // size, because the loops below index the list without a check of their own.
    ASSERT_EQ(list.size(), 136u);
    const uint16_t head[][2] = {{3, 0}, {5, 0}, {7, 0}, {9, 0}, {11, 0}, {71, 0}, {15, 0}, {15, 1}};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(list[i], CKivMessageInstance(head[i][0], head[i][1], ByteArray()));
    // The 128 indexed requests start right after the fixed ones, so index 127 sits at position
    // 135. ASSERT ends the test at the first mismatch instead of reporting up to 128 of them.
    for (uint16_t i = 0; i < 128; ++i) ASSERT_EQ(list[8 + i], CKivMessageInstance(31, i, ByteArray()));
}

TEST(TesmarRead, OnlyMissingSubObjectsAreAccepted) {
    // Each row gives request id, index, acknowledge code and expected result. Code -5 passes for
    // id 31 at both indexes tried, but is an error for ids 11 and 29, and id 31 does not get away
    // with -4 either.
    const std::vector<AcknowledgeCase> cases = {
        {31, 100, -5, 0},
        {31, 0, -5, 0},
        {31, 100, -4, ResultCode::ERR_INVALID_PARAMETER},
        {11, 0, -5, ResultCode::ERR_DOES_NOT_EXIST},
        {29, 0, -5, ResultCode::ERR_DOES_NOT_EXIST},
        {5, 0, 0, 0},
    };
    // Unlike the Standard/Fieldbus set, a refusal with a nonzero code also gives its error line.
    EXPECT_EQ(acknowledgementFaults<CKivParametersTesmar>(cases, ErrorLine::forNonzeroCode), "");
    EXPECT_EQ(transportFailureFaults<CKivParametersTesmar>(ErrorLine::forNonzeroCode), "");
}

TEST(TesmarCompatibility, NoRevisionTestAndTheSetsOwnFirmwareFloor) {
    struct Case {
        const char* name;
        CKivConnectionFacts source;
        CKivConnectionFacts target;
        bool compatible;
        const char* line;
    };
    // The set is read from the source and judged against the target. Only the model differs in the
    // last row (9 against 7), and only that row is refused; a changed revision or a higher
    // firmware is accepted.
    const Case cases[] = {
        {"other board revision", CKivConnectionFacts::device(kTesmar, 0x20003, 9, 3),
         CKivConnectionFacts::device(kTesmar, 0x20003, 9, 4), true, nullptr},
        {"newer device firmware", CKivConnectionFacts::device(kTesmar, 0x20003, 9),
         CKivConnectionFacts::device(kTesmar, 0x30000, 9), true, nullptr},
        {"other board type", CKivConnectionFacts::device(kTesmar, 0x20003, 9),
         CKivConnectionFacts::device(kTesmar, 0x20003, 7), false, "Board types do not match; device: 7 parameter set: 9"},
    };
    for (const Case& c : cases) {
        CKivParametersTesmar set;
        ASSERT_EQ(set.setFromFileContents(fileWithPairs(pairsOf(SimulatedDevice(c.source)), 9)), 0u);
        TraceCapture trace;
        EXPECT_EQ(set.isParameterCompatibleForWritingToDevice(&c.target), c.compatible) << c.name;
        if (c.line) {
            EXPECT_TRUE(trace.has(trace::kInformation, c.line)) << c.name;
        }
    }
    // A set whose record names firmware 0x20002 fits no device.
    MessagePairs pairs = pairsOf(SimulatedDevice(CKivConnectionFacts::device(kTesmar, 0x20003, 9)));
    // Pair 0 answers the version request, and its first payload byte is the low byte of the
    // firmware. Changing 3 to 2 turns 0x20003 into 0x20002, shown as 2.0.2 in this trace.
    pairs[0].response.payload[0] = 0x02;
    CKivParametersTesmar set;
    ASSERT_EQ(set.setFromFileContents(fileWithPairs(pairs, 9)), 0u);
    const CKivConnectionFacts device = CKivConnectionFacts::device(kTesmar, 0x20003, 9);
    TraceCapture trace;
    EXPECT_FALSE(set.isParameterCompatibleForWritingToDevice(&device));
    EXPECT_TRUE(trace.has(trace::kInformation, "Firmwares do not match; device: 2.0.3 parameter set: 2.0.2"));
    // Program type differs.
    pairs[0].response.payload[0] = 0x03;
    // Payload byte 7 holds the program type. The firmware byte has been restored just above, so
    // this is the only difference left when the same set is loaded again.
    pairs[0].response.payload[7] = 0;
    ASSERT_EQ(set.setFromFileContents(fileWithPairs(pairs, 9)), 0u);
    EXPECT_FALSE(set.isParameterCompatibleForWritingToDevice(&device));
    EXPECT_TRUE(trace.has(trace::kInformation, "Program types do not match; device: 4 parameter set: 0"));
}

TEST(TesmarWrite, EmptySubObjectsAndEverythingButTheVersionInReadOrder) {
    SimulatedDevice device(CKivConnectionFacts::device(kTesmar, 0x20003, 9));
    // Sub-object 9 is reported as missing, which the read accepts and stores as an acknowledgement
    // instead of a record.
    device.answers[{31, 9}] = {acknowledge(31, 9, -5), 0};
    CKivParametersTesmar read;
    ASSERT_EQ(readFromDevice(read, device), 0u);
    CKivParametersTesmar set;
    ASSERT_EQ(set.setFromFileContents(read.toBinaryData().second), 0u);
    const auto written = set.messagesForWritingToDevice(&device.facts);
    ASSERT_EQ(written.first, 0u);
    MessageList expected;
    // The expected list follows the read order with two exceptions. The version record (id 2) is
    // left out, and an acknowledgement (id 0) is replaced by an empty sub-object record, since
    // there is no content to send back.
    for (const MessagePair& pair : read.messagePairs()) {
        if (pair.response.id == 2) continue;
        if (pair.response.id == 0) {
            ByteArray empty(80, 0);
            // An empty sub-object is 80 zero bytes except for bytes 32 to 35, which are 0xFF.
            for (size_t i = 32; i < 36; ++i) empty[i] = 0xFF;
            // The index comes from the request, because the answer is an acknowledgement and not
            // the sub-object's own record.
            expected.emplace_back(30, pair.request.index, empty);
        } else {
            expected.push_back(pair.response);
        }
    }
    EXPECT_EQ(written.second, expected);
    // 136 requests were read and only the version is dropped, which leaves 135.
    EXPECT_EQ(written.second.size(), 135u);
    // Without the version, 7 fixed records come first, so sub-object 9 is at position 7 + 9 = 16.
    EXPECT_EQ(written.second[7 + 9].id, 30);
    EXPECT_EQ(written.second[7 + 9].index, 9);
}

TEST(TesmarWrite, IncompatibleDevicesGetNothing) {
    const SimulatedDevice source(CKivConnectionFacts::device(kTesmar, 0x20003, 9));
    CKivParametersTesmar set;
    ASSERT_EQ(set.setFromFileContents(fileWithPairs(pairsOf(source), 9)), 0u);
    struct Case {
        const char* name;
        CKivConnectionFacts device;
        const char* line;
    };
    // The first device has another model than the set (8 against 9); the second has the right
    // model but program type 0. Both give the same result code, so only the trace line tells the
    // two refusals apart.
    const Case cases[] = {
        {"device of another model", CKivConnectionFacts::device(kTesmar, 0x20003, 8),
         "Trying to write to an incompatible device"},
        {"set that does not fit", CKivConnectionFacts::device(0, 0x20003, 9),
         "Trying to write a parameter set which is incompatible with the device"},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        const auto written = set.messagesForWritingToDevice(&c.device);
        EXPECT_EQ(written.first, ResultCode::ERR_INVALID_ACTION) << c.name;
        EXPECT_TRUE(written.second.empty()) << c.name;
        EXPECT_TRUE(trace.has(trace::kError, c.line)) << c.name;
    }
}

TEST(TesmarWrite, ForeignRecordsRefuseTheSet) {
    const SimulatedDevice device(CKivConnectionFacts::device(kTesmar, 0x20003, 9));
    const MessagePairs pairs = pairsOf(device);
    struct Case {
        const char* name;
        size_t at;  // the pair replaced; past the end: appended
        MessagePair replacement;
    };
    // Positions follow the read order: 1 is request 5, 3 is request 9 and 4 is request 11. Those
    // rows keep the request and swap only the answer, while the last row appends request 29, which
    // the Tesmar read list does not contain.
    const Case cases[] = {
        {"firmware block answering the sensor name", 3, {CKivMessageInstance(9, 0, ByteArray()), record(1, 0)}},
        {"reset answering the sensor", 4, {CKivMessageInstance(11, 0, ByteArray()), record(49, 0)}},
        {"login answering the originator", 1, {CKivMessageInstance(5, 0, ByteArray()), record(47, 0)}},
        {"request of another set type", pairs.size(), {CKivMessageInstance(29, 0, ByteArray()), record(28, 0)}},
    };
    // The device the set was read from and a newer one.
    const std::vector<CKivConnectionFacts> targets{device.facts, CKivConnectionFacts::device(kTesmar, 0x30000, 9)};
    for (const Case& c : cases) {
        MessagePairs edited = pairs;
        if (c.at < edited.size()) edited[c.at] = c.replacement;
        else edited.push_back(c.replacement);
        EXPECT_EQ(foreignPairFaults<CKivParametersTesmar>(edited, targets), "") << c.name;
    }
    // The unedited pairs must pass on the newer device, which shows that the refusals above come
    // from the edited pair and not from the target.
    CKivParametersTesmar untouched;
    ASSERT_EQ(untouched.setFromFileContents(fileWithPairs(pairs, 9)), 0u);
    EXPECT_TRUE(untouched.isParameterCompatibleForWritingToDevice(&targets[1]));
    EXPECT_EQ(untouched.messagesForWritingToDevice(&targets[1]).first, 0u);
}

LomtoolParameterBlock lomtool(uint32_t minFirmware, uint32_t maxFirmware) {
    LomtoolParameterBlock block;
    block.minFirmwareVersion = minFirmware;
    block.maxFirmwareVersion = maxFirmware;
    // The two messages are what a successful write list is counted against in the test below.
    block.messages = {record(30, 1), record(10, 0)};
    return block;
}

TEST(TesmarLomtool, FirstDecodableBlockDecidesCompatibility) {
    const CKivConnectionFacts device = CKivConnectionFacts::device(kTesmar, 0x20005, 9);
    struct Case {
        const char* name;
        std::vector<LomtoolParameterBlock> blocks;
        bool compatible;
        uint32_t expected;
    };
    LomtoolParameterBlock warned = lomtool(0x20000, 0x20010);
    warned.warningCount = 1;
    // This block is copied from the one with a warning, so it carries 1 warning and 3 errors; the
    // expected result shows that errors take precedence.
    LomtoolParameterBlock failed = warned;
    failed.errorCount = 3;
    // The device has firmware 0x20005, inside 0x20000 to 0x20010 but below 0x20006. In the second
    // row the later block would fit, yet the first one decides. Warnings and errors leave the set
    // compatible but still block writing.
    const Case cases[] = {
        {"first fits", {lomtool(0x20000, 0x20010)}, true, 0},
        {"first does not fit, second would", {lomtool(0x20006, 0x20010), lomtool(0x20000, 0x20010)}, false,
         ResultCode::ERR_INVALID_ACTION},
        {"warnings", {warned}, true, ResultCode::ERR_PARAMETERSET_HAS_WARNINGS},
        {"errors", {failed}, true, ResultCode::ERR_PARAMETERSET_HAS_ERRORS},
    };
    for (const Case& c : cases) {
        ByteArray file = mirlHeader(1, 9);
        for (const LomtoolParameterBlock& block : c.blocks) appendBlock(file, 3, lomtoolBlock(block));
        CKivParametersTesmar set;
        ASSERT_EQ(set.setFromFileContents(file), 0u) << c.name;
        TraceCapture trace;
        EXPECT_EQ(set.isParameterCompatibleForWritingToDevice(&device), c.compatible) << c.name;
        const auto written = set.messagesForWritingToDevice(&device);
        EXPECT_EQ(written.first, c.expected) << c.name;
        // A refused write must return no messages at all, not a partial list.
        EXPECT_EQ(written.second.size(), c.expected == 0 ? 2u : 0u) << c.name;
    }
}

}  // namespace
}  // namespace kivUtilities
