/*
 * Checks the behaviour the parameter set classes share: choosing a class for a connected device,
 * judging answers, finishing a read, and storing and loading files. A read asks the set for its
 * requests, adds one answer for each, and then finishes, which turns the collected pairs into a
 * single type 1 file block. Loading fills the file blocks but leaves the pair list empty, so tests
 * that need pairs from a loaded set decode the block. The last test joins both directions and
 * requires the same write list from memory and from the file.
 */
#include "parameters/kiv_parameters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "parameters/kiv_parameters_standard_fieldbus.h"
#include "parameters/kiv_parameters_tesmar.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using namespace testing;

// Only builds a path in the system's temporary directory. The file itself is created by the set's
// write call, and the tests that write one remove it after loading.
std::string scratchFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("kiv_params_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name))
        .string();
}

TEST(CKivParametersCreate, ChoosesTheClassByProgramTypeOfAReadyDevice) {
    struct Case {
        uint8_t program;
        bool ready;
        const char* expected;  // "sf", "tesmar" or nullptr
    };
    // Standard and fieldbus devices share one class and Tesmar has its own. The other program
    // types listed give no set, and neither does a supported type while the device is not ready.
    const Case cases[] = {
        {kStandard, true, "sf"}, {kFieldbus, true, "sf"}, {kTesmar, true, "tesmar"}, {1, true, nullptr},
        {2, true, nullptr},      {3, true, nullptr},      {5, true, nullptr},        {7, true, nullptr},
        {kStandard, false, nullptr}, {kTesmar, false, nullptr},
    };
    for (const Case& c : cases) {
        const CKivConnectionFacts device = CKivConnectionFacts::device(c.program, 0x20003, 9).setReady(c.ready);
        const std::unique_ptr<CKivParameters> set = CKivParameters::create(&device);
        const std::string label = "program " + std::to_string(c.program) + (c.ready ? " ready" : " not ready");
        if (c.expected == nullptr) {
            EXPECT_EQ(set, nullptr) << label;
        } else if (std::string(c.expected) == "sf") {
            // The cast checks the runtime class behind the base pointer. It also yields null for a
            // null pointer, so a set that was not created fails the expectation instead of
            // crashing.
            EXPECT_NE(dynamic_cast<CKivParametersStandardFieldbus*>(set.get()), nullptr) << label;
        } else {
            EXPECT_NE(dynamic_cast<CKivParametersTesmar*>(set.get()), nullptr) << label;
        }
        if (set) {
            EXPECT_TRUE(set->messagePairs().empty());
            EXPECT_EQ(set->kind(12345), 4);
        }
    }
    EXPECT_EQ(CKivParameters::create(nullptr), nullptr);
}

TEST(CKivParametersFile, NewSetGivesExactlyTheEmptyHeader) {
    CKivParametersStandardFieldbus set;
    const auto bytes = set.toBinaryData();
    EXPECT_EQ(bytes.first, 0u);
    EXPECT_EQ(bytes.second, mirlHeader());
    // The size is checked on its own as well, so that a change made alike in the encoder and in
    // the test helper does not go unnoticed.
    EXPECT_EQ(bytes.second.size(), 1300u);
}

