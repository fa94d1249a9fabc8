// Firmware updates against the simulated device: loader images on a Standard device and
// compound images on a Fieldbus device.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "kivUtilities/result.h"
#include "parameters/firmware/firmware_file_builder.h"
#include "session/commands/kiv_cmd_runner.h"
#include "session/commands/kiv_cmd_write_firmware_for_zj.h"
#include "transfer_test_util.h"

using namespace kivUtilities;
using namespace kivUtilities::testing;
using namespace kivtest;

namespace {

// Runs firmware updates through CKivCmdWriteFirmware_ForZJ, and at the end through a session,
// against a simulated device. It compares the result code, the logged frames and the rebuilt
// images with values computed here. Fixture constructors set the device's identity; a transfer
// test then writes its file, scripts any busy, refused, silent or closing answer, and executes. A
// loader update goes Setup, 256-byte blocks, Supervise. A compound update first tunnels the module
// image and probes the module, and continues with that same device sequence once the probe is
// acknowledged.
constexpr uint16_t kBlockId = 72;  // the device's protocol is 2.11.6
// Carries both kinds of module traffic, told apart by index: telegrams go to 7000, image blocks to
// 8000 and up.
constexpr uint16_t kTunnel = 73;

Bytes toBytes(const ByteArray& b) { return Bytes(b.begin(), b.end()); }

// Rounds up to whole 256-byte blocks with zeros: 1000 bytes become 1024, while 1024 stay 1024. The
// module image follows a different rule, so the two helpers are not interchangeable.
Bytes padded(Bytes bytes) {
    bytes.resize((bytes.size() + 255) / 256 * 256, 0);
    return bytes;
}

// The module's transfer image from its byte table: header, big-endian part size, the
// part, a fill byte to an even length, zeros up to the next whole block (one more block
// when it already ends on one).
Bytes moduleImageOf(const Bytes& part, uint32_t protVersion) {
    // The 16 header bytes come first. A 700-byte part gives 716 bytes, with its size 0x2BC stored
    // as 00 00 02 BC at bytes 12 to 15.
    Bytes image(16 + part.size(), 0);
    for (int i = 0; i < 4; ++i) image[12 + i] = static_cast<uint8_t>(part.size() >> (24 - 8 * i));
    std::copy(part.begin(), part.end(), image.begin() + 16);
    if (image.size() % 2) image.push_back(0);
    // The header goes in after the size and the fill byte because its checksum covers byte 12
    // onward; putting it in earlier would sum an unfinished image.
    ie::putHeader(image, protVersion);
    // Adds between 1 and 256 zeros: 716 bytes grow to 768, but 256 bytes grow to 512, because a
    // remainder of 0 still adds a full 256.
    image.resize(image.size() + 256 - image.size() % 256, 0);
    return image;
}

class LoaderFirmwareTest : public TransferDeviceTest {
protected:
    // Revision 8 accepts version 1.0.0, which these tests put into their loader images; the
    // revision table below shows revisions 4 and 6 refusing it.
    LoaderFirmwareTest() { identity.boardRevision = 8; }
    std::string ldrFile(const ByteArray& image, const std::string& name = "image.ldr") {
        const std::string file = path(name);
        writeFile(file, toBytes(image));
        return file;
    }
};

// A device that takes compound files and refuses a bare loader file with ERR_INCOMPATIBLE_DEVICE.
// The revision is 8 so that the 1.0.0 device part passes the version check.
class CompoundFirmwareTest : public TransferDeviceTest {
protected:
    CompoundFirmwareTest() {
        identity.programType = 6;
        identity.boardRevision = 8;
    }
    // Builds the container and writes it to one fixed path, so a second call in the same test
    // replaces the first file. Passing 0 as flags stores the parts without compression, which the
    // size-limit case depends on.
    std::string fwFile(const std::vector<FwPart>& parts, uint16_t flags = CCompoundFirmware_ForZJ::kFlagCompressed) {
        const std::string file = path("image.fw");
        FwFile content(parts);
        content.flags = flags;
        writeFile(file, toBytes(buildFirmwareFile(content)));
        return file;
    }
    // Tests address these parts by position: 0 is the device part, 1 the module part. Both make
    // three blocks, the device part by padding 600 to 768 bytes and the module part by growing 716
    // to 768.
    std::vector<FwPart> standardParts() {
        return {FwPart("device.ldr", ldrImageWithHeader(1, 0, 0, 600)), FwPart("module.bin", patternBytes(700, 3))};
    }
    // Two retries mean up to three probes, the first one and two more, each waiting 100 ms, so a
    // silent module is given up quickly.
    void fastProbe(CKivCmdWriteFirmware_ForZJ& cmd) {
        cmd.probeRetries = 2;
        cmd.probeTimeoutMs = 100;
    }
};

// A loader update through a connected session.
class SessionLoaderFirmwareTest : public SessionTransferTest {
protected:
    SessionLoaderFirmwareTest() { identity.boardRevision = 8; }
};

}  // namespace

