// The IP settings of a Fieldbus device's Industrial-Ethernet module, board types 3, 4 and 6.
#include <gtest/gtest.h>

#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/kiv_cmd_write_ip_settings.h"
#include "transfer_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Frames as (id, index), in the order sent.
using FrameOrder = std::vector<std::pair<uint16_t, uint16_t>>;

void putAddress(Bytes& block, size_t at, std::array<uint8_t, 4> address) {
    for (size_t i = 0; i < 4; ++i) block[at + i] = address[i];
}

void putText(Bytes& block, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) block[at + i] = static_cast<uint8_t>(text[i]);
}

// Settings blocks from their byte tables, unknown bytes patterned.
Bytes board3Block() {
    Bytes b(288, 0);
    putText(b, 12, "module-three-with-a-long-name");
    putAddress(b, 252, {10, 0, 0, 3});
    putAddress(b, 256, {255, 255, 0, 0});
    putAddress(b, 260, {10, 0, 0, 254});
    for (size_t i = 264; i < 288; ++i) b[i] = static_cast<uint8_t>(i);
    ie::putHeader(b, 0x200, 0xA5A5);
    return b;
}

Bytes board4Block(bool dhcp) {
    Bytes b(268, 0);
    putAddress(b, 12, {172, 16, 0, 4});
    putAddress(b, 16, {255, 255, 255, 0});
    putAddress(b, 20, {172, 16, 0, 1});
    putText(b, 24, "four");
    b[264] = static_cast<uint8_t>(0x81 | (dhcp ? 2 : 0));
    b[265] = 0x11;
    b[266] = 0x22;
    b[267] = 0x33;
    ie::putHeader(b, 0x200, 0x4B4B);
    return b;
}

Bytes board6Block() {
    Bytes b(32, 0);
    b[12] = 0x5A;
    putAddress(b, 16, {192, 168, 6, 6});
    putAddress(b, 20, {255, 255, 255, 0});
    putAddress(b, 24, {192, 168, 6, 1});
    b[28] = 0x1F;
    b[29] = 0x90;  // 8080
    b[30] = 0x77;
    ie::putHeader(b, 0x200, 0x6B6B);
    return b;
}

// The writes of newSettings() on board types 4 and 6 send a new block, nothing read first:
// the frames in order, and the pages sent, from the byte tables with every undescribed
// byte zero.
FrameOrder board4WriteOrder() {
    return {{34, 0}, {73, 7000}, {73, 2000}, {73, 2001}, {73, 7000}, {34, 0}};
}

FrameOrder board6WriteOrder() {
    return {{34, 0}, {73, 7000}, {73, 2000}, {73, 7000}, {34, 0}};
}

Bytes board4Written(bool dhcp) {
    Bytes block(268, 0);
    if (!dhcp) {
        putAddress(block, 12, {10, 1, 2, 3});
        putAddress(block, 16, {255, 0, 0, 0});
        putAddress(block, 20, {10, 1, 2, 254});
    }
    putText(block, 24, "new");
    block[264] = dhcp ? 2 : 0;
    ie::putHeader(block, 0x200);
    block.resize(512, 0);
    return block;
}

Bytes board6Written() {
    Bytes block(32, 0);
    putAddress(block, 16, {10, 1, 2, 3});
    putAddress(block, 20, {255, 0, 0, 0});
    putAddress(block, 24, {10, 1, 2, 254});
    block[28] = 0x01;
    block[29] = 0xF6;  // 502
    ie::putHeader(block, 0x200);
    block.resize(256, 0);
    return block;
}

IpSettings newSettings() {
    IpSettings s;
    s.name = "new";
    s.address = "10.1.2.3";
    s.subnetMask = "255.0.0.0";
    s.gateway = "10.1.2.254";
    s.port = 502;
    return s;
}

template <int Board, class Connected = TransferDeviceTest>
class FieldbusBoardTest : public Connected {
protected:
    using Connected::identity;
    using Connected::sent;
    FieldbusBoardTest() {
        identity.programType = 6;
        identity.deviceType = Board;
    }
    FrameOrder order() const {
        FrameOrder out;
        for (const LoggedFrame& f : sent()) out.emplace_back(f.id, f.index);
        return out;
    }
    // Through the session, as a host sees it: the read refuses the stored block with
    // `refusal`, the write of newSettings() then sends `pages` in the order `frames` with
    // `progress` (the session's final 100 included); returns what reads back.
    IpSettings replaceRefusedBlock(const Bytes& stored, uint32_t refusal, const FrameOrder& frames, const Bytes& pages,
                                   const std::vector<int>& progress) {
        this->module.setBlock(stored);
        EXPECT_EQ(this->kiv.ipSettings(true, WaitFunction()).first, Result(refusal));
        ProgressRecorder seen;
        this->kiv.setProgressFunction(seen.function());
        this->mark = this->device.frames().size();
        EXPECT_EQ(this->kiv.setIpSettings(true, newSettings(), WaitFunction()), Result(0));
        EXPECT_EQ(frames, order());
        EXPECT_EQ(pages, this->module.written());
        EXPECT_EQ(progress, seen.get());
        this->kiv.setProgressFunction(ProgressFunction());
        const auto back = this->kiv.ipSettings(true, WaitFunction());
        EXPECT_EQ(back.first, Result(0));
        return back.second;
    }
};