TEST(CKivParametersDeviceType, CodeMustBelongToTheConnectedModel) {
    struct Case {
        uint8_t model;
        uint16_t setCode;
        ParameterCompatibility expected;
    };
    // Model numbers and file codes are not the same scale: model 0 belongs to code 1 and model 1
    // to code 2, while 3 and 9 map to themselves. Models 2 and 10 are refused even when the file
    // carries their own number.
    const Case cases[] = {
        {0, 1, ParameterCompatibility::compatible},  {0, 0, ParameterCompatibility::unsupportedDeviceType},
        {1, 2, ParameterCompatibility::compatible},  {1, 1, ParameterCompatibility::unsupportedDeviceType},
        {2, 2, ParameterCompatibility::unsupportedDeviceType}, {2, 0, ParameterCompatibility::unsupportedDeviceType},
        {3, 3, ParameterCompatibility::compatible},  {9, 9, ParameterCompatibility::compatible},
        {9, 8, ParameterCompatibility::unsupportedDeviceType}, {10, 10, ParameterCompatibility::unsupportedDeviceType},
    };
    for (const Case& c : cases) {
        ByteArray file = mirlHeader(1, c.setCode);
        // The file needs at least one usable block, since a bare header is refused on loading. The
        // upper firmware limit is set to the maximum so that it cannot influence the outcome.
        LomtoolParameterBlock block;
        block.maxFirmwareVersion = 0xFFFFFFFF;
        appendBlock(file, 3, lomtoolBlock(block));
        CKivParametersStandardFieldbus set;
        ASSERT_EQ(set.setFromFileContents(file), 0u);
        const CKivConnectionFacts device = CKivConnectionFacts::device(kStandard, 0x906, c.model);
        EXPECT_EQ(set.deviceTypeCompatibility(&device), c.expected)
            << "model " << int(c.model) << " set code " << c.setCode;
    }
}

TEST(CKivParametersEvaluate, JudgesTheAnswersWhileWriting) {
    CKivParametersStandardFieldbus set;
    const CKivMessageInstance setSubObject84(30, 84, ByteArray(80));
    const CKivMessageInstance setSubObject83(30, 83, ByteArray(80));
    const CKivMessageInstance setObject(28, 90, ByteArray(100));
    struct Case {
        const char* name;
        CKivMessageInstance request;
        RequestOutcome outcome;
        uint32_t expected;
    };
    // An outcome holds the answer and the transport result. Code -4 is forgiven for sub-object 84
    // but not for 83. Index 0x8000 is -32768 as a signed 16-bit number, which puts it below 84, so
    // it is not forgiven either. An unlisted code such as -77 becomes an invalid argument, and a
    // transport failure outweighs an answer that would otherwise have passed.
    const Case cases[] = {
        {"sub-object 84 invalid parameter", setSubObject84, {acknowledge(30, 84, -4), 0}, 0},
        {"sub-object 83 invalid parameter", setSubObject83, {acknowledge(30, 83, -4), 0}, ResultCode::ERR_INVALID_PARAMETER},
        {"other id invalid parameter", setObject, {acknowledge(28, 90, -4), 0}, ResultCode::ERR_INVALID_PARAMETER},
        {"sub-object 0x8000 counts as negative", CKivMessageInstance(30, 0x8000, ByteArray(80)),
         {acknowledge(30, 0x8000, -4), 0}, ResultCode::ERR_INVALID_PARAMETER},
        {"ack ok", setObject, {acknowledge(28, 90, 0), 0}, 0},
        {"ack busy", setObject, {acknowledge(28, 90, -12), 0}, ResultCode::ERR_BUSY},
        {"ack unknown code", setObject, {acknowledge(28, 90, -77), 0}, ResultCode::ERR_INVALID_ARGUMENT},
        {"time-out whatever the answer", setSubObject84, {acknowledge(30, 84, -4), ResultCode::ERR_TIME_OUT},
         ResultCode::ERR_TIME_OUT},
        {"a record is fine", setObject, {record(28, 90), 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(set.evaluateResponse(c.request, c.outcome), c.expected) << c.name;
}

TEST(CKivParametersFinish, KivkDeviceGivesCodeNineCreatorAndOneBlock) {
    const SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x906, 9));
    CKivParametersStandardFieldbus set;
    ASSERT_EQ(readFromDevice(set, device), 0u);
    EXPECT_EQ(set.mirlFile().deviceTypeCode, 9);
    EXPECT_EQ(set.mirlFile().creator, "KIVUtilities V1.4.0");
    ASSERT_EQ(set.mirlFile().blocks.size(), 1u);
    EXPECT_EQ(set.mirlFile().blocks[0].type, 1);
    // Decoding the stored block must give back exactly the pairs collected during the read,
    // acknowledging that nothing is lost or reordered by the encoding.
    const auto decoded =
        CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(set.mirlFile().blocks[0].data);
    ASSERT_EQ(decoded.first, 0u);
    EXPECT_EQ(decoded.second, set.messagePairs());
    EXPECT_EQ(decoded.second.size(), 267u);
    // The version record follows the format byte.
    const ByteArray& data = set.mirlFile().blocks[0].data;
    // Byte 0 is the format byte, so the 48-byte version record occupies bytes 1 to 48.
    EXPECT_EQ(ByteArray(data.begin() + 1, data.begin() + 49), device.facts.version());

    const ByteArray bytes = set.toBinaryData().second;
    // In the file the creator text starts at offset 16. It is 19 characters long, and the byte
    // after it, at offset 35, must be the terminating zero.
    const std::string creator(bytes.begin() + 16, bytes.begin() + 16 + 19);
    EXPECT_EQ(creator, "KIVUtilities V1.4.0");
    EXPECT_EQ(bytes[16 + 19], 0);
}

TEST(CKivParametersFinish, ModelsWithoutSetAreRefused) {
    // The braces make each list element a uint8_t, so the loop needs no conversion from int.
    for (uint8_t model : {uint8_t{2}, uint8_t{10}, uint8_t{255}}) {
        const SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x906, model));
        CKivParametersStandardFieldbus set;
        EXPECT_EQ(readFromDevice(set, device), ResultCode::ERR_UNSUPPORTED_DEVICE_TYPE) << int(model);
        // The creator is already set when the model is refused, whereas the device type code stays
        // 0 and no block is added. A caller therefore cannot take a filled creator as a sign of a
        // finished read.
        EXPECT_EQ(set.mirlFile().creator, "KIVUtilities V1.4.0");
        EXPECT_EQ(set.mirlFile().deviceTypeCode, 0);
        EXPECT_TRUE(set.mirlFile().blocks.empty());
    }
    // The version is packed as major in the upper 16 bits, then one byte each for minor and patch:
    // 0x0002, 0x0A and 0x03 give 2.10.3.
    EXPECT_EQ(CKivParameters::creatorText(0x00020A03), "KIVUtilities V2.10.3");
}

