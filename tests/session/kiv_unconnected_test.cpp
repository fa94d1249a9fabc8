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

TEST_F(UnconnectedSessionTest, NoCommandAtAll_RefusedWithItsLineAndNoCrash) {
    TraceCapture trace;
    std::shared_ptr<CAbstractKivCmd> none;
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, session.runCommandSynchronous(none, WaitFunction()));
    EXPECT_EQ(1u, trace.count(trace::kError, "Running command (null) returned with error 2164260868 "));
    EXPECT_TRUE(progress.get().empty());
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

// The transfer operations need a connection like every other command: refused before
// any file is looked at, in both forms, without progress.
TEST_F(UnconnectedSessionTest, TransferOperationsAreRefusedWithoutAConnection) {
    IKiv& kiv = session;
    IWaiter* none = nullptr;
    const WaitFunction w;
    const std::vector<std::pair<const char*, std::function<Result()>>> cases = {
        {"readParameters file", [&] { return kiv.readParameters("p.mirl", none); }},
        {"readParameters bytes", [&] { return kiv.readParameters(w).first; }},
        {"writeParameters file", [&] { return kiv.writeParameters("p.mirl", none); }},
        {"writeParameters bytes", [&] { return kiv.writeParameters(IKiv::Bytes{1, 2}, w); }},
        {"writeFirmware", [&] { return kiv.writeFirmware("f.fw", none); }},
        {"fieldbus ipSettings", [&] { return kiv.ipSettings(true, none).first; }},
        {"fieldbus setIpSettings", [&] { return kiv.setIpSettings(true, IKiv::IpSettings(), none); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second(), Result(ResultCode::ERR_NOT_CONNECTED)) << c.first;
    EXPECT_TRUE(progress.get().empty());
    EXPECT_TRUE(kiv.readParameters(w).second.empty());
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