using Board3Test = FieldbusBoardTest<3>;
using Board4Test = FieldbusBoardTest<4>;
using Board6Test = FieldbusBoardTest<6>;
using Board7Test = FieldbusBoardTest<7>;
using SessionBoard4Test = FieldbusBoardTest<4, SessionTransferTest>;
using SessionBoard6Test = FieldbusBoardTest<6, SessionTransferTest>;

}  // namespace

TEST_F(Board3Test, Read_AndWriteBack_KeepsEveryByteItDoesNotDescribe) {
    module.setBlock(board3Block());
    CKivCmdReadIpSettings read(&stack, true);
    ASSERT_EQ(0u, read.execute());
    EXPECT_EQ("module-three-with-a-long-name", read.settings.name);
    EXPECT_EQ("10.0.0.3", read.settings.address);
    EXPECT_EQ("255.255.0.0", read.settings.subnetMask);
    EXPECT_EQ("10.0.0.254", read.settings.gateway);
    EXPECT_EQ(0, read.settings.port);

    mark = device.frames().size();
    CKivCmdWriteIpSettings write(&stack, newSettings(), true);
    ProgressLog progress;
    write.progressFunction = progress.function();
    ASSERT_EQ(0u, write.execute());
    EXPECT_EQ((std::vector<uint32_t>{10, 20, 33, 47, 60, 73, 86, 100}), progress.get()) << "the read, then the pages";
    Bytes expected = board3Block();
    std::fill(expected.begin() + 12, expected.begin() + 252, uint8_t{0});  // the whole name field
    putText(expected, 12, "new");
    putAddress(expected, 252, {10, 1, 2, 3});
    putAddress(expected, 256, {255, 0, 0, 0});
    putAddress(expected, 260, {10, 1, 2, 254});
    ie::putHeader(expected, 0x200, 0xA5A5);
    expected.resize(512, 0);
    EXPECT_EQ(expected, module.written());
    EXPECT_EQ((std::vector<uint8_t>{1, 3}), firmware.telegrams());
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
}

TEST_F(Board3Test, Read_HeaderAndChecksumRefusals) {
    Bytes version4 = board3Block();
    ie::putHeader(version4, 0x400);
    Bytes corrupt = board3Block();
    corrupt[287] ^= 1;
    const struct {
        Bytes block;
        uint32_t code;
    } cases[] = {{version4, ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION}, {corrupt, ResultCode::ERR_CORRUPT_MESSAGE}};
    for (const auto& c : cases) {
        module.setBlock(c.block);
        CKivCmdReadIpSettings read(&stack, true);
        EXPECT_EQ(c.code, read.execute());
        EXPECT_EQ("", read.settings.name);
        mark = device.frames().size();
        CKivCmdWriteIpSettings write(&stack, newSettings(), true);
        EXPECT_EQ(c.code, write.execute());
        EXPECT_TRUE(modesSent().empty()) << "nothing written over a block that was not read";
    }
}

TEST_F(Board4Test, Read_ThenWrite_SendsANewBlockWithoutReadingTheStoredOne) {
    module.setBlock(board4Block(false));
    CKivCmdReadIpSettings read(&stack, true);
    ASSERT_EQ(0u, read.execute());
    EXPECT_FALSE(read.settings.dhcp);
    EXPECT_EQ("172.16.0.4", read.settings.address);
    EXPECT_EQ("four", read.settings.name);

    // The stored block's flag bits, trailing bytes and reserved header bytes are not kept.
    for (const bool dhcp : {true, false}) {
        module.setBlock(board4Block(!dhcp));
        mark = device.frames().size();
        IpSettings settings = newSettings();
        settings.dhcp = dhcp;
        CKivCmdWriteIpSettings write(&stack, settings, true);
        ProgressLog progress;
        write.progressFunction = progress.function();
        ASSERT_EQ(0u, write.execute()) << "dhcp " << dhcp;
        EXPECT_EQ(board4Written(dhcp), module.written()) << "dhcp " << dhcp;
        EXPECT_EQ(board4WriteOrder(), order()) << "dhcp " << dhcp;
        EXPECT_EQ((std::vector<uint32_t>{16, 33, 50, 66, 83, 100}), progress.get()) << "dhcp " << dhcp;
    }
}