TEST(CKivParametersFinish, MissingVersionRecordIsRefused) {
    // A set without its version record would be stored as a KIVA set and fit no device.
    SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x906, 0));
    // The version request is answered with a record of another id, so no version record is among
    // the pairs when the read is finished.
    device.answers[{3, 0}] = {record(44, 0), 0};
    CKivParametersStandardFieldbus set;
    TraceCapture trace;
    EXPECT_EQ(readFromDevice(set, device), ResultCode::ERR_INVALID_DATA);
    EXPECT_TRUE(trace.has(trace::kError, "Missing version message"));
    EXPECT_TRUE(set.mirlFile().blocks.empty());

    // A version answer too short to hold the record counts as missing.
    device.answers[{3, 0}] = {CKivMessageInstance(2, 0, ByteArray(30, 1)), 0};
    // A fresh set is used so that nothing left from the first read can affect this one.
    CKivParametersStandardFieldbus shortRecord;
    EXPECT_EQ(readFromDevice(shortRecord, device), ResultCode::ERR_INVALID_DATA);
}

// Found by fuzzing the read: a set stored such an answer, reported the read as done, and
// wrote a file that no set could load again.
TEST(CKivParametersRead, RecordOfTheWrongSizeEndsTheReadWithNothingStored) {
    struct Case {
        CKivConnectionFacts device;
        uint16_t requestId;
        uint16_t index;
        CKivMessageInstance answer;
        size_t catalogueSize;
    };
    const CKivConnectionFacts standard = CKivConnectionFacts::device(kStandard, 0x906, 9);
    const CKivConnectionFacts fieldbus =
        CKivConnectionFacts::device(kFieldbus, 0x20000, 9).setIeProtocolVersion(0x200);
    const CKivConnectionFacts tesmar = CKivConnectionFacts::device(kTesmar, 0x20003, 9);
    // Each row spoils one answer by its length alone. The acknowledgement has 10 bytes instead of
    // 8, and its code bytes 0xFB 0xFF are 0xFFFB in little-endian order, which is -5 as a signed
    // 16-bit number. That code is otherwise accepted for id 31, so only the size can end the read.
    const Case cases[] = {
        {standard, 29, 1, CKivMessageInstance(28, 1, ByteArray(99, 7)), 100},  // object record one short
        {fieldbus, 74, 1000, CKivMessageInstance(73, 1000, ByteArray(16, 0)), 256},  // fieldbus page
        {standard, 31, 0, CKivMessageInstance(0, 0, ByteArray{31, 0, 0, 0, 0xFB, 0xFF, 0, 0, 0, 0}), 8},  // long ACK -5
        {tesmar, 3, 0, CKivMessageInstance(2, 0, ByteArray(49, 0)), 48},  // version one long
    };
    for (const Case& c : cases) {
        SimulatedDevice device(c.device);
        // Only this one request gets the prepared answer; the simulated device replies to the
        // others as usual.
        device.answers[{c.requestId, c.index}] = {c.answer, 0};
        std::unique_ptr<CKivParameters> set = CKivParameters::create(&device.facts);
        ASSERT_NE(set, nullptr);
        TraceCapture trace;
        EXPECT_EQ(readFromDevice(*set, device), ResultCode::ERR_INVALID_DATA) << c.requestId;
        // The whole pair list must be empty, not merely free of the bad answer, so that a broken
        // read cannot be taken for a shorter one.
        EXPECT_TRUE(set->messagePairs().empty()) << c.requestId;
        EXPECT_TRUE(set->mirlFile().blocks.empty()) << c.requestId;
        EXPECT_TRUE(trace.has(trace::kError, " payload bytes instead of " + std::to_string(c.catalogueSize)))
            << c.requestId;

        // The same device with right-sized answers reads, and its file loads again.
        const SimulatedDevice clean(c.device);
        // This is the counterpart to the failure above: the same facts with unmodified answers
        // must read, encode and load, which pins the refusal on the replaced answer.
        std::unique_ptr<CKivParameters> read = CKivParameters::create(&clean.facts);
        ASSERT_EQ(readFromDevice(*read, clean), 0u) << c.requestId;
        std::unique_ptr<CKivParameters> loaded = CKivParameters::create(&clean.facts);
        EXPECT_EQ(loaded->setFromFileContents(read->toBinaryData().second), 0u) << c.requestId;
    }
}

