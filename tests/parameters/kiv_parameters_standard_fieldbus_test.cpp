#include "parameters/kiv_parameters_standard_fieldbus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_set_rules.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using namespace testing;

size_t positionOf(const MessageList& list, uint16_t id, uint16_t index) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const CKivMessageInstance& m) { return m.id == id && m.index == index; });
    return static_cast<size_t>(it - list.begin());
}

size_t countOf(const MessageList& list, uint16_t id) {
    return static_cast<size_t>(
        std::count_if(list.begin(), list.end(), [&](const CKivMessageInstance& m) { return m.id == id; }));
}

// A set read from a simulated device, loaded back from its file bytes as a write would.
struct ReadSet {
    explicit ReadSet(SimulatedDevice simulated) : device(std::move(simulated)) {
        CKivParametersStandardFieldbus read;
        code = readFromDevice(read, device);
        if (code == 0) code = set.setFromFileContents(read.toBinaryData().second);
    }
    SimulatedDevice device;
    CKivParametersStandardFieldbus set;
    uint32_t code = 0;
};

MessagePairs pairsOf(const SimulatedDevice& device) {
    CKivParametersStandardFieldbus read;
    EXPECT_EQ(readFromDevice(read, device), 0u);
    return read.messagePairs();
}

CKivConnectionFacts fieldbusDevice(uint32_t firmware = 0x20000) {
    return CKivConnectionFacts::device(kFieldbus, firmware, 9).setIeProtocolVersion(0x200);
}

SimulatedDevice fieldbusSimulation(uint32_t dataLength, uint32_t version = 0x200, bool goodChecksum = true) {
    SimulatedDevice device(fieldbusDevice());
    device.fieldbus = fieldbusBlock(version, dataLength, goodChecksum);
    return device;
}

// The pages of a fieldbus parameter block, as id-73 messages from index 1000 on.
MessageList fieldbusPages(const ByteArray& block) {
    MessageList pages;
    for (size_t at = 0; at < block.size(); at += 256) {
        ByteArray page(256, 0);
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(at),
                  block.begin() + static_cast<std::ptrdiff_t>(std::min(block.size(), at + 256)), page.begin());
        pages.emplace_back(73, static_cast<uint16_t>(1000 + at / 256), std::move(page));
    }
    return pages;
}

MessageList framed(const ByteArray& block, uint32_t startVersion, uint32_t endVersion) {
    MessageList messages{parameters::fieldbusTelegram(1, startVersion)};
    for (CKivMessageInstance& page : fieldbusPages(block)) messages.push_back(std::move(page));
    messages.push_back(parameters::fieldbusTelegram(3, endVersion));
    return messages;
}

TEST(StandardFieldbusReadList, LengthsFollowFirmwareAndProgram) {
    struct Case {
        uint8_t program;
        uint32_t firmware;
        size_t expected;
    };
    const Case cases[] = {
        {kStandard, 0x701, 266},   {kStandard, 0x905, 266},   {kStandard, 0x906, 267},
        {kStandard, 0x1FFFF, 267}, {kStandard, 0x20000, 365}, {kFieldbus, 0x905, 367},
        {kFieldbus, 0x906, 368},   {kFieldbus, 0x20000, 466},
    };
    CKivParametersStandardFieldbus set;
    for (const Case& c : cases) {
        const CKivConnectionFacts device = CKivConnectionFacts::device(c.program, c.firmware, 9);
        const MessageList list = set.requestMessagesForReadingFromDevice(&device);
        EXPECT_EQ(list.size(), c.expected) << "program " << int(c.program) << " firmware " << c.firmware;
        for (const CKivMessageInstance& request : list) ASSERT_TRUE(request.payload.empty());
    }
}

TEST(StandardFieldbusReadList, FieldbusPagesStandAfterSubObjectsAndBeforeLomInfo) {
    const CKivConnectionFacts device = fieldbusDevice();
    const MessageList list = CKivParametersStandardFieldbus().requestMessagesForReadingFromDevice(&device);
    ASSERT_EQ(list.size(), 466u);
    EXPECT_EQ(list.front(), CKivMessageInstance(3, 0, ByteArray()));
    EXPECT_EQ(positionOf(list, 71, 0), 5u);
    const size_t lastSubObject = positionOf(list, 31, 127);
    const size_t firstPage = positionOf(list, 74, 1000);
    EXPECT_EQ(firstPage, lastSubObject + 1);
    for (uint16_t page = 1000; page <= 1100; ++page) ASSERT_EQ(positionOf(list, 74, page), firstPage + (page - 1000));
    EXPECT_EQ(positionOf(list, 77, 0), firstPage + 101);
    EXPECT_EQ(positionOf(list, 77, 95), firstPage + 101 + 95);
    EXPECT_EQ(list[list.size() - 2], CKivMessageInstance(81, 0, ByteArray()));
    EXPECT_EQ(list.back(), CKivMessageInstance(85, 0, ByteArray()));
    EXPECT_EQ(countOf(list, 60), 7u);
    EXPECT_EQ(positionOf(list, 60, 7), list.size());
}

