// The session's device-settings operations against the simulated device: what each
// returns with its values, the progress the host sees, and the failure values.
#include "session/kiv.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "commands/settings_test_util.h"
#include "session_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetCounter = 66;
constexpr uint16_t kRequestMonitoring = 55;

class SessionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
        answerMode(device, 1);
        device.always(kSetMode, 0, Action::ack(kSetMode, 0, 0));
        session.setProgressFunction(progress.function());
        ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
        progress.clear();
        mark = device.frames().size();
    }
    std::vector<uint8_t> modesSent() const {
        std::vector<uint8_t> modes;
        const std::vector<LoggedFrame> all = device.frames();
        for (size_t i = mark; i < all.size(); ++i)
            if (all[i].id == kSetMode && !all[i].payload.empty()) modes.push_back(all[i].payload[0]);
        return modes;
    }

    SimulatedDevice device;
    ProgressRecorder progress;
    CKiv session{fastSessionTimings()};
    size_t mark = 0;
};

}  // namespace

TEST_F(SessionSettingsTest, IpSettings_EveryFormReadsAndWritesTheMainConnection) {
    device.always(kGetCommunication, 0,
                  Action::record(kCommunication, 0, communicationBytes(0xC0A8000A, 0xFFFFFF00, 0xC0A80001, 6000, Bytes(22, 0xAB), "NEW")));
    device.always(kCommunication, 0, Action::ack(kCommunication, 0, 0));
    IKiv& kiv = session;
    const std::vector<std::function<std::pair<Result, IKiv::IpSettings>()>> reads = {
        [&] { return kiv.ipSettings(WaitFunction()); },
        [&] { return kiv.ipSettings(false, WaitFunction()); },
        [&] { return kiv.ipSettings(static_cast<IWaiter*>(nullptr)); },
        [&] { return kiv.ipSettings(false, static_cast<IWaiter*>(nullptr)); },
    };
    for (const auto& read : reads) {
        const auto r = read();
        EXPECT_EQ(r.first, Result(0));
        EXPECT_EQ(r.second.address, "192.168.0.10");
        EXPECT_EQ(r.second.gateway, "192.168.0.1");
        EXPECT_EQ(r.second.name, "NEW");
    }
    const std::vector<int> readProgress = progress.get();
    ASSERT_GE(readProgress.size(), 3u);
    EXPECT_EQ(std::vector<int>({50, 100, 100}), std::vector<int>(readProgress.begin(), readProgress.begin() + 3))
        << "the command's own values, then the session's final 100";

    progress.clear();
    EXPECT_EQ(kiv.setIpSettings(exampleIpSettings(), WaitFunction()), Result(0));
    EXPECT_EQ(kiv.setIpSettings(false, exampleIpSettings(), static_cast<IWaiter*>(nullptr)), Result(0));
    const std::vector<int> writeProgress = progress.get();
    ASSERT_GE(writeProgress.size(), 4u);
    EXPECT_EQ(std::vector<int>({33, 66, 100, 100}), std::vector<int>(writeProgress.begin(), writeProgress.begin() + 4));
    EXPECT_EQ(communicationBytes(0xC0A8000A, 0xFFFFFF00, 0xC0A80001, 6000, Bytes(22, 0xAB), "NEW"),
              device.framesOf(kCommunication).back().payload);
    EXPECT_TRUE(session.isConnected()) << "the write neither disconnects nor reconnects";
}

TEST_F(SessionSettingsTest, IpSettings_FailuresGiveTheCodeAndAnEmptyRecord) {
    device.always(kGetCommunication, 0, Action::ack(kGetCommunication, 0, -1));
    const auto read = session.ipSettings(WaitFunction());
    EXPECT_EQ(read.first, Result(0x8300000C));
    EXPECT_EQ(read.second.name, "");
    EXPECT_EQ(read.second.port, 0);
    const auto fieldbus = session.ipSettings(true, WaitFunction());
    EXPECT_EQ(fieldbus.first, Result(ResultCode::ERR_INCOMPATIBLE_DEVICE)) << "not a Fieldbus device";

    IKiv::IpSettings bad = exampleIpSettings();
    bad.address = "192.168.0";
    EXPECT_EQ(session.setIpSettings(bad, WaitFunction()), Result(ResultCode::ERR_INVALID_STRING));
    EXPECT_TRUE(modesSent().empty());
}

TEST_F(SessionSettingsTest, IpSettings_RefusedWriteLeavesTheDeviceInSupervise) {
    device.always(kGetCommunication, 0, Action::record(kCommunication, 0, communicationBytes(1, 2, 3, 4, Bytes(), "x")));
    device.always(kCommunication, 0, Action::ack(kCommunication, 0, -10));
    EXPECT_EQ(session.setIpSettings(exampleIpSettings(), WaitFunction()), Result(0x8300000D));
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());
}