TEST(CKivParametersFinish, MissingResponseLeavesTheFileUntouched) {
    const CKivConnectionFacts device = CKivConnectionFacts::device(kStandard, 0x906, 9);
    const SimulatedDevice simulated(device);
    CKivParametersStandardFieldbus set;
    const MessageList requests = set.requestMessagesForReadingFromDevice(&device);
    // The answers are fed in by hand to leave out exactly the last one. Writing the limit as i + 1
    // < size also avoids the wrap-around that size() - 1 would give for an empty list.
    for (size_t i = 0; i + 1 < requests.size(); ++i)
        ASSERT_EQ(set.addResponseWhenReadingFromDevice(requests[i], simulated.answer(requests[i])), 0u);
    TraceCapture trace;
    // Finishing compares the answers with the request list, so a single gap is enough to refuse
    // the read.
    EXPECT_EQ(set.finishReadingFromDevice(&device), ResultCode::ERR_INVALID_DATA);
    EXPECT_TRUE(trace.has(trace::kError, "Missing response to "));
    EXPECT_TRUE(set.mirlFile().blocks.empty());
}

TEST(CKivParametersLoad, BlockCombinationsOfTheFile) {
    const SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x906, 9));
    CKivParametersStandardFieldbus read;
    ASSERT_EQ(readFromDevice(read, device), 0u);
    // A block from a complete read serves as valid input, so each row below varies only the
    // combination of blocks or one deliberate damage.
    const ByteArray raw = read.mirlFile().blocks[0].data;
    LomtoolParameterBlock lomtool;
    const ByteArray lom = lomtoolBlock(lomtool);

    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, ByteArray>> blocks;
        uint32_t expected;
    };
    ByteArray badRaw = raw;
    // Byte 0 is the format byte; the value 2 is reported as coming from a newer project.
    badRaw[0] = 2;
    // A file loads with one raw block (type 1) or with one or more lomtool blocks (type 3). Types
    // 2 and 5 are tolerated beside a raw block, but type 2 alone is not enough, and two raw blocks
    // are refused.
    const Case cases[] = {
        {"one raw block", {{1, raw}}, 0},
        {"two raw blocks", {{1, raw}, {1, raw}}, ResultCode::ERR_NOT_SUPPORTED},
        {"nothing", {}, ResultCode::ERR_NOT_SUPPORTED},
        {"only type 2", {{2, ByteArray{1, 2}}}, ResultCode::ERR_NOT_SUPPORTED},
        {"one lomtool block", {{3, lom}}, 0},
        {"several lomtool blocks", {{3, lom}, {3, lom}}, 0},
        {"raw beside lomtool", {{1, raw}, {3, lom}}, 0},
        {"raw beside type 2", {{1, raw}, {2, ByteArray{9}}}, 0},
        {"raw beside type 5", {{1, raw}, {5, ByteArray{9}}}, 0},
        {"raw block with wrong format", {{1, badRaw}}, ResultCode::ERR_PROJECT_NEWER},
        {"lomtool block cut short", {{3, ByteArray(lom.begin(), lom.begin() + 10)}}, ResultCode::ERR_FILE_READ},
    };
    for (const Case& c : cases) {
        ByteArray file = mirlHeader(1, 9);
        for (const auto& block : c.blocks) appendBlock(file, block.first, block.second);
        CKivParametersStandardFieldbus set;
        EXPECT_EQ(set.setFromFileContents(file), c.expected) << c.name;
        if (c.expected == 0) {
            // Writing the set again must reproduce the file byte for byte, so blocks the set does
            // not use, such as types 2 and 5, have to be kept and not dropped.
            EXPECT_EQ(set.toBinaryData().second, file) << c.name;
            // Loading does not rebuild the pairs, even from a raw block; they belong to a read
            // from a device.
            EXPECT_TRUE(set.messagePairs().empty());
        }
    }
}

