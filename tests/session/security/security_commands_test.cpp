// The security commands against the simulated device: login and logout, password
// change, reading and writing access rights; frames, codes, progress and trace lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"
#include "security_test_util.h"
#include "session/commands/command_test_util.h"
#include "session/commands/kiv_cmd_login.h"
#include "session/commands/kiv_cmd_logout.h"
#include "session/commands/kiv_cmd_read_access_rights.h"
#include "session/commands/kiv_cmd_runner.h"
#include "session/commands/kiv_cmd_set_password.h"
#include "session/commands/kiv_cmd_write_access_rights.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class SecurityCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(connectStack(stack, device));
        mark = device.frames().size();
    }

    // Runs the command through a runner, as the session does, and returns its code.
    uint32_t run(std::shared_ptr<CAbstractKivCmd> cmd) {
        cmd->responseStatistics = &stats;
        cmd->networkTimings = &timings;
        cmd->responseTimeout = 300;
        cmd->messageRetryCount = 0;
        cmd->progressFunction = progress.function();
        CKivCmdRunner runner;
        CompletionProbe probe;
        EXPECT_EQ(0u, runner.executeCommandAsync(cmd, probe.function()));
        EXPECT_TRUE(probe.waitDone(10000));
        runner.terminateAsyncCommand();
        return probe.code.load();
    }
    std::vector<Sent> sent() { return sentSince(device, mark); }
    void answerModes(int16_t setupAck = 0, int16_t superviseAck = 0) {
        // The device tells the two mode requests apart only by their order.
        device.on(kMode, 0, {Action::ack(kMode, 0, setupAck), Action::ack(kMode, 0, superviseAck)});
    }
    void answerAccessRights(uint16_t index, uint32_t value) { kivtest::answerAccessRights(device, index, value); }

    SimulatedDevice device;
    CKivCommStack stack{fastTimings()};
    CResponseStatistics stats;
    NetworkTimings timings;
    ProgressLog progress;
    size_t mark = 0;
};

const std::string k32(32, 'p');
const std::string k33(33, 'p');

}  // namespace

// ---- login and logout -------------------------------------------------------------

TEST_F(SecurityCommandTest, Login_SendsLevelAndPasswordFieldAndTracesSuccess) {
    struct Case {
        uint16_t level;
        std::string password;
    };
    for (const Case& c : {Case{3, "secret"}, Case{7, k32}, Case{0, ""}}) {
        mark = device.frames().size();
        device.always(kLogin, c.level, Action::ack(kLogin, c.level, 0));
        TraceCapture trace;
        EXPECT_EQ(0u, run(std::make_shared<CKivCmdLogin>(&stack, c.level, CSecretText(c.password)))) << c.level;
        EXPECT_EQ(std::vector<Sent>{Sent({kLogin, c.level, passwordField(c.password)})}, sent()) << c.level;
        EXPECT_EQ(1u, trace.count(trace::kInformation, ") - Login to level " + std::to_string(c.level) + " successful "));
    }
}

TEST_F(SecurityCommandTest, Login_DeviceRefusalsMapToTheirCodes) {
    struct Case {
        int16_t ack;
        uint32_t expected;
        const char* name;
    };
    const Case cases[] = {
        {-10, ResultCode::ERR_WRONG_PASSWORD, "ERR_WRONG_PASSWORD"},
        {-1, ResultCode::ERR_ACCESS_RIGHTS, "ERR_ACCESS_RIGHTS"},
    };
    for (const Case& c : cases) {
        device.on(kLogin, 2, {Action::ack(kLogin, 2, c.ack)});
        TraceCapture trace;
        EXPECT_EQ(c.expected, run(std::make_shared<CKivCmdLogin>(&stack, 2, CSecretText("wrong")))) << c.ack;
        bool marker = false;
        for (const auto& line : trace.lines())
            marker |= line.text.find("CKivCmdLogin::execute (line ") != std::string::npos &&
                      line.text.find(std::string(") - ") + c.name) != std::string::npos;
        EXPECT_TRUE(marker) << "marker line naming " << c.name;
    }
}