TEST(StandardFieldbusReadList, UnsupportedDevicesGetNoRequests) {
    struct Case {
        uint8_t program;
        uint32_t firmware;
        ParameterCompatibility expected;
        const char* line;
    };
    const Case cases[] = {
        {2, 0x906, ParameterCompatibility::unsupportedDeviceType, "Device with prgType 2 is not supported"},
        {4, 0x20003, ParameterCompatibility::unsupportedDeviceType, "Device with prgType 4 is not supported"},
        {kStandard, 0x700, ParameterCompatibility::unsupportedFirmwareVersion, "Device with firmware 1792 is not supported"},
        {kStandard, 0x701, ParameterCompatibility::compatible, nullptr},
    };
    CKivParametersStandardFieldbus set;
    for (const Case& c : cases) {
        const CKivConnectionFacts device = CKivConnectionFacts::device(c.program, c.firmware, 9);
        TraceCapture trace;
        EXPECT_EQ(set.deviceCompatibilityForReadingFromDevice(&device), c.expected);
        if (c.line) {
            EXPECT_TRUE(trace.has(trace::kInformation, c.line)) << c.line;
            EXPECT_TRUE(set.requestMessagesForReadingFromDevice(&device).empty());
            EXPECT_TRUE(trace.has(trace::kError, "Tried to query request messages from an unsupported device"));
        }
    }
}

TEST(StandardFieldbusRead, AcceptedAcknowledgementsKeepTheSet) {
    const std::vector<AcknowledgeCase> cases = {
        {27, 5, -5, 0},
        {29, 0, -5, 0},
        {31, 3, -5, 0},
        {33, 23, -5, 0},
        {31, 84, -4, 0},
        {31, 127, -4, 0},
        {31, 83, -4, ResultCode::ERR_INVALID_PARAMETER},
        {60, 2, -1, 0},
        {25, 0, -5, ResultCode::ERR_DOES_NOT_EXIST},
        {19, 0, -1, ResultCode::ERR_ACCESS_RIGHTS},
        {29, 0, -4, ResultCode::ERR_INVALID_PARAMETER},
        {11, 0, -12, ResultCode::ERR_BUSY},
        {3, 0, -77, ResultCode::ERR_INVALID_ARGUMENT},
        {29, 1, 0, 0},  // ACK OK empties the set; the read then fails when finishing
    };
    // A refusal of this set gives its plain line only, never an error line.
    EXPECT_EQ(acknowledgementFaults<CKivParametersStandardFieldbus>(cases, ErrorLine::never), "");
}

TEST(StandardFieldbusRead, TransportFailureEmptiesTheSet) {
    EXPECT_EQ(transportFailureFaults<CKivParametersStandardFieldbus>(ErrorLine::never), "");
}

TEST(StandardFieldbusWrite, EmptyRecordsStandInForRecordsTheDeviceLacks) {
    SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x20000, 9));
    device.answers[{29, 7}] = {acknowledge(29, 7, -5), 0};
    device.answers[{31, 90}] = {acknowledge(31, 90, -4), 0};
    device.answers[{33, 2}] = {acknowledge(33, 2, -5), 0};
    device.answers[{27, 5}] = {acknowledge(27, 5, -5), 0};
    device.answers[{60, 3}] = {acknowledge(60, 3, -1), 0};
    ReadSet read(device);
    ASSERT_EQ(read.code, 0u);
    const auto written = read.set.messagesForWritingToDevice(&read.device.facts);
    ASSERT_EQ(written.first, 0u);
    const MessageList& list = written.second;

    struct Empty {
        uint16_t id;
        uint16_t index;
        size_t size;
        std::set<size_t> ffBytes;
    };
    for (const Empty& e : {Empty{28, 7, 100, {74, 75}}, Empty{30, 90, 80, {32, 33, 34, 35}},
                           Empty{32, 2, 76, {32, 33, 36, 37}}}) {
        const size_t at = positionOf(list, e.id, e.index);
        ASSERT_LT(at, list.size()) << e.id << "." << e.index;
        ASSERT_EQ(list[at].payload.size(), e.size);
        for (size_t i = 0; i < e.size; ++i)
            ASSERT_EQ(list[at].payload[i], e.ffBytes.count(i) ? 0xFF : 0x00) << e.id << " byte " << i;
    }
    EXPECT_EQ(positionOf(list, 26, 5), list.size()) << "an accepted ACK for a coefficient adds nothing";
    EXPECT_EQ(countOf(list, 2), 0u) << "the version record is never written";
    EXPECT_EQ(countOf(list, 59), 0u) << "access rights are never written";
    EXPECT_EQ(countOf(list, 80), 0u) << "the LOM flags are never written";
    // LOM flags are cleared in the place of their record.
    const size_t clear = positionOf(list, 79, 0);
    ASSERT_LT(clear, list.size());
    EXPECT_EQ(list[clear].payload, ByteArray{0});
    EXPECT_EQ(list[clear - 1], record(76, 95));
    EXPECT_EQ(list[clear + 1], record(84, 0));
    // Everything else goes back unchanged, in read order.
    EXPECT_EQ(list.front(), record(4, 0));
    EXPECT_EQ(list.size(), 365u - 1 /*version*/ - 7 /*access*/ - 1 /*coefficient*/);
}