TEST(CKivParametersLoad, ParseFailureLeavesTheSetAsItWas) {
    const SimulatedDevice device(CKivConnectionFacts::device(kTesmar, 0x20003, 9));
    CKivParametersTesmar set;
    ASSERT_EQ(readFromDevice(set, device), 0u);
    const ByteArray before = set.toBinaryData().second;
    // Three bytes cannot hold the 1300-byte header, so parsing fails. The content from the earlier
    // read must survive, unlike after a file that cannot be opened, which leaves the set empty.
    EXPECT_EQ(set.setFromFileContents(ByteArray{1, 2, 3}), ResultCode::ERR_NOT_SUPPORTED);
    EXPECT_EQ(set.toBinaryData().second, before);
}

TEST(CKivParametersFile, ReadBackDropsTheCreatorOnly) {
    const SimulatedDevice device(CKivConnectionFacts::device(kStandard, 0x906, 4));
    CKivParametersStandardFieldbus read;
    ASSERT_EQ(readFromDevice(read, device), 0u);
    const std::string path = scratchFile("readback.mirl");
    ASSERT_EQ(read.writeToFile(path), 0u);

    CKivParametersStandardFieldbus loaded;
    ASSERT_EQ(loaded.readFromFile(path), 0u);
    std::remove(path.c_str());
    CMirlFile expected = read.mirlFile();
    // The creator text is not taken over on loading, so it is cleared in the expected copy;
    // everything else must match to the byte.
    expected.creator.clear();
    EXPECT_EQ(loaded.toBinaryData().second, expected.toBinaryData());

    TraceCapture trace;
    // The set still holds the file loaded above, so the comparison with the bare header proves
    // that the failed open cleared it.
    EXPECT_EQ(loaded.readFromFile(scratchFile("missing.mirl")), ResultCode::ERR_FILE_OPEN);
    EXPECT_TRUE(trace.has(trace::kError, "' could not be read"));
    EXPECT_EQ(loaded.toBinaryData().second, mirlHeader()) << "a failed load leaves an empty set";
    // The directory does not exist and is not created by the call, so writing fails at opening the
    // file.
    EXPECT_EQ(read.writeToFile(scratchFile("no/such/dir/x.mirl")), ResultCode::ERR_FILE_OPEN);
}