TEST_F(SecurityCommandTest, Login_BadArgumentsAreRefusedWithoutAFrame) {
    struct Case {
        uint16_t level;
        std::string password;
        uint32_t expected;
    };
    const Case cases[] = {
        {8, "pw", ResultCode::ERR_INVALID_ARGUMENT},
        {0xFFFF, "pw", ResultCode::ERR_INVALID_ARGUMENT},
        {1, k33, ResultCode::ERR_STRING_TOO_LONG},
        {8, k33, ResultCode::ERR_INVALID_ARGUMENT},  // the level is judged first
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, run(std::make_shared<CKivCmdLogin>(&stack, c.level, CSecretText(c.password))))
            << c.level << "/" << c.password.size();
    EXPECT_TRUE(sent().empty());
}

TEST_F(SecurityCommandTest, Logout_SendsIndexZeroWithZeroFieldAndReturnsTheJudgedCode) {
    device.on(kLogin, 0, {Action::ack(kLogin, 0, 0), Action::ack(kLogin, 0, -1)});
    EXPECT_EQ(0u, run(std::make_shared<CKivCmdLogout>(&stack)));
    EXPECT_EQ(ResultCode::ERR_ACCESS_RIGHTS, run(std::make_shared<CKivCmdLogout>(&stack)));
    const std::vector<Sent> expected(2, Sent{kLogin, 0, Bytes(32, 0)});
    EXPECT_EQ(expected, sent());
}

// ---- password change --------------------------------------------------------------

TEST_F(SecurityCommandTest, SetPassword_ReadsRightsThenSetupChangeSupervise) {
    answerAccessRights(2, 0x44332211);
    answerModes();
    device.always(kChangePassword, 3, Action::ack(kChangePassword, 3, 0));
    auto cmd = std::make_shared<CKivCmdSetPassword>(&stack, CSecretText("old"), CSecretText(k32), 3);
    EXPECT_EQ(0u, run(cmd));
    EXPECT_TRUE(cmd->changeAcknowledged);
    const std::vector<Sent> expected = {
        {kGetAccessRights, 2, {}},
        {kMode, 0, kSetupPayload},
        {kChangePassword, 3, changePasswordRecord(passwordField("old"), passwordField(k32), 0x44332211)},
        {kMode, 0, kSupervisePayload},
    };
    EXPECT_EQ(expected, sent());
    EXPECT_EQ((std::vector<uint32_t>{0, 30, 60, 100}), progress.get());
}

TEST_F(SecurityCommandTest, SetPassword_LevelsReadTheirAccessRightsIndex) {
    struct Case {
        uint16_t level;
        uint16_t rightsIndex;
    };
    for (const Case& c : {Case{1, 0}, Case{4, 3}, Case{5, 5}, Case{7, 7}}) {
        mark = device.frames().size();
        answerAccessRights(c.rightsIndex, 7);
        answerModes();
        device.always(kChangePassword, c.level, Action::ack(kChangePassword, c.level, 0));
        EXPECT_EQ(0u, run(std::make_shared<CKivCmdSetPassword>(&stack, CSecretText(), CSecretText(""), c.level)));
        const auto frames = sent();
        ASSERT_EQ(4u, frames.size()) << c.level;
        EXPECT_EQ((Sent{kGetAccessRights, c.rightsIndex, {}}), frames[0]);
        EXPECT_EQ((Sent{kChangePassword, c.level, changePasswordRecord(Bytes(32, 0), Bytes(32, 0), 7)}), frames[2]);
    }
}