TEST(StandardFieldbusWrite, FieldbusBlockGoesBetweenStartAndEndTelegram) {
    ReadSet read(fieldbusSimulation(1000));
    ASSERT_EQ(read.code, 0u);
    const auto written = read.set.messagesForWritingToDevice(&read.device.facts);
    ASSERT_EQ(written.first, 0u);
    const MessageList& list = written.second;
    const size_t start = positionOf(list, 73, 7000);
    ASSERT_LT(start + 6, list.size());
    // Start telegram of the block's protocol version, pages 1000 to 1003 as read, end
    // telegram in the place of page 1004, all where the pages stood in the read.
    EXPECT_EQ(MessageList(list.begin() + static_cast<std::ptrdiff_t>(start),
                          list.begin() + static_cast<std::ptrdiff_t>(start + 6)),
              framed(read.device.fieldbus, 0x200, 0x200));
    EXPECT_EQ(list[start - 1], record(30, 127));
    EXPECT_EQ(list[start + 6], record(76, 0));
    EXPECT_EQ(countOf(list, 73), 6u) << "pages 1004 to 1100 are not written";
    EXPECT_EQ(read.set.ieParameterMessageCount(), 4u);
    EXPECT_EQ(read.set.ieParameterDataLength(), 1000u);
    // Building the list again gives the same list.
    EXPECT_EQ(read.set.messagesForWritingToDevice(&read.device.facts).second, list);
}

TEST(StandardFieldbusWrite, FieldbusPageCountFollowsTheBlockLength) {
    struct Case {
        uint32_t dataLength;
        uint32_t pages;
    };
    // The header and the data fill exactly this many 256-byte pages.
    for (const Case& c : {Case{1, 1}, Case{244, 1}, Case{245, 2}, Case{500, 2}, Case{501, 3}, Case{1000, 4},
                          Case{101 * 256 - 12, 101}}) {
        ReadSet read(fieldbusSimulation(c.dataLength));
        ASSERT_EQ(read.code, 0u);
        const auto written = read.set.messagesForWritingToDevice(&read.device.facts);
        ASSERT_EQ(written.first, 0u) << c.dataLength;
        EXPECT_EQ(countOf(written.second, 73), c.pages + 2) << c.dataLength;
        EXPECT_EQ(read.set.ieParameterMessageCount(), c.pages);
    }
}

TEST(StandardFieldbusWrite, FieldbusBlockFaultsRefuseTheWholeSet) {
    struct Case {
        const char* name;
        uint32_t dataLength;
        uint32_t version;
        bool goodChecksum;
        uint32_t expected;
        const char* line;
    };
    const Case cases[] = {
        {"protocol version 0x300", 1000, 0x300, true, ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION,
         "Fieldbus protocol version not supported"},
        {"protocol version 0x100", 1000, 0x100, true, 0, nullptr},
        {"wrong checksum", 1000, 0x200, false, ResultCode::ERR_INVALID_DATA, "Wrong Fieldbus parameter checksum."},
        {"empty block", 0, 0x200, true, ResultCode::ERR_NO_DATA, "Empty Fieldbus parameter block."},
        {"longer than 101 pages", 101 * 256 - 11, 0x200, true, ResultCode::ERR_INVALID_DATA, "does not fit its pages"},
        {"length 0xFFFFFFFF", 0xFFFFFFFF, 0x200, true, ResultCode::ERR_INVALID_DATA, "does not fit its pages"},
    };
    for (const Case& c : cases) {
        SimulatedDevice device = fieldbusSimulation(c.dataLength > 30000 ? 100 : c.dataLength, c.version, c.goodChecksum);
        if (c.dataLength > 30000)
            for (int i = 0; i < 4; ++i) device.fieldbus[4 + i] = static_cast<uint8_t>(c.dataLength >> (24 - 8 * i));
        ReadSet read(device);
        ASSERT_EQ(read.code, 0u) << c.name;
        TraceCapture trace;
        const auto written = read.set.messagesForWritingToDevice(&read.device.facts);
        EXPECT_EQ(written.first, c.expected) << c.name;
        if (c.expected != 0) {
            EXPECT_TRUE(written.second.empty()) << c.name;
        }
        if (c.line) {
            EXPECT_TRUE(trace.has(trace::kError, c.line)) << c.name;
        }
    }
}