TEST_F(LoaderFirmwareTest, DeviceReassemblesAnImageIdenticalToThePaddedFile) {
    const ByteArray image = ldrImageWithHeader(1, 0, 0, 1000);
    CKivCmdWriteFirmware_ForZJ cmd(&stack, ldrFile(image));
    ProgressLog progress;
    cmd.progressFunction = progress.function();
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ(padded(toBytes(image)), firmware.deviceImage());
    // 1000 bytes are padded to 1024, which is four blocks of 256.
    EXPECT_EQ(4u, countSent(kBlockId));
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
    // Six equal steps, Setup, four blocks and Supervise, each rounded down: 100/6 gives 16, 200/6
    // gives 33, and the sixth gives 100.
    EXPECT_EQ((std::vector<uint32_t>{16, 33, 50, 66, 83, 100}), progress.get());
}

TEST_F(LoaderFirmwareTest, BusyBlockIsSentAgainAndTheTransferGoesOn) {
    firmware.script.busyOnce(kBlockId, 2);
    CKivCmdWriteFirmware_ForZJ cmd(&stack, ldrFile(ldrImageWithHeader(1, 0, 0, 1024)));
    ASSERT_EQ(0u, cmd.execute());
    // Four blocks plus one repeat of block 2. The image size below shows that the repeat was not
    // appended as a fifth block.
    EXPECT_EQ(5u, countSent(kBlockId));
    EXPECT_EQ(1024u, firmware.deviceImage().size());
}

TEST_F(LoaderFirmwareTest, RefusedBlock_EndsTheTransferAndReturnsTheDeviceToSupervise) {
    firmware.script.refuse(kBlockId, 1, -4);
    CKivCmdWriteFirmware_ForZJ cmd(&stack, ldrFile(ldrImageWithHeader(1, 0, 0, 1024)));
    // The caller gets the code of the refused block, even though a Supervise follows it.
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, cmd.execute());
    EXPECT_EQ(2u, countSent(kBlockId)) << "nothing after the refused block";
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent()) << "best-effort Supervise after the refusal";
}

TEST_F(LoaderFirmwareTest, DisconnectInADeviceBlock_GivesTheLinkErrorWithoutHanging) {
    firmware.script.close(kBlockId, 2);
    CKivCmdWriteFirmware_ForZJ cmd(&stack, ldrFile(ldrImageWithHeader(1, 0, 0, 1024)));
    const auto start = std::chrono::steady_clock::now();
    const uint32_t r = cmd.execute();
    EXPECT_NE(0u, r);
    // A lost link has to be told apart from a slow device, so any failure code but the time-out is
    // accepted, and the time bound below catches a wait that runs on.
    EXPECT_NE(ResultCode::ERR_TIME_OUT, r);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(2u, firmware.deviceBlocks()) << "blocks 0 and 1 only";
}

