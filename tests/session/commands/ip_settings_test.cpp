#include <gtest/gtest.h>

#include <string>

#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/kiv_cmd_runner.h"
#include "session/commands/kiv_cmd_write_ip_settings.h"
#include "settings_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetCommunication = 13;
constexpr uint16_t kCommunication = 12;

Bytes unmodelledBytes() {
    Bytes b;
    for (uint8_t i = 0; i < 22; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));
    return b;
}

class IpSettingsTest : public SettingsDeviceTest {
protected:
    void deviceReports(const Bytes& record) {
        device.always(kGetCommunication, 0, Action::record(kCommunication, 0, record));
    }
    void deviceAcceptsWrites() { device.always(kCommunication, 0, Action::ack(kCommunication, 0, 0)); }

};

}  // namespace

TEST_F(IpSettingsTest, Read_MainConnection_FillsTheRecordAndReportsProgress) {
    deviceReports(communicationBytes(0xC0A8000A, 0xFFFFFF00, 0xC0A80001, 5001, unmodelledBytes(), "KIV-7"));
    CKivCmdReadIpSettings cmd(&stack, false);
    ProgressLog progress;
    cmd.progressFunction = progress.function();
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ("KIV-7", cmd.settings.name);
    EXPECT_EQ(5001, cmd.settings.port);
    EXPECT_FALSE(cmd.settings.dhcp);
    EXPECT_EQ("192.168.0.10", cmd.settings.address);
    EXPECT_EQ("255.255.255.0", cmd.settings.subnetMask);
    EXPECT_EQ("192.168.0.1", cmd.settings.gateway);
    EXPECT_EQ((std::vector<uint32_t>{50, 100}), progress.get());
    EXPECT_EQ((std::vector<uint16_t>{kGetCommunication}), sentIds());
}

TEST_F(IpSettingsTest, Read_AddressZero_IsDhcpWithEmptyAddressTexts) {
    deviceReports(communicationBytes(0, 0xFFFFFF00, 0xC0A80001, 502, Bytes(), "dhcp-device"));
    CKivCmdReadIpSettings cmd(&stack, false);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_TRUE(cmd.settings.dhcp);
    EXPECT_EQ("", cmd.settings.address);
    EXPECT_EQ("", cmd.settings.subnetMask);
    EXPECT_EQ("", cmd.settings.gateway);
    EXPECT_EQ("dhcp-device", cmd.settings.name);
    EXPECT_EQ(502, cmd.settings.port);
}

TEST_F(IpSettingsTest, Read_NameFieldWithoutZeroByte_GivesAll16Bytes) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0, 1, Bytes(), "ABCDEFGHIJKLMNOP"));
    CKivCmdReadIpSettings cmd(&stack, false);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ("ABCDEFGHIJKLMNOP", cmd.settings.name);
}

TEST_F(IpSettingsTest, Read_AcknowledgementInsteadOfTheRecord_FailsWithEmptySettings) {
    device.always(kGetCommunication, 0, Action::ack(kGetCommunication, 0, 0));
    CKivCmdReadIpSettings cmd(&stack, false);
    EXPECT_EQ(ResultCode::ERR_INVALID_DATA, cmd.execute());
    EXPECT_EQ("", cmd.settings.name);
    EXPECT_EQ(0, cmd.settings.port);
}

TEST_F(IpSettingsTest, Write_SendsTheExactRecordAndKeepsTheBytesItDoesNotModel) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0x0A0000FE, 502, unmodelledBytes(), "OLD-NAME-LONGER"));
    deviceAcceptsWrites();
    CKivCmdWriteIpSettings cmd(&stack, exampleIpSettings(), false);
    ProgressLog progress;
    cmd.progressFunction = progress.function();
    ASSERT_EQ(0u, cmd.execute());

    EXPECT_EQ((std::vector<uint16_t>{kGetCommunication, kSetMode, kCommunication, kSetMode}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());
    const Bytes expected = communicationBytes(0xC0A8000A, 0xFFFFFF00, 0xC0A80001, 6000, unmodelledBytes(), "NEW");
    const Bytes written = payloadOf(sent(), kCommunication);
    EXPECT_EQ(expected, written) << "the old name's tail is cleared, bytes 14-35 are the device's";
    ASSERT_EQ(52u, written.size());
    EXPECT_EQ((Bytes{0x0A, 0x00, 0xA8, 0xC0}), Bytes(written.begin(), written.begin() + 4));
    EXPECT_EQ(expected, Bytes(cmd.writtenRecord.begin(), cmd.writtenRecord.end()));
    EXPECT_EQ((std::vector<uint32_t>{33, 66, 100}), progress.get());
}

TEST_F(IpSettingsTest, Write_Dhcp_SendsZeroAddressesWithoutLookingAtTheTexts) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0x0A0000FE, 502, unmodelledBytes(), "dev"));
    deviceAcceptsWrites();
    IpSettings s;
    s.dhcp = true;
    s.name = "dev";
    s.port = 502;
    s.gateway = "not an address";
    CKivCmdWriteIpSettings cmd(&stack, s, false);
    ASSERT_EQ(0u, cmd.execute());
    EXPECT_EQ(communicationBytes(0, 0, 0, 502, unmodelledBytes(), "dev"), payloadOf(sent(), kCommunication));
}