TEST(StandardFieldbusWrite, FieldbusPagesOutOfOrderRefuseTheSet) {
    const SimulatedDevice device = fieldbusSimulation(1000);
    const MessagePairs pairs = pairsOf(device);
    const size_t first = static_cast<size_t>(
        std::find_if(pairs.begin(), pairs.end(), [](const MessagePair& p) { return p.request.id == 74; }) -
        pairs.begin());
    struct Case {
        const char* name;
        size_t a;
        size_t b;
    };
    // Swapping pages 1000 and 1001 puts a page before the header; 1001 and 1002 breaks the run;
    // 1003 and 1050 moves a page beyond the block into it.
    for (const Case& c : {Case{"header not first", 0, 1}, Case{"pages swapped", 1, 2}, Case{"late page", 3, 50}}) {
        MessagePairs edited = pairs;
        std::swap(edited[first + c.a], edited[first + c.b]);
        CKivParametersStandardFieldbus set;
        ASSERT_EQ(set.setFromFileContents(fileWithPairs(edited, 9)), 0u);
        const auto written = set.messagesForWritingToDevice(&device.facts);
        EXPECT_EQ(written.first, ResultCode::ERR_INVALID_DATA) << c.name;
        EXPECT_TRUE(written.second.empty()) << c.name;
    }
    // Pages after the block may stand in any order: they are never written.
    MessagePairs tail = pairs;
    std::swap(tail[first + 10], tail[first + 60]);
    CKivParametersStandardFieldbus set;
    ASSERT_EQ(set.setFromFileContents(fileWithPairs(tail, 9)), 0u);
    EXPECT_EQ(set.messagesForWritingToDevice(&device.facts).first, 0u);
}

TEST(StandardFieldbusChecksum, CarryIsAddedBackAndShortBlocksAreRefused) {
    ByteArray block = fieldbusBlock(0x200, 4);
    block[12] = 0x01;
    block[13] = 0x00;
    block[14] = 0xFF;
    block[15] = 0xFF;
    EXPECT_EQ(fieldbusChecksum(block, 4), 0x0001);
    block[8] = 0x00;
    block[9] = 0x01;
    block.resize(256, 0);
    CKivParametersStandardFieldbus set;
    ASSERT_EQ(set.processIEParameterHeader(CKivMessageInstance(73, 1000, block)), 0u);
    EXPECT_EQ(set.verifyIEParameterChecksum(), 0u);

    // A header announcing more bytes than were collected.
    ByteArray longer = fieldbusBlock(0x200, 1000);
    longer.resize(256);
    CKivParametersStandardFieldbus partial;
    ASSERT_EQ(partial.processIEParameterHeader(CKivMessageInstance(73, 1000, longer)), 0u);
    EXPECT_EQ(partial.verifyIEParameterChecksum(), ResultCode::ERR_INVALID_DATA);
    EXPECT_EQ(partial.processIEParameterHeader(CKivMessageInstance(73, 1000, ByteArray(11))), ResultCode::ERR_INVALID_DATA);
}

TEST(StandardFieldbusHeader, UnsupportedVersionIsKeptAndNothingElseTaken) {
    CKivParametersStandardFieldbus set;
    ByteArray header = fieldbusBlock(0x300, 1000);
    header.resize(256);
    EXPECT_EQ(set.processIEParameterHeader(CKivMessageInstance(73, 1000, header)),
              ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION);
    EXPECT_EQ(set.ieParameterProtocolVersion(), 0x300u);
    EXPECT_EQ(set.ieParameterDataLength(), 0u);
    EXPECT_EQ(set.ieParameterMessageCount(), 0u);
    header = fieldbusBlock(0x100, 1000);
    header.resize(256);
    EXPECT_EQ(set.processIEParameterHeader(CKivMessageInstance(73, 1000, header)), 0u);
    EXPECT_EQ(set.ieParameterProtocolVersion(), 0x100u);
    EXPECT_EQ(set.ieParameterDataLength(), 1000u);
    EXPECT_EQ(set.ieParameterMessageCount(), 4u);
}