TEST_F(LoaderFirmwareTest, SizeLimit_CheckedBeforeTheFileIsRead) {
    const struct {
        // 131072 bytes is the largest accepted size; one byte more is refused.
        size_t size;
        uint32_t code;
    } cases[] = {{131072, 0}, {131073, ResultCode::ERR_DATA_TOO_BIG}};
    for (const auto& c : cases) {
        CKivCmdWriteFirmware_ForZJ cmd(&stack, ldrFile(ldrImageWithHeader(1, 0, 0, c.size)));
        EXPECT_EQ(c.code, cmd.execute()) << c.size;
    }
    // The count spans both rounds: 131072 / 256 = 512 blocks come from the accepted file, so the
    // refused one added none.
    EXPECT_EQ(512u, countSent(kBlockId));
}

TEST(FirmwareVersionTable, SupportedRange) {
    const struct {
        uint32_t version;
        bool supported;
    } cases[] = {{0, false}, {0x700, false}, {0x701, true}, {0x20008, true}, {0x20009, false}};
    for (const auto& c : cases) EXPECT_EQ(c.supported, CKivCmdWriteFirmware_ForZJ::isSupported(c.version)) << c.version;
}

// The board-revision table, through whole updates on devices of each revision.
class RevisionTest : public TransferDeviceTest, public ::testing::WithParamInterface<std::tuple<int, int, uint32_t>> {
protected:
    RevisionTest() { identity.boardRevision = static_cast<uint8_t>(std::get<0>(GetParam())); }
};

TEST_P(RevisionTest, VersionAgainstBoardRevision) {
    const uint32_t version = static_cast<uint32_t>(std::get<1>(GetParam()));
    // Splits the packed version into its bytes for the image header: 0x922 becomes 0, 9 and 0x22,
    // which is 34. A 256-byte image keeps each update to a single block.
    const ByteArray image =
        ldrImageWithHeader(uint8_t(version >> 16), uint8_t(version >> 8), uint8_t(version), 256);
    const std::string file = path("image.ldr");
    writeFile(file, toBytes(image));
    CKivCmdWriteFirmware_ForZJ cmd(&stack, file);
    EXPECT_EQ(std::get<2>(GetParam()), cmd.execute());
    // A version refusal must come before Setup, so the device sees no frame and keeps its mode.
    if (std::get<2>(GetParam()) != 0) {
        EXPECT_TRUE(sent().empty());
    }
}

// On revision 5, 0x718 is the last accepted version and 0x719 is refused as incompatible with the
// device. 0x700 gets a different code because it lies below the supported range, whatever the
// board.
INSTANTIATE_TEST_SUITE_P(
    Table, RevisionTest,
    ::testing::Values(std::make_tuple(5, 0x700, ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION),
                      std::make_tuple(5, 0x701, 0u), std::make_tuple(5, 0x718, 0u),
                      std::make_tuple(5, 0x719, ResultCode::ERR_INCOMPATIBLE_DEVICE),
                      std::make_tuple(6, 0x10000, ResultCode::ERR_INCOMPATIBLE_DEVICE),
                      std::make_tuple(7, 0x922, 0u), std::make_tuple(8, 0x10000, 0u),
                      std::make_tuple(4, 0x10000, ResultCode::ERR_INCOMPATIBLE_DEVICE)));

TEST_F(CompoundFirmwareTest, Telegram2ModuleBlocksProbeThenTheDevicePart) {
    const std::vector<FwPart> parts = standardParts();
    CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(parts));
    ProgressLog progress;
    cmd.progressFunction = progress.function();
    ASSERT_EQ(0u, cmd.execute());

    const Bytes module = firmware.moduleImage();
    EXPECT_EQ(moduleImageOf(toBytes(parts[1].content), 0x200), module);
    // Recomputes the sum from the received bytes up to 716, the end of the part, leaving out the
    // block padding. The header holds it high byte first in bytes 4 and 5.
    EXPECT_EQ(ie::wordSum(module, 12, 16 + 700), module[4] << 8 | module[5]) << "checksum over bytes 12 to the end";
    EXPECT_EQ(padded(toBytes(parts[0].content)), firmware.deviceImage());
    // Telegram 2 opens the module transfer and telegram 3 is the probe after it; both use index
    // 7000.
    EXPECT_EQ((std::vector<uint8_t>{2, 3}), firmware.telegrams());

    std::vector<std::pair<uint16_t, uint16_t>> order;
    for (const LoggedFrame& f : sent()) order.emplace_back(f.id, f.index);
    // The module must be finished and probed before 34.0 puts the device into Setup. The second
    // 34.0 is the Supervise that ends the transfer.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {kTunnel, 7000}, {kTunnel, 8000}, {kTunnel, 8001}, {kTunnel, 8002}, {kTunnel, 7000}, {34, 0},
        {kBlockId, 0},   {kBlockId, 1},   {kBlockId, 2},   {34, 0}};
    EXPECT_EQ(expected, order);
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
    EXPECT_EQ(100u, progress.get().back());
}