TEST_F(SecurityCommandTest, SetPassword_BadArgumentsAreRefusedWithoutAFrame) {
    struct Case {
        uint16_t level;
        std::string oldPassword, newPassword;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, "", "new", ResultCode::ERR_INVALID_ARGUMENT},  // would read access-rights index 0xFFFF
        {8, "", "new", ResultCode::ERR_INVALID_ARGUMENT},
        {0xFFFF, "", "new", ResultCode::ERR_INVALID_ARGUMENT},
        {2, "", k33, ResultCode::ERR_STRING_TOO_LONG},
        {2, k33, "new", ResultCode::ERR_STRING_TOO_LONG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, run(std::make_shared<CKivCmdSetPassword>(&stack, CSecretText(c.oldPassword),
                                                                         CSecretText(c.newPassword), c.level)))
            << c.level;
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(SecurityCommandTest, SetPassword_RefusedChangeStillReturnsToSupervise) {
    answerAccessRights(1, 5);
    answerModes(0, -1);  // Supervise fails too: the refusal's code still wins
    device.always(kChangePassword, 2, Action::ack(kChangePassword, 2, -10));
    auto cmd = std::make_shared<CKivCmdSetPassword>(&stack, CSecretText("wrong"), CSecretText("new"), 2);
    EXPECT_EQ(ResultCode::ERR_WRONG_PASSWORD, run(cmd));
    EXPECT_FALSE(cmd->changeAcknowledged);
    const auto frames = sent();
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ((Sent{kMode, 0, kSupervisePayload}), frames[3]);
}

TEST_F(SecurityCommandTest, SetPassword_FailedSuperviseAfterAcceptedChange_ReportsItButKnowsTheChange) {
    answerAccessRights(1, 5);
    answerModes(0, -1);
    device.always(kChangePassword, 2, Action::ack(kChangePassword, 2, 0));
    auto cmd = std::make_shared<CKivCmdSetPassword>(&stack, CSecretText("old"), CSecretText("new"), 2);
    EXPECT_EQ(ResultCode::ERR_ACCESS_RIGHTS, run(cmd));
    EXPECT_TRUE(cmd->changeAcknowledged) << "the device holds the new password";
}

TEST_F(SecurityCommandTest, SetPassword_UnreadableRightsOrRefusedSetup_LeaveTheDeviceAlone) {
    device.always(kGetAccessRights, 1, Action::ack(kGetAccessRights, 1, -1));
    EXPECT_EQ(ResultCode::ERR_ACCESS_RIGHTS,
              run(std::make_shared<CKivCmdSetPassword>(&stack, CSecretText(), CSecretText("n"), 2)));
    EXPECT_EQ(1u, sent().size());

    mark = device.frames().size();
    answerAccessRights(2, 5);
    device.always(kMode, 0, Action::ack(kMode, 0, -1));
    EXPECT_EQ(ResultCode::ERR_ACCESS_RIGHTS,
              run(std::make_shared<CKivCmdSetPassword>(&stack, CSecretText(), CSecretText("n"), 3)));
    const std::vector<Sent> expected = {{kGetAccessRights, 2, {}}, {kMode, 0, kSetupPayload}};
    EXPECT_EQ(expected, sent());
}

// ---- access rights ------------------------------------------------------------------

TEST_F(SecurityCommandTest, ReadAccessRights_ValueOfEachLevelIncludingFour) {
    for (uint16_t level : {0, 4, 7}) {
        answerAccessRights(level, 0xA0B0C000u + level);
        auto cmd = std::make_shared<CKivCmdReadAccessRights>(&stack, level);
        EXPECT_EQ(0u, run(cmd)) << level;
        EXPECT_EQ(0xA0B0C000u + level, cmd->accessRights);
    }
    const std::vector<Sent> expected = {{kGetAccessRights, 0, {}}, {kGetAccessRights, 4, {}}, {kGetAccessRights, 7, {}}};
    EXPECT_EQ(expected, sent());
}

TEST_F(SecurityCommandTest, ReadAccessRights_AckOrBadLevelIsAFailureWithValueZero) {
    device.always(kGetAccessRights, 3, Action::ack(kGetAccessRights, 3, 0));
    auto acked = std::make_shared<CKivCmdReadAccessRights>(&stack, 3);
    EXPECT_EQ(ResultCode::ERR_INVALID_DATA, run(acked));
    EXPECT_EQ(0u, acked->accessRights);
    mark = device.frames().size();
    auto bad = std::make_shared<CKivCmdReadAccessRights>(&stack, 8);
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, run(bad));
    EXPECT_EQ(0u, bad->accessRights);
    EXPECT_TRUE(sent().empty());
}