TEST(StandardFieldbusWrite, OnlyParameterRecordsMayBeWritten) {
    const SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x906, 9));
    const MessagePairs pairs = pairsOf(device);
    const auto indexOfRequest = [&](uint16_t id, uint16_t index) {
        return static_cast<size_t>(std::find_if(pairs.begin(), pairs.end(), [&](const MessagePair& p) {
                                       return p.request.id == id && p.request.index == index;
                                   }) - pairs.begin());
    };
    struct Case {
        const char* name;
        MessagePair extraOrReplacement;
        bool replaces;  // replaces the pair with the same request, else is appended
    };
    const Case cases[] = {
        {"firmware block answering an object request", {CKivMessageInstance(29, 3, ByteArray()), record(1, 3)}, true},
        {"reset answering a sensor request", {CKivMessageInstance(11, 0, ByteArray()), record(49, 0)}, true},
        {"login answering the originator", {CKivMessageInstance(5, 0, ByteArray()), record(47, 0)}, true},
        {"object record with another index", {CKivMessageInstance(29, 3, ByteArray()), record(28, 4)}, true},
        {"acknowledgement of another request", {CKivMessageInstance(29, 3, ByteArray()), acknowledge(29, 4, -5)}, true},
        {"request not in any read list", {CKivMessageInstance(35, 0, ByteArray()), record(34, 0)}, false},
        {"protocol selection", {record(63, 0), acknowledge(63, 0, 0)}, false},
        {"password change", {record(48, 0), acknowledge(48, 0, 0)}, false},
        {"request with a payload", {CKivMessageInstance(29, 3, ByteArray{1}), record(28, 3)}, false},
        {"fieldbus page on a standard device", {CKivMessageInstance(74, 1000, ByteArray()), record(73, 1000)}, false},
    };
    // The same device and one of another firmware version, whose read list the set covers.
    const std::vector<CKivConnectionFacts> targets{device.facts, CKivConnectionFacts::device(kStandard, 0x905, 9)};
    for (const Case& c : cases) {
        MessagePairs edited = pairs;
        if (c.replaces) edited[indexOfRequest(c.extraOrReplacement.request.id, c.extraOrReplacement.request.index)] = c.extraOrReplacement;
        else edited.push_back(c.extraOrReplacement);
        EXPECT_EQ(foreignPairFaults<CKivParametersStandardFieldbus>(edited, targets), "") << c.name;
    }
    CKivParametersStandardFieldbus untouched;
    ASSERT_EQ(untouched.setFromFileContents(fileWithPairs(pairs, 9)), 0u);
    EXPECT_EQ(untouched.messagesForWritingToDevice(&device.facts).first, 0u);
}

TEST(StandardFieldbusWrite, SetsReadAtAnotherFirmwareVersionAreWrittenWhenTheyFit) {
    struct Case {
        uint8_t program;
        uint32_t setFirmware;
        uint32_t deviceFirmware;
    };
    const Case cases[] = {
        {kStandard, 0x906, 0x905},   {kStandard, 0x906, 0x8FF},   {kStandard, 0x20000, 0x1FFFF},
        {kStandard, 0x20000, 0x922}, {kFieldbus, 0x906, 0x905},   {kFieldbus, 0x20000, 0x1FFFF},
    };
    for (const Case& c : cases) {
        SimulatedDevice source(CKivConnectionFacts::device(c.program, c.setFirmware, 9).setIeProtocolVersion(0x200));
        if (c.program == kFieldbus) source.fieldbus = fieldbusBlock(0x200, 1000);
        ReadSet read(source);
        ASSERT_EQ(read.code, 0u);
        const auto atSource = read.set.messagesForWritingToDevice(&source.facts);
        ASSERT_EQ(atSource.first, 0u);

        CKivParametersStandardFieldbus set;
        ASSERT_EQ(set.setFromFileContents(read.set.toBinaryData().second), 0u);
        const CKivConnectionFacts target =
            CKivConnectionFacts::device(c.program, c.deviceFirmware, 9).setIeProtocolVersion(0x200);
        TraceCapture trace;
        EXPECT_TRUE(set.isParameterCompatibleForWritingToDevice(&target))
            << std::hex << "set " << c.setFirmware << " device " << c.deviceFirmware;
        const auto written = set.messagesForWritingToDevice(&target);
        EXPECT_EQ(written.first, 0u) << std::hex << "set " << c.setFirmware << " device " << c.deviceFirmware;
        // The whole set goes out, including the records the older firmware does not read.
        EXPECT_EQ(written.second, atSource.second) << std::hex << "set " << c.setFirmware;
        EXPECT_EQ(trace.count(trace::kError), 0u);
    }
}

TEST(StandardFieldbusCompatibility, FirmwareBandMatrix) {
    struct Case {
        uint32_t setFirmware;
        uint32_t deviceFirmware;
        bool compatible;
    };
    const Case cases[] = {
        {0x921, 0x922, false}, {0x922, 0x921, false}, {0x8FF, 0x922, true},  {0x900, 0x905, true},
        {0x900, 0x921, true},  {0x922, 0x930, true},  {0x905, 0x20000, false}, {0x20000, 0x900, false},
        {0x8FF, 0x906, true},  {0x906, 0x8FF, true},  {0x20000, 0x922, true},
    };
    for (const Case& c : cases) {
        // The set is read from a device with the set's firmware and checked against another.
        const SimulatedDevice source(CKivConnectionFacts::device(kStandard, c.setFirmware, 9));
        MessagePairs pairs = pairsOf(source);
        // Give the set every request that the target device's list has.
        const CKivConnectionFacts target = CKivConnectionFacts::device(kStandard, c.deviceFirmware, 9);
        for (const CKivMessageInstance& request : CKivParametersStandardFieldbus().requestMessagesForReadingFromDevice(&target))
            if (std::none_of(pairs.begin(), pairs.end(), [&](const MessagePair& p) { return p.request == request; }))
                pairs.push_back({request, source.answer(request).first});
        CKivParametersStandardFieldbus set;
        ASSERT_EQ(set.setFromFileContents(fileWithPairs(pairs, 9)), 0u);
        TraceCapture trace;
        EXPECT_EQ(set.isParameterCompatibleForWritingToDevice(&target), c.compatible)
            << std::hex << "set " << c.setFirmware << " device " << c.deviceFirmware;
        if (!c.compatible) {
            EXPECT_TRUE(trace.has(trace::kError, "Firmwares do not match; device: "));
        }
    }
}