TEST_F(CompoundFirmwareTest, ModuleImageOfEveryShapeOfPart) {
    // Odd sizes take the fill byte into the checksum; 240 and 239 bytes end on a block
    // boundary and take a whole block of zeros more. Each image has at least as many
    // blocks as the one before, so the module's flash holds only the latest.
    for (size_t size : {size_t(1), size_t(239), size_t(240), size_t(699), size_t(1000)}) {
        // The cast wraps large sizes, 699 to 187 and 1000 to 232, so the second argument still
        // differs in each round.
        const ByteArray part = patternBytes(size, static_cast<uint8_t>(size));
        CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile({FwPart("device.ldr", ldrImageWithHeader(1, 0, 0, 300)),
                                                       FwPart("module.bin", part)}));
        ASSERT_EQ(0u, cmd.execute()) << size;
        // The rounds give 1, 2, 2, 3 and 4 blocks. For 239 bytes the fill byte makes 255 into 256,
        // and the extra block makes that 512.
        EXPECT_EQ(moduleImageOf(toBytes(part), 0x200), firmware.moduleImage()) << size;
    }
}

TEST_F(CompoundFirmwareTest, ListsOfTheReadFunctions_CarryTheBlocksTheUpdateSends) {
    const std::vector<FwPart> parts = standardParts();
    CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(parts));
    // The first list receives the module's blocks, the second those of the device part. They are
    // filled by the read function and passed unchanged to the write function.
    CKivCmdWriteFirmware_ForZJ::MessageList ieList;
    CKivCmdWriteFirmware_ForZJ::MessageList deviceList;
    ASSERT_EQ(0u, cmd.readCompoundFirmwareFromFile(ieList, deviceList));
    ASSERT_EQ(0u, cmd.writeCompoundFirmwareToDevice(ieList, deviceList));
    // Both images are copied before execute runs, because the second update overwrites what the
    // device holds.
    const Bytes module = firmware.moduleImage();
    const Bytes device = firmware.deviceImage();
    ASSERT_EQ(3u, ieList.size());
    // Three blocks numbered from 8000 end at 8002, so the list holds image blocks without the
    // telegrams sent around them.
    EXPECT_EQ(8002, ieList.back().index);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ(moduleImageOf(toBytes(parts[1].content), 0x200), module);
    EXPECT_EQ(padded(toBytes(parts[0].content)), device);
    EXPECT_EQ(module, firmware.moduleImage()) << "the same blocks as execute sends";
    EXPECT_EQ(device, firmware.deviceImage());
}

TEST_F(CompoundFirmwareTest, ProbeAnsweredWithoutAck0_IsAFailureBeforeSetup) {
    // The module answers the probe, but with a refusal, so this covers a failure other than
    // silence. The module image has already been sent by then.
    firmware.probeAck = -9;
    CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(standardParts()));
    EXPECT_NE(0u, cmd.execute());
    EXPECT_TRUE(modesSent().empty()) << "the device part goes only to a module that came back";
    EXPECT_TRUE(firmware.deviceImage().empty());
}

TEST_F(CompoundFirmwareTest, ProbeBusyThenAck0_GoesOn) {
    firmware.busyProbes = 2;
    firmware.silentProbes = 1;
    CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(standardParts()));
    fastProbe(cmd);
    // Set after fastProbe, which would put the value back to 2. Two busy answers and one silent
    // probe come before the acknowledged fourth.
    cmd.probeRetries = 5;
    EXPECT_EQ(0u, cmd.execute());
    EXPECT_EQ(5u, firmware.telegrams().size()) << "telegram 2 and four probes";
}