TEST_F(SessionSettingsTest, Counters_ReadAndSetThroughTheSession) {
    Bytes configuration;
    for (int n = 0; n < 32; ++n) {
        frames::putU16(configuration, n == 9 ? 0x0000 : 0x0F00);
        configuration.resize(configuration.size() + 6, 0);
    }
    device.always(kGetCounter, 0, Action::record(65, 0, configuration));
    Bytes counters(4, 0);
    for (uint32_t n = 0; n < 32; ++n) frames::putU32(counters, 70000 + n);
    Bytes answer = frames::ackFrame(kRequestMonitoring, 0, 0);
    const Bytes counterFrame = frames::frame(115, 0, counters);
    answer.insert(answer.end(), counterFrame.begin(), counterFrame.end());
    device.always(kRequestMonitoring, 0, Action::send(answer));
    const auto read = session.counterValues(WaitFunction());
    EXPECT_EQ(read.first, Result(0));
    EXPECT_EQ(read.second, (std::map<uint8_t, uint32_t>{{9, 70009}}));

    device.always(67, 4, Action::ack(67, 4, 0));
    EXPECT_EQ(session.setCounterValues({{4, 12}}, WaitFunction()), Result(0));
    EXPECT_EQ(session.setCounterValues({{4, 12}, {-3, 1}}, static_cast<IWaiter*>(nullptr)),
              Result(ResultCode::ERR_INVALID_ARGUMENT));
    EXPECT_EQ(1u, device.framesOf(67).size());
}

TEST_F(SessionSettingsTest, DateTimeAndHistory_ThroughTheSession) {
    device.always(kGetSystem, 0, Action::record(kSystem, 0, Bytes(108, 0)));
    device.always(kSystem, 0, Action::ack(kSystem, 0, 0));
    device.always(75, 0, Action::ack(75, 0, 0));
    EXPECT_EQ(session.synchronizeDateAndTime(WaitFunction()), Result(0));
    EXPECT_EQ(std::vector<int>({16, 33, 50, 66, 83, 100, 100}), progress.get());
    progress.clear();
    EXPECT_EQ(session.resetHistory(false, static_cast<IWaiter*>(nullptr)), Result(0));
    EXPECT_EQ(std::vector<int>({20, 40, 60, 80, 100, 100}), progress.get());
    const Bytes reset = device.framesOf(kSystem).back().payload;
    EXPECT_EQ(0x10, reset[8]);
    const size_t modes = modesSent().size();
    EXPECT_EQ(session.synchronizeTime(WaitFunction()), Result(0));
    EXPECT_EQ(modes, modesSent().size()) << "no mode switch for the time of day";
    EXPECT_EQ(1u, device.framesOf(75).size());
}

TEST_F(SessionSettingsTest, ObjectNameAndLimits_ThroughTheSession) {
    Bytes object = {'F', 'a', 'n', 0};
    object.resize(84, 0);
    frames::putF32(object, 1.5f);
    frames::putF32(object, 3.0f);
    object.resize(100, 0);
    Bytes teach;
    frames::putF32(teach, 2.0f);
    teach.resize(12, 0);
    device.always(29, 5, Action::record(28, 5, object));
    device.always(37, 5, Action::record(36, 5, teach));
    const auto name = session.objectName(5, WaitFunction());
    EXPECT_EQ(name, std::make_pair(Result(0), std::string("Fan")));
    EXPECT_EQ(session.objectWarningDamage(5, WaitFunction()), std::make_tuple(Result(0), 3.0f, 6.0f));

    device.always(37, 6, Action::ack(37, 6, -5));
    device.always(29, 6, Action::record(28, 6, object));
    EXPECT_EQ(session.objectWarningDamage(6, WaitFunction()), std::make_tuple(Result(0x80000029), 0.0f, 0.0f));
    EXPECT_EQ(session.objectName(24, WaitFunction()), std::make_pair(Result(ResultCode::ERR_INVALID_ARGUMENT), std::string()));
}

TEST(SessionSettingsUnconnected, EveryOperationIsRefusedWithNotConnected) {
    CKiv session{fastSessionTimings()};
    IKiv& kiv = session;
    const WaitFunction w;
    IWaiter* none = nullptr;
    const std::vector<std::pair<const char*, std::function<Result()>>> cases = {
        {"ipSettings", [&] { return kiv.ipSettings(w).first; }},
        {"ipSettings fieldbus", [&] { return kiv.ipSettings(true, none).first; }},
        {"setIpSettings", [&] { return kiv.setIpSettings(IKiv::IpSettings(), none); }},
        {"counterValues", [&] { return kiv.counterValues(w).first; }},
        {"setCounterValues", [&] { return kiv.setCounterValues({}, w); }},
        {"resetHistory", [&] { return kiv.resetHistory(true, none); }},
        {"synchronizeDateAndTime", [&] { return kiv.synchronizeDateAndTime(w); }},
        {"synchronizeTime", [&] { return kiv.synchronizeTime(none); }},
        {"objectName", [&] { return kiv.objectName(1, w).first; }},
        {"objectWarningDamage", [&] { return std::get<0>(kiv.objectWarningDamage(1, w)); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second(), Result(ResultCode::ERR_NOT_CONNECTED)) << c.first;
}