TEST_F(SecurityCommandTest, WriteAccessRights_SecurityLevelIndexAndPayload) {
    struct Case {
        uint16_t level;
        uint16_t securityLevel;
        std::string password;
    };
    for (const Case& c : {Case{0, 1, ""}, Case{3, 4, "four"}, Case{5, 5, k32}, Case{7, 7, "x"}}) {
        mark = device.frames().size();
        answerModes();
        device.always(kChangePassword, c.securityLevel, Action::ack(kChangePassword, c.securityLevel, 0));
        EXPECT_EQ(0u, run(std::make_shared<CKivCmdWriteAccessRights>(&stack, CSecretText(c.password), c.level,
                                                                     0x01020304u)))
            << c.level;
        const std::vector<Sent> expected = {
            {kMode, 0, kSetupPayload},
            {kChangePassword, c.securityLevel, changePasswordRecord(passwordField(c.password), keepPasswordField(), 0x01020304u)},
            {kMode, 0, kSupervisePayload},
        };
        EXPECT_EQ(expected, sent()) << c.level;
    }
}

TEST_F(SecurityCommandTest, WriteAccessRights_LevelFourOrAboveSevenSendsNothing) {
    for (uint16_t level : {4, 8, 0xFFFF}) {
        progress.values.clear();
        EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT,
                  run(std::make_shared<CKivCmdWriteAccessRights>(&stack, CSecretText(), level, 1)));
        EXPECT_EQ(std::vector<uint32_t>{0}, progress.get()) << "progress 0 comes first";
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(SecurityCommandTest, WriteAccessRights_RefusalStillReturnsToSuperviseAndWins) {
    answerModes(0, -12);
    device.always(kChangePassword, 1, Action::ack(kChangePassword, 1, -1));
    EXPECT_EQ(ResultCode::ERR_ACCESS_RIGHTS,
              run(std::make_shared<CKivCmdWriteAccessRights>(&stack, CSecretText(), 0, 1)));
    const auto frames = sent();
    ASSERT_EQ(3u, frames.size());
    EXPECT_EQ((Sent{kMode, 0, kSupervisePayload}), frames[2]);
}

// ---- trace lines ---------------------------------------------------------------------

TEST_F(SecurityCommandTest, NoTraceLineHoldsAPassword_EvenAtLevelThree) {
    const bool verboseWas = trace::isEnabled(trace::kVerbose);
    trace::setEnabled(trace::kVerbose, true);
    const std::string oldPw = "Old-Pw-xyzzy";
    const std::string newPw = "New-Pw-plugh";
    answerAccessRights(0, 1);
    answerAccessRights(3, 1);
    device.always(kMode, 0, Action::ack(kMode, 0, 0));
    device.on(kLogin, 4, {Action::ack(kLogin, 4, 0), Action::ack(kLogin, 4, -10)});
    device.always(kChangePassword, 4, Action::ack(kChangePassword, 4, -10));
    device.always(kChangePassword, 1, Action::ack(kChangePassword, 1, 0));
    TraceCapture trace;
    run(std::make_shared<CKivCmdLogin>(&stack, 4, CSecretText(oldPw)));
    run(std::make_shared<CKivCmdLogin>(&stack, 4, CSecretText(newPw)));
    run(std::make_shared<CKivCmdLogin>(&stack, 1, CSecretText(oldPw + oldPw + oldPw)));
    run(std::make_shared<CKivCmdSetPassword>(&stack, CSecretText(oldPw), CSecretText(newPw), 4));
    run(std::make_shared<CKivCmdSetPassword>(&stack, CSecretText(oldPw), CSecretText(newPw), 1));
    run(std::make_shared<CKivCmdWriteAccessRights>(&stack, CSecretText(oldPw), 0, 5));
    run(std::make_shared<CKivCmdReadAccessRights>(&stack, 3));
    run(std::make_shared<CKivCmdLogout>(&stack));
    EXPECT_TRUE(noLineHolds(trace, {oldPw, newPw}));
    trace::setEnabled(trace::kVerbose, verboseWas);
}
