// A session that never connected: what each operation answers, and what the host sees.
#include "session/kiv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/trace_capture.h"
#include "session_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class UnconnectedSessionTest : public ::testing::Test {
protected:
    void SetUp() override { session.setProgressFunction(progress.function()); }

    ProgressRecorder progress;
    CKiv session{fastSessionTimings()};
};

}  // namespace

TEST_F(UnconnectedSessionTest, CommandOperationsAreRefusedWithoutProgress) {
    TraceCapture trace;
    int waits = 0;
    WaitFunction wait = [&] { ++waits; };
    EXPECT_EQ(session.systemMode(wait), std::make_pair(Result(ResultCode::ERR_NOT_CONNECTED), uint8_t{0xFF}));
    EXPECT_EQ(session.systemMode(static_cast<IWaiter*>(nullptr)).first.code(), ResultCode::ERR_NOT_CONNECTED);
    EXPECT_TRUE(progress.get().empty());
    EXPECT_EQ(waits, 0) << "a refused command is not waited for";
    EXPECT_EQ(2u, trace.count(trace::kError, "Running command CKivCmdReadSystemMode returned with error 2197815298 "));
}

TEST_F(UnconnectedSessionTest, RebootPairReportsOnlyItsTimedProgress) {
    const std::vector<std::function<Result()>> operations = {
        [&] { return session.reboot(WaitFunction()); },
        [&] { return session.reboot(static_cast<IWaiter*>(nullptr)); },
        [&] { return session.rebootAndDisconnect(WaitFunction()); },
        [&] { return session.rebootAndDisconnect(static_cast<IWaiter*>(nullptr)); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        progress.clear();
        EXPECT_EQ(operations[i](), Result(ResultCode::ERR_NOT_CONNECTED)) << i;
        EXPECT_EQ(progress.get(), (std::vector<int>{0, 100})) << i;
    }
    EXPECT_EQ(session.loginLevel(), 0);
}

TEST_F(UnconnectedSessionTest, DisconnectReturnsZeroAndLeavesTheStackUntouched) {
    EXPECT_EQ(session.disconnect(), Result(0));
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(session.udpMonitoringPort(), 0);
    EXPECT_EQ(session.commStack().status(), 0x83000002u);
    EXPECT_FALSE(session.commStack().tcpSocket().isActive());
}

TEST_F(UnconnectedSessionTest, IdentityGettersGiveTheirNotConnectedValues) {
    TraceCapture trace;
    EXPECT_EQ(session.macAddress(), "");
    EXPECT_EQ(session.serialNumber(), "");
    EXPECT_EQ(session.deviceType(), 10);
    EXPECT_EQ(session.deviceTypeAsString(), "") << "not \"unknown\"";
    EXPECT_EQ(session.firmwareType(), 0xFF);
    EXPECT_EQ(session.firmwareTypeAsString(), "");
    EXPECT_EQ(session.firmwareVersion(), 0u);
    EXPECT_EQ(session.firmwareVersionAsString(), "");
    EXPECT_EQ(session.productionCode(), "");
    EXPECT_EQ(session.boardRevision(), 0);
    EXPECT_EQ(0u, trace.count(trace::kError, "No version (not connected)! ")) << "the getters do not ask the stack";
}

// Operations whose commands are still to come answer ERR_NOT_SUPPORTED in both forms.
TEST_F(UnconnectedSessionTest, OperationsStillToComeAnswerNotSupported) {
    IKiv& kiv = session;
    IWaiter* none = nullptr;
    const WaitFunction w;
    const IKiv::IpSettings ip;
    const std::map<int16_t, uint32_t> counters;
    const std::vector<std::pair<const char*, std::function<Result()>>> cases = {
        {"connect by MAC", [&] { return kiv.connect("00:02:01:AB:CD:EF", "127.0.0.1", 502, w); }},
        {"connect by MAC, twin", [&] { return kiv.connect("00:02:01:AB:CD:EF", "127.0.0.1", 502, 0, {}, none); }},
        {"login", [&] { return kiv.login(1, "pw", w); }},
        {"login, twin", [&] { return kiv.login(1, "pw", none); }},
        {"logout", [&] { return kiv.logout(w); }},
        {"resetSecuritySettings", [&] { return kiv.resetSecuritySettings(none); }},
        {"setAccessRights file", [&] { return kiv.setAccessRights("a.wuna", w); }},
        {"setAccessRights level file", [&] { return kiv.setAccessRights(1, "a.wuna", none); }},
        {"setAccessRights level value", [&] { return kiv.setAccessRights(1, 7u, w); }},
        {"accessRights", [&] { return kiv.accessRights(1, none).first; }},
        {"resetHistory", [&] { return kiv.resetHistory(true, w); }},
        {"synchronizeDateAndTime", [&] { return kiv.synchronizeDateAndTime(none); }},
        {"synchronizeTime", [&] { return kiv.synchronizeTime(w); }},
        {"readParameters file", [&] { return kiv.readParameters("p.mirl", none); }},
        {"readParameters bytes", [&] { return kiv.readParameters(w).first; }},
        {"writeParameters file", [&] { return kiv.writeParameters("p.mirl", none); }},
        {"writeParameters bytes", [&] { return kiv.writeParameters(IKiv::Bytes{1, 2}, w); }},
        {"writeFirmware", [&] { return kiv.writeFirmware("f.fw", none); }},
        {"objectName", [&] { return kiv.objectName(1, w).first; }},
        {"counterValues", [&] { return kiv.counterValues(w).first; }},
        {"setCounterValues", [&] { return kiv.setCounterValues(counters, none); }},
        {"ipSettings", [&] { return kiv.ipSettings(true, none).first; }},
        {"ipSettings main", [&] { return kiv.ipSettings(w).first; }},
        {"setIpSettings", [&] { return kiv.setIpSettings(ip, none); }},
        {"setIpSettings fieldbus", [&] { return kiv.setIpSettings(true, ip, w); }},
        {"setPassword", [&] { return kiv.setPassword(1, "pw", none); }},
        {"objectWarningDamage", [&] { return std::get<0>(kiv.objectWarningDamage(1, w)); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second(), Result(ResultCode::ERR_NOT_SUPPORTED)) << c.first;
    EXPECT_TRUE(progress.get().empty());
}

TEST_F(UnconnectedSessionTest, ProgressListenerReplacesTheFunctionAndNullSilences) {
    struct Listener : IProgressListener {
        std::vector<int> values;
        void progress(int8_t percent) override { values.push_back(percent); }
    } listener;
    session.setProgressListener(&listener);
    session.reboot(WaitFunction());
    EXPECT_EQ(listener.values, (std::vector<int>{0, 100}));
    EXPECT_TRUE(progress.get().empty());
    session.setProgressListener(nullptr);
    session.reboot(WaitFunction());
    EXPECT_EQ(listener.values.size(), 2u);
}

TEST(SessionCreation, TwoSessionsAreIndependent) {
    std::unique_ptr<IKiv> first(createKivSession());
    std::unique_ptr<IKiv> second(createKivSession());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto& a = static_cast<CKiv&>(*first);
    auto& b = static_cast<CKiv&>(*second);
    EXPECT_NE(&a.commStack(), &b.commStack());
    EXPECT_EQ(a.networkTimings(), NetworkTimings());
    EXPECT_FALSE(first->isConnected());
}