TEST_F(CompoundFirmwareTest, ModuleThatNeverComesBack_IsReportedAsATimeOut) {
    firmware.probeNeverAnswers = true;
    CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(standardParts()));
    fastProbe(cmd);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, cmd.execute());
    EXPECT_EQ(4u, firmware.telegrams().size()) << "telegram 2 and 1 + 2 probes";
    EXPECT_TRUE(modesSent().empty());
}

TEST_F(CompoundFirmwareTest, TerminateDuringTheProbe_StopsTheTransfer) {
    firmware.probeNeverAnswers = true;
    auto cmd = std::make_shared<CKivCmdWriteFirmware_ForZJ>(&stack, fwFile(standardParts()));
    // A long wait keeps the first probe pending while the test terminates the command; with a
    // short one the command could end in its own time-out first.
    cmd->probeTimeoutMs = 5000;
    std::shared_ptr<CAbstractKivCmd> base = cmd;
    CKivCmdRunner runner;
    CompletionProbe done;
    ASSERT_EQ(0u, runner.executeCommandAsync(base, done.function()));
    // Two telegrams, the opening one and the first probe, show that the command has reached its
    // wait. Terminating sooner would test a cancel during the module blocks instead.
    ASSERT_TRUE(eventually([&] { return firmware.telegrams().size() == 2; }, 5000));
    runner.terminateAsyncCommand();
    ASSERT_TRUE(done.waitDone(5000));
    EXPECT_EQ(ResultCode::CANCEL, done.code.load());
    EXPECT_TRUE(modesSent().empty()) << "nothing of the device part";
}

TEST_F(CompoundFirmwareTest, DisconnectInAModuleBlock_GivesTheLinkErrorWithoutHanging) {
    firmware.script.close(kTunnel, 8001);
    CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(standardParts()));
    const uint32_t r = cmd.execute();
    EXPECT_NE(0u, r);
    EXPECT_NE(ResultCode::ERR_TIME_OUT, r);
    // Block 8000 arrived, and the connection closed on 8001, so exactly one block of 256 bytes is
    // stored.
    EXPECT_EQ(1u, firmware.moduleImage().size() / 256);
    EXPECT_TRUE(modesSent().empty());
}

TEST_F(CompoundFirmwareTest, ContainerRefusals_SendNothing) {
    std::vector<FwPart> badDigest = standardParts();
    // Replaces the digest of the module part alone, so the device part cannot be the cause of the
    // refusal.
    badDigest[1].digest = std::string(32, '0');
    const ByteArray big = ldrImageWithHeader(1, 0, 0, 131073);
    // A part without a header whose name carries the version, with the signature that
    // version calls for at offsets 266 and 267.
    ByteArray headerless = patternBytes(600);
    headerless[266] = 0x26;
    headerless[267] = 0x02;
    const struct {
        const char* what;
        std::vector<FwPart> parts;
        uint32_t code;
    } cases[] = {
        {"no module part", {FwPart("device.ldr", ldrImageWithHeader(1, 0, 0, 600))}, ResultCode::ERR_INVALID_DATA},
        {"module part fails its digest", badDigest, ResultCode::ERR_INVALID_DATA},
        {"two module parts",
         {FwPart("device.ldr", ldrImageWithHeader(1, 0, 0, 600)), FwPart("a.bin", patternBytes(10)),
          FwPart("b.bin", patternBytes(10))},
         ResultCode::ERR_INVALID_DATA},
        {"headerless part with a wrong signature",
         {FwPart("zozEz_1.0.0.ldr", patternBytes(600)), FwPart("module.bin", patternBytes(10))},
         ResultCode::ERR_INVALID_FILE},
    };
    for (const auto& c : cases) {
        CKivCmdWriteFirmware_ForZJ cmd(&stack, fwFile(c.parts));
        EXPECT_EQ(c.code, cmd.execute()) << c.what;
    }
    // Stored without compression, a device part above 131072 bytes reaches the size test.
    CKivCmdWriteFirmware_ForZJ tooBig(&stack, fwFile({FwPart("device.ldr", big), FwPart("module.bin", patternBytes(10))}, 0));
    EXPECT_EQ(ResultCode::ERR_DATA_TOO_BIG, tooBig.execute());
    // Covers every refusal above, and has to stand before the accepted update, which does send
    // frames.
    EXPECT_TRUE(sent().empty());

    // Same part name, size and module part as the refused headerless case; the two signature bytes
    // are the difference, so they decide the outcome.
    CKivCmdWriteFirmware_ForZJ accepted(
        &stack, fwFile({FwPart("zozEz_1.0.0.ldr", headerless), FwPart("module.bin", patternBytes(10))}));
    EXPECT_EQ(0u, accepted.execute()) << "judged by the version in the part's name";
    EXPECT_EQ(padded(toBytes(headerless)), firmware.deviceImage());
}