TEST(CKivParametersRoundTrip, SimulatedReadWrittenAndLoadedGivesTheSameWriteList) {
    struct Case {
        const char* name;
        CKivConnectionFacts device;
        bool tesmar;
    };
    const Case cases[] = {
        {"standard 0x905", CKivConnectionFacts::device(kStandard, 0x905, 3), false},
        {"fieldbus 0x20000", CKivConnectionFacts::device(kFieldbus, 0x20000, 9).setIeProtocolVersion(0x200), false},
        {"tesmar", CKivConnectionFacts::device(kTesmar, 0x20004, 8), true},
    };
    for (const Case& c : cases) {
        SimulatedDevice device(c.device);
        device.fieldbus = fieldbusBlock(0x200, 1000);
        // One object and one sub-object are reported as missing, so the write list has to deal
        // with acknowledgements as well as records. The Tesmar read list has no request with id
        // 29, so only the second answer matters in that case.
        device.answers[{29, 7}] = {acknowledge(29, 7, -5), 0};
        device.answers[{31, 100}] = {acknowledge(31, 100, -5), 0};
        std::unique_ptr<CKivParameters> read = CKivParameters::create(&device.facts);
        ASSERT_NE(read, nullptr) << c.name;
        ASSERT_EQ(readFromDevice(*read, device), 0u) << c.name;
        // This list is built from the pairs in memory and is the reference for the one built from
        // the file later.
        const auto direct = read->messagesForWritingToDevice(&device.facts);
        ASSERT_EQ(direct.first, 0u) << c.name;
        EXPECT_FALSE(direct.second.empty());

        const std::string path = scratchFile("roundtrip.mirl");
        ASSERT_EQ(read->writeToFile(path), 0u);
        std::unique_ptr<CKivParameters> loaded = CKivParameters::create(&device.facts);
        ASSERT_EQ(loaded->readFromFile(path), 0u) << c.name;
        std::remove(path.c_str());
        // The loaded set has no pairs of its own, so they are decoded from its first block. Using
        // at() makes a missing block throw instead of reading past the end.
        const auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(
            loaded->mirlFile().blocks.at(0).data);
        EXPECT_EQ(decoded.second, read->messagePairs()) << c.name;
        EXPECT_EQ(loaded->deviceTypeCompatibility(&device.facts), ParameterCompatibility::compatible);
        EXPECT_TRUE(loaded->isParameterCompatibleForWritingToDevice(&device.facts)) << c.name;
        const auto fromFile = loaded->messagesForWritingToDevice(&device.facts);
        EXPECT_EQ(fromFile.first, 0u) << c.name;
        // Both lists must agree in content and order, so a set restored from a file writes exactly
        // what the set that was read would have written.
        EXPECT_EQ(fromFile.second, direct.second) << c.name;
    }
}

}  // namespace
}  // namespace kivUtilities