TEST_F(IpSettingsTest, Write_NameOf15BytesIsWritten_16BytesAreRefusedBeforeAnythingIsSent) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0, 502, Bytes(), "x"));
    deviceAcceptsWrites();
    IpSettings s = exampleIpSettings();
    s.name = std::string(15, 'N');
    CKivCmdWriteIpSettings fifteen(&stack, s, false);
    ASSERT_EQ(0u, fifteen.execute());
    const Bytes written = payloadOf(sent(), kCommunication);
    ASSERT_EQ(52u, written.size());
    EXPECT_EQ(Bytes(15, 'N'), Bytes(written.begin() + 36, written.begin() + 51));
    EXPECT_EQ(0, written[51]) << "the name keeps its terminating zero";

    mark = device.frames().size();
    s.name = std::string(16, 'N');
    CKivCmdWriteIpSettings sixteen(&stack, s, false);
    EXPECT_EQ(ResultCode::ERR_STRING_TOO_LONG, sixteen.execute());
    EXPECT_TRUE(sent().empty()) << "not even the Setup switch";
}

TEST_F(IpSettingsTest, Write_BadAddressTexts_AreInvalidStringsAndSendNothing) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0, 502, Bytes(), "x"));
    deviceAcceptsWrites();
    struct Case {
        std::string address, gateway, mask;
    };
    const Case cases[] = {
        {"192.168.0.300", "192.168.0.1", "255.255.255.0"},
        {"", "192.168.0.1", "255.255.255.0"},
        {"192.168.0.10", "gateway", "255.255.255.0"},
        {"192.168.0.10", "192.168.0.1", "255.255.255.256"},
        {"192.168.0.10", "", ""},
    };
    for (const Case& c : cases) {
        IpSettings s = exampleIpSettings();
        s.address = c.address;
        s.gateway = c.gateway;
        s.subnetMask = c.mask;
        CKivCmdWriteIpSettings cmd(&stack, s, false);
        EXPECT_EQ(ResultCode::ERR_INVALID_STRING, cmd.execute()) << c.address << " " << c.gateway << " " << c.mask;
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(IpSettingsTest, Write_DeviceRefusesTheRecord_ReturnsTheRefusalAndLeavesTheDeviceSupervised) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0, 502, Bytes(), "x"));
    device.always(kCommunication, 0, Action::ack(kCommunication, 0, -1));
    CKivCmdWriteIpSettings cmd(&stack, exampleIpSettings(), false);
    EXPECT_EQ(0x8300000Cu, cmd.execute()) << "the refusal, not the outcome of the way back";
    EXPECT_EQ((std::vector<uint16_t>{kGetCommunication, kSetMode, kCommunication, kSetMode}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());
    EXPECT_TRUE(cmd.writtenRecord.empty());
}

TEST_F(IpSettingsTest, Write_NoAnswerToTheRecord_TimesOutAndStillTriesSupervise) {
    deviceReports(communicationBytes(0x0A000001, 0xFF000000, 0, 502, Bytes(), "x"));
    CKivCmdWriteIpSettings cmd(&stack, exampleIpSettings(), false);
    quick(cmd);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, cmd.execute());
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());
}

TEST_F(IpSettingsTest, Write_CurrentRecordUnreadable_SendsNoModeSwitch) {
    device.always(kGetCommunication, 0, Action::ack(kGetCommunication, 0, -1));
    CKivCmdWriteIpSettings cmd(&stack, exampleIpSettings(), false);
    EXPECT_EQ(0x8300000Cu, cmd.execute());
    EXPECT_EQ((std::vector<uint16_t>{kGetCommunication}), sentIds());
}

TEST_F(IpSettingsTest, FieldbusConnection_OnAStandardDeviceOfBoardType5_IsIncompatibleAndSendsNothing) {
    CKivCmdReadIpSettings read(&stack, true);
    EXPECT_EQ(ResultCode::ERR_INCOMPATIBLE_DEVICE, read.execute());
    CKivCmdWriteIpSettings write(&stack, exampleIpSettings(), true);
    EXPECT_EQ(ResultCode::ERR_INCOMPATIBLE_DEVICE, write.execute());
    EXPECT_TRUE(sent().empty());
}

TEST_F(IpSettingsTest, ThroughTheRunner_CompletesOnceWithTheSettings) {
    deviceReports(communicationBytes(0xC0A8000A, 0xFFFFFF00, 0xC0A80001, 5001, Bytes(), "KIV"));
    auto cmd = std::make_shared<CKivCmdReadIpSettings>(&stack, false);
    std::shared_ptr<CAbstractKivCmd> base = cmd;
    CKivCmdRunner runner;
    CompletionProbe probe;
    ASSERT_EQ(0u, runner.executeCommandAsync(base, probe.function()));
    ASSERT_TRUE(probe.waitDone(5000));
    EXPECT_EQ(1, probe.calls.load());
    EXPECT_EQ(0u, probe.code.load());
    EXPECT_EQ("192.168.0.10", cmd->settings.address);
}