TEST_F(CompoundFirmwareTest, KindOfFileAgainstKindOfDevice) {
    // The upper-case extension is still recognised as a loader file: the refusal names the device,
    // not the file.
    CKivCmdWriteFirmware_ForZJ ldr(&stack, path("x.LDR"));
    writeFile(path("x.LDR"), toBytes(ldrImageWithHeader(1, 0, 0, 256)));
    EXPECT_EQ(ResultCode::ERR_INCOMPATIBLE_DEVICE, ldr.execute());
    // This file is not created, yet the code is ERR_INVALID_FILE and not ERR_FILE_OPEN, so the
    // extension is judged before the file is opened.
    CKivCmdWriteFirmware_ForZJ other(&stack, path("x.bin"));
    EXPECT_EQ(ResultCode::ERR_INVALID_FILE, other.execute());
    CKivCmdWriteFirmware_ForZJ missing(&stack, path("missing.Fw"));
    EXPECT_EQ(ResultCode::ERR_FILE_OPEN, missing.execute());
    EXPECT_TRUE(sent().empty());
}

TEST_F(SessionLoaderFirmwareTest, WriteFirmware_DeviceReassemblesThePaddedFile) {
    const ByteArray image = ldrImageWithHeader(1, 0, 0, 1000);
    const std::string file = path("image.ldr");
    writeFile(file, toBytes(image));
    // An empty wait function is enough here; the session runs the transfer without help from the
    // host.
    ASSERT_EQ(kiv.writeFirmware(file, WaitFunction()), Result(0));
    EXPECT_EQ(padded(toBytes(image)), firmware.deviceImage());
    EXPECT_EQ(4u, countSent(kBlockId));
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
}

TEST_F(SessionLoaderFirmwareTest, WriteFirmware_DisconnectFromTheWaitFunctionMidTransfer_EndsAtOnce) {
    // Block 2 gets no answer, which keeps the transfer waiting inside that block until the wait
    // function disconnects.
    firmware.script.silence(kBlockId, 2);
    const std::string file = path("image.ldr");
    writeFile(file, toBytes(ldrImageWithHeader(1, 0, 0, 1024)));
    const auto start = std::chrono::steady_clock::now();
    // Three block frames mean that blocks 0, 1 and 2 have reached the device, so the disconnect
    // falls while block 2 is unanswered.
    const Result r = kiv.writeFirmware(file, disconnectWhen([&] { return device.framesOf(kBlockId).size() == 3; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "not the block's time-out";
    // Confirms that the wait function really disconnected; otherwise the checks below would judge
    // some other ending.
    ASSERT_TRUE(disconnected);
    EXPECT_EQ(r, Result(ResultCode::CANCEL)) << "the host's disconnect, not a time-out";
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(3u, countSent(kBlockId)) << "no block after the disconnect";
    // The silent block was logged as a frame but not stored, hence three frames against two
    // blocks.
    EXPECT_EQ(2u, firmware.deviceBlocks());
    EXPECT_EQ((std::vector<uint8_t>{2}), modesSent()) << "no Supervise over a closed connection";
    EXPECT_EQ(kiv.writeFirmware(file, WaitFunction()), Result(ResultCode::ERR_NOT_CONNECTED));
}