TEST(StandardFieldbusCompatibility, RecordFieldsAndMissingPairs) {
    const SimulatedDevice source(CKivConnectionFacts::device(kStandard, 0x906, 9, 2));
    ReadSet read(source);
    ASSERT_EQ(read.code, 0u);
    struct Case {
        const char* name;
        CKivConnectionFacts device;
        bool compatible;
        const char* line;
    };
    const Case cases[] = {
        {"same device", CKivConnectionFacts::device(kStandard, 0x906, 9, 2), true, nullptr},
        {"board type", CKivConnectionFacts::device(kStandard, 0x906, 8, 2), false,
         "Board types do not match; device: 8 parameter set: 9"},
        {"program type", CKivConnectionFacts::device(kFieldbus, 0x906, 9, 2), false, "Missing message pair for "},
        {"board revision", CKivConnectionFacts::device(kStandard, 0x906, 9, 3), false,
         "Board revisions do not match; device: 3 parameter set: 2"},
        {"longer read list", CKivConnectionFacts::device(kStandard, 0x20000, 9, 2), false, "Missing message pair for "},
        {"shorter read list", CKivConnectionFacts::device(kStandard, 0x905, 9, 2), true, nullptr},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        EXPECT_EQ(read.set.isParameterCompatibleForWritingToDevice(&c.device), c.compatible) << c.name;
        if (c.line) {
            EXPECT_TRUE(trace.has(trace::kError, c.line)) << c.name;
        }
    }
    // A program-type mismatch that the read list does not already reveal.
    CKivConnectionFacts otherProgram = CKivConnectionFacts::device(kStandard, 0x906, 9, 2);
    ByteArray record = read.device.facts.version();
    record[7] = 1;
    otherProgram.setRecord(record).setProgramType(kStandard);
    MessagePairs pairs = pairsOf(source);
    pairs[0].response.payload[7] = 1;
    CKivParametersStandardFieldbus set;
    ASSERT_EQ(set.setFromFileContents(fileWithPairs(pairs, 9)), 0u);
    TraceCapture trace;
    EXPECT_FALSE(set.isParameterCompatibleForWritingToDevice(&otherProgram));
    EXPECT_TRUE(trace.has(trace::kError, "Program types do not match; device: 0 parameter set: 1"));
}

LomtoolParameterBlock lomtool(uint32_t minFirmware, uint32_t maxFirmware, uint32_t warnings = 0, uint32_t errors = 0) {
    LomtoolParameterBlock block;
    block.minFirmwareVersion = minFirmware;
    block.maxFirmwareVersion = maxFirmware;
    block.minFieldbusProtocolVersion = 0x100;
    block.maxFieldbusProtocolVersion = 0x200;
    block.warningCount = warnings;
    block.errorCount = errors;
    block.messages = {record(28, 1), record(30, 5), record(4, 0)};
    return block;
}