TEST_F(Board6Test, ReadAndWrite_OnePageInTheDocumentedOrder) {
    module.setBlock(board6Block());
    CKivCmdReadIpSettings read(&stack, true);
    ASSERT_EQ(0u, read.execute());
    EXPECT_EQ("192.168.6.6", read.settings.address);
    EXPECT_EQ(8080, read.settings.port);
    EXPECT_EQ("", read.settings.name);

    mark = device.frames().size();
    CKivCmdWriteIpSettings write(&stack, newSettings(), true);
    ProgressLog progress;
    write.progressFunction = progress.function();
    ASSERT_EQ(0u, write.execute());
    EXPECT_EQ(board6WriteOrder(), order());
    EXPECT_EQ(board6Written(), module.written());
    EXPECT_EQ((std::vector<uint32_t>{20, 40, 60, 80, 100}), progress.get());
}

TEST_F(SessionBoard6Test, IpSettingsOfTheFieldbusModule_ThroughTheSession) {
    module.setBlock(board6Block());
    const auto read = kiv.ipSettings(true, WaitFunction());
    ASSERT_EQ(read.first, Result(0));
    EXPECT_EQ("192.168.6.6", read.second.address);
    EXPECT_EQ("255.255.255.0", read.second.subnetMask);
    EXPECT_EQ("192.168.6.1", read.second.gateway);
    EXPECT_EQ(8080, read.second.port);

    mark = device.frames().size();
    ASSERT_EQ(kiv.setIpSettings(true, newSettings(), WaitFunction()), Result(0));
    EXPECT_EQ(board6WriteOrder(), order());
    EXPECT_EQ(board6Written(), module.written());
    EXPECT_TRUE(session.isConnected());

    module.setBlock(Bytes(32, 0));  // a header of version 0
    EXPECT_EQ(kiv.ipSettings(true, WaitFunction()).first, Result(ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION));
}

// A module whose stored block the read refuses is given new settings all the same, as a
// host sees it: the codes, the progress with the session's final 100, and the block read
// back.
TEST_F(SessionBoard4Test, StoredBlockWithAWrongChecksum_IsReplacedAndReadsBackAsWritten) {
    Bytes corrupt = board4Block(false);
    corrupt[100] ^= 1;
    const IpSettings back = replaceRefusedBlock(corrupt, ResultCode::ERR_CORRUPT_MESSAGE, board4WriteOrder(),
                                                board4Written(false), {16, 33, 50, 66, 83, 100, 100});
    EXPECT_EQ("new", back.name);
    EXPECT_FALSE(back.dhcp);
    EXPECT_EQ("10.1.2.3", back.address);
    EXPECT_EQ("255.0.0.0", back.subnetMask);
    EXPECT_EQ("10.1.2.254", back.gateway);
}

TEST_F(SessionBoard6Test, StoredBlockOfAnUnknownVersion_IsReplacedAndReadsBackAsWritten) {
    Bytes version4 = board6Block();
    ie::putHeader(version4, 0x400);
    const IpSettings back = replaceRefusedBlock(version4, ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION,
                                                board6WriteOrder(), board6Written(), {20, 40, 60, 80, 100, 100});
    EXPECT_EQ("10.1.2.3", back.address);
    EXPECT_EQ("255.0.0.0", back.subnetMask);
    EXPECT_EQ("10.1.2.254", back.gateway);
    EXPECT_EQ(502, back.port);
}

TEST_F(Board6Test, RefusedPage_ReturnsTheDeviceToSuperviseWithoutTheClosingTelegram) {
    module.setBlock(board6Block());
    module.script.refuse(73, 2000, -4);
    CKivCmdWriteIpSettings write(&stack, newSettings(), true);
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, write.execute());
    EXPECT_EQ((std::vector<uint8_t>{1}), firmware.telegrams());
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
}

TEST_F(Board7Test, PowerlinkIsNotImplemented) {
    CKivCmdReadIpSettings read(&stack, true);
    EXPECT_EQ(ResultCode::ERR_NOT_IMPLEMENTED, read.execute());
    CKivCmdWriteIpSettings write(&stack, newSettings(), true);
    EXPECT_EQ(ResultCode::ERR_NOT_IMPLEMENTED, write.execute());
    EXPECT_TRUE(sent().empty());
}