TEST(StandardFieldbusLomtool, BlocksFromTheConfigurationTool) {
    const CKivConnectionFacts standard = CKivConnectionFacts::device(kStandard, 0x906, 9);
    LomtoolParameterBlock fieldbusOnly = lomtool(0x900, 0x910);
    fieldbusOnly.minFieldbusProtocolVersion = 0x300;
    fieldbusOnly.maxFieldbusProtocolVersion = 0x300;
    LomtoolParameterBlock withReset = lomtool(0x900, 0x910);
    withReset.messages.push_back(record(49, 0));
    LomtoolParameterBlock withIdentity = lomtool(0x900, 0x910);
    withIdentity.messages.push_back(record(2, 0));
    withIdentity.messages.push_back(record(59, 0));
    LomtoolParameterBlock withOffset = lomtool(0x900, 0x910);
    withOffset.messages.push_back(record(70, 0));  // read from firmware 0x906 on
    LomtoolParameterBlock withFirmware = lomtool(0x900, 0x910);
    withFirmware.messages.insert(withFirmware.messages.begin(), record(1, 0));
    ByteArray broken = lomtoolBlock(lomtool(0x900, 0x910));
    broken.resize(20);

    struct Case {
        const char* name;
        std::vector<ByteArray> blocks;
        CKivConnectionFacts device;
        bool compatible;
        uint32_t expected;
        size_t messages;
    };
    const CKivConnectionFacts fieldbus = CKivConnectionFacts::device(kFieldbus, 0x906, 9).setIeProtocolVersion(0x200);
    const CKivConnectionFacts older = CKivConnectionFacts::device(kStandard, 0x905, 9);
    const Case cases[] = {
        {"range excludes the device", {lomtoolBlock(lomtool(0x907, 0x910))}, standard, false, ResultCode::ERR_INVALID_ACTION, 0},
        {"fits", {lomtoolBlock(lomtool(0x906, 0x906))}, standard, true, 0, 3},
        {"second block fits", {lomtoolBlock(lomtool(0x800, 0x900)), lomtoolBlock(lomtool(0x900, 0x910))}, standard, true, 0, 3},
        {"warnings", {lomtoolBlock(lomtool(0x900, 0x910, 2, 0))}, standard, true, ResultCode::ERR_PARAMETERSET_HAS_WARNINGS, 0},
        {"errors and warnings", {lomtoolBlock(lomtool(0x900, 0x910, 2, 1))}, standard, true, ResultCode::ERR_PARAMETERSET_HAS_ERRORS, 0},
        {"fieldbus version outside", {lomtoolBlock(fieldbusOnly)}, fieldbus, false, ResultCode::ERR_INVALID_ACTION, 0},
        {"fieldbus version ignored on standard", {lomtoolBlock(fieldbusOnly)}, standard, true, 0, 3},
        {"version and access rights stay unwritten", {lomtoolBlock(withIdentity)}, standard, true, 0, 3},
        {"record of another firmware's read list", {lomtoolBlock(withOffset)}, older, true, 0, 4},
        {"holds a reset", {lomtoolBlock(withReset)}, standard, true, ResultCode::ERR_INVALID_DATA, 0},
        {"holds a firmware block", {lomtoolBlock(withFirmware)}, standard, true, ResultCode::ERR_INVALID_DATA, 0},
        {"broken block before a fitting one", {broken, lomtoolBlock(lomtool(0x900, 0x910))}, standard, true,
         ResultCode::ERR_FILE_READ, 0},
    };
    for (const Case& c : cases) {
        ByteArray file = mirlHeader(1, 9);
        for (const ByteArray& block : c.blocks) appendBlock(file, 3, block);
        CKivParametersStandardFieldbus set;
        // A broken block refuses the load already; check the write path on the parsed file.
        CMirlFile parsed;
        ASSERT_EQ(parsed.setFromBinaryData(file), 0u);
        const uint32_t loaded = set.setFromMirl(parsed);
        if (loaded != 0) {
            EXPECT_EQ(loaded, c.expected) << c.name;
            continue;
        }
        TraceCapture trace;
        EXPECT_EQ(set.isParameterCompatibleForWritingToDevice(&c.device), c.compatible) << c.name;
        if (!c.compatible) {
            EXPECT_TRUE(trace.has(trace::kError, "Data as created by Lomtool do not match the firmware version"));
        }
        const auto written = set.messagesForWritingToDevice(&c.device);
        EXPECT_EQ(written.first, c.expected) << c.name;
        EXPECT_EQ(written.second.size(), c.messages) << c.name;
    }
}

TEST(StandardFieldbusLomtool, NoFittingBlockIsAnUnsupportedFirmware) {
    // Through messagesForWritingToDevice the compatibility gate refuses such a file first
    // (0x81000002); the type-3 walk itself answers with the firmware code.
    const CKivConnectionFacts device = CKivConnectionFacts::device(kStandard, 0x906, 9);
    CMirlFile file;
    file.blocks.push_back({3, lomtoolBlock(lomtool(0x907, 0x910))});
    const parameters::CParameterRecords records(
        CKivParametersStandardFieldbus().requestMessagesForReadingFromDevice(&device), kStandard);
    const auto written = parameters::lomtoolWriteList(file, device, records, "test");
    EXPECT_EQ(written.first, ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION);
    EXPECT_TRUE(written.second.empty());
    EXPECT_EQ(parameters::lomtoolWriteList(CMirlFile(), device, records, "test").first,
              ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION);
}

TEST(StandardFieldbusLomtool, FieldbusTunnelOnlyCarriesOneFramedParameterBlock) {
    const CKivConnectionFacts device = fieldbusDevice();
    const ByteArray block = fieldbusBlock(0x200, 1000);  // four pages
    const MessageList good = framed(block, 0x200, 0x200);
    const auto join = [](std::initializer_list<MessageList> parts) {
        MessageList all;
        for (const MessageList& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const MessageList records{record(28, 1), record(30, 5)};
    MessageList swapped = good;
    std::swap(swapped[2], swapped[3]);
    MessageList interleaved = good;
    interleaved.insert(interleaved.begin() + 3, record(18, 0));
    MessageList beyondBlock = good;
    beyondBlock.push_back(fieldbusPages(fieldbusBlock(0x200, 1300))[4]);  // page 1004
    const MessageList pagesOnly(good.begin() + 1, good.end() - 1);
    const MessageList withoutEnd(good.begin(), good.end() - 1);
    ByteArray badChecksum = block;
    badChecksum[9] ^= 0x01;
    ByteArray tooLong = fieldbusBlock(0x200, 100);
    tooLong[6] = 0x65;  // announces 0x6564 bytes: more pages than 1000 to 1100
    ByteArray tunnelCommand(256, 0);
    tunnelCommand[3] = 0x02;
    tunnelCommand[12] = 2;

    struct Case {
        const char* name;
        MessageList messages;
        uint32_t expected;
    };
    const Case cases[] = {
        {"framed block beside records", join({records, good, records}), 0},
        {"framed block of one page", framed(fieldbusBlock(0x100, 200), 0x100, 0x100), 0},
        {"no fieldbus messages", records, 0},
        {"tunnel command 2 alone", join({records, {parameters::fieldbusTelegram(2, 0x200)}}), ResultCode::ERR_INVALID_DATA},
        {"tunnel command 4 after the block", join({good, {parameters::fieldbusTelegram(4, 0x200)}}),
         ResultCode::ERR_INVALID_DATA},
        {"tunnel frame with foreign payload", {CKivMessageInstance(73, 7000, tunnelCommand)}, ResultCode::ERR_INVALID_DATA},
        {"pages without telegrams", pagesOnly, ResultCode::ERR_INVALID_DATA},
        {"no end telegram", withoutEnd, ResultCode::ERR_INVALID_DATA},
        {"end telegram of another version", framed(block, 0x200, 0x100), ResultCode::ERR_INVALID_DATA},
        {"start telegram of another version", framed(block, 0x100, 0x200), ResultCode::ERR_INVALID_DATA},
        {"pages swapped", swapped, ResultCode::ERR_INVALID_DATA},
        {"record between pages", interleaved, ResultCode::ERR_INVALID_DATA},
        {"page beyond the block", beyondBlock, ResultCode::ERR_INVALID_DATA},
        {"two blocks", join({good, good}), ResultCode::ERR_INVALID_DATA},
        {"wrong checksum", framed(badChecksum, 0x200, 0x200), ResultCode::ERR_INVALID_DATA},
        {"more pages than the device keeps", framed(tooLong, 0x200, 0x200), ResultCode::ERR_INVALID_DATA},
        {"header version 0x300", framed(fieldbusBlock(0x300, 1000), 0x300, 0x300),
         ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION},
        {"empty block", framed(fieldbusBlock(0x200, 0), 0x200, 0x200), ResultCode::ERR_NO_DATA},
    };
    for (const Case& c : cases) {
        LomtoolParameterBlock lomtoolBlockData = lomtool(0x10000, 0x30000);
        lomtoolBlockData.messages = c.messages;
        ByteArray file = mirlHeader(1, 9);
        appendBlock(file, 3, lomtoolBlock(lomtoolBlockData));
        CKivParametersStandardFieldbus set;
        ASSERT_EQ(set.setFromFileContents(file), 0u) << c.name;
        ASSERT_TRUE(set.isParameterCompatibleForWritingToDevice(&device)) << c.name;
        const auto written = set.messagesForWritingToDevice(&device);
        EXPECT_EQ(written.first, c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(written.second, c.messages) << c.name;
        } else {
            EXPECT_TRUE(written.second.empty()) << c.name;
        }
    }
}

TEST(StandardFieldbusWrite, IncompatibleDevicesGetNothing) {
    ReadSet read(SimulatedDevice(CKivConnectionFacts::device(kStandard, 0x906, 9)));
    ASSERT_EQ(read.code, 0u);
    const CKivConnectionFacts otherModel = CKivConnectionFacts::device(kStandard, 0x906, 8);
    TraceCapture trace;
    const auto wrongType = read.set.messagesForWritingToDevice(&otherModel);
    EXPECT_EQ(wrongType.first, ResultCode::ERR_INVALID_ACTION);
    EXPECT_TRUE(wrongType.second.empty());
    EXPECT_TRUE(trace.has(trace::kError, "Trying to write to an incompatible device"));
    const CKivConnectionFacts longerList = CKivConnectionFacts::device(kStandard, 0x20000, 9);
    EXPECT_EQ(read.set.messagesForWritingToDevice(&longerList).first, ResultCode::ERR_INVALID_ACTION);
    EXPECT_TRUE(trace.has(trace::kError, "Trying to write a parameter set which is incompatible with the device"));

    CKivParametersStandardFieldbus empty;
    TraceCapture emptyTrace;
    EXPECT_FALSE(empty.isParameterCompatibleForWritingToDevice(&read.device.facts));
    EXPECT_TRUE(emptyTrace.has(trace::kError, "Parameter data cannot be written to the device."));
}

}  // namespace
}  // namespace kivUtilities
