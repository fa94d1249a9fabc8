// The session's security operations through IKiv against the simulated device: the
// login state and who changes it, the password change following the device, access
// rights one by one and from a file, the reset of the security settings, and that no
// trace line ever carries a password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/callback_handler.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "security_test_util.h"
#include "session/commands/secret_text.h"
#include "session/kiv.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class KivSecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
        device.always(kMode, 0, Action::ack(kMode, 0, 0));
        kiv = std::make_unique<CKiv>(fastSessionTimings());
        ASSERT_EQ(0u, kiv->connect("127.0.0.1", device.port(), WaitFunction()).code());
        kiv->setProgressFunction(progress.function());
        dir = std::filesystem::temp_directory_path() /
              ("kiv_security_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        markNow();
    }
    void TearDown() override {
        kiv.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    void markNow() {
        mark = device.frames().size();
        progress.clear();
    }
    std::vector<Sent> sent() { return sentSince(device, mark); }
    void loginAs(uint16_t level, const std::string& password) {
        device.on(kLogin, level, {Action::ack(kLogin, level, 0)});
        ASSERT_EQ(0u, kiv->login(level, password, WaitFunction()).code());
        markNow();
    }
    void answerAccessRights(uint16_t index, uint32_t value) { kivtest::answerAccessRights(device, index, value); }
    void acceptChanges() {
        for (uint16_t level = 0; level <= 7; ++level)
            device.always(kChangePassword, level, Action::ack(kChangePassword, level, 0));
    }
    // A file with other bytes around the access-rights block.
    std::string accessRightsFile(const std::vector<std::pair<uint8_t, uint32_t>>& entries) {
        Bytes content = {'x', 'y', 'A', 'c', 'R', 'i', 'F', 'o', 'Z', 'J', 1, static_cast<uint8_t>(entries.size())};
        content.insert(content.begin(), 3, 0xEE);
        for (const auto& e : entries) {
            content.push_back(e.first);
            frames::putU32(content, e.second);
        }
        content.push_back(0x42);
        const std::string path = (dir / "rights.bin").string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return path;
    }
    static Sent rightsWrite(uint16_t securityLevel, const std::string& password, uint32_t value) {
        return {kChangePassword, securityLevel, changePasswordRecord(passwordField(password), keepPasswordField(), value)};
    }
    static std::vector<Sent> framed(const Sent& middle) {
        return {{kMode, 0, kSetupPayload}, middle, {kMode, 0, kSupervisePayload}};
    }

    SimulatedDevice device;
    std::unique_ptr<CKiv> kiv;
    ProgressRecorder progress;
    std::filesystem::path dir;
    size_t mark = 0;
};

}  // namespace

// ---- login and logout -------------------------------------------------------------------

TEST_F(KivSecurityTest, Login_SuccessStoresLevelAndPassword) {
    device.on(kLogin, 3, {Action::ack(kLogin, 3, 0)});
    EXPECT_EQ(Result(0), kiv->login(3, "three", WaitFunction()));
    EXPECT_EQ(3, kiv->loginLevel());
    EXPECT_EQ(CSecretText("three"), kiv->loginPassword());
    EXPECT_EQ(std::vector<Sent>{Sent({kLogin, 3, passwordField("three")})}, sent());
}

TEST_F(KivSecurityTest, Login_RefusalsKeepTheEarlierLoginAndAreTraced) {
    loginAs(4, "four");
    struct Case {
        int16_t ack;
        uint32_t expected;
        const char* decimal;
    };
    for (const Case& c : {Case{-10, ResultCode::ERR_WRONG_PASSWORD, "2197815309"},
                          Case{-1, ResultCode::ERR_ACCESS_RIGHTS, "2197815308"}}) {
        device.on(kLogin, 5, {Action::ack(kLogin, 5, c.ack)});
        TraceCapture trace;
        EXPECT_EQ(Result(c.expected), kiv->login(5, "guess", WaitFunction())) << c.ack;
        EXPECT_EQ(1u, trace.count(trace::kError, ") - Login failed: " + std::string(c.decimal) + " ")) << c.ack;
        EXPECT_EQ(4, kiv->loginLevel());
        EXPECT_EQ(CSecretText("four"), kiv->loginPassword());
    }
}

TEST_F(KivSecurityTest, Login_BadArgumentsSendNothingAndKeepTheState) {
    loginAs(2, "two");
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), kiv->login(8, "pw", WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_STRING_TOO_LONG), kiv->login(1, std::string(33, 'a'), WaitFunction()));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(2, kiv->loginLevel());
    EXPECT_EQ(CSecretText("two"), kiv->loginPassword());
}

TEST_F(KivSecurityTest, Logout_SendsIndexZeroWithZerosAndClearsTheStateWhateverTheAnswer) {
    loginAs(3, "three");
    device.on(kLogin, 0, {Action::ack(kLogin, 0, -1)});
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->logout(WaitFunction()));
    EXPECT_EQ(std::vector<Sent>{Sent({kLogin, 0, Bytes(32, 0)})}, sent());
    EXPECT_EQ(0, kiv->loginLevel());
    EXPECT_TRUE(kiv->loginPassword().empty());
}

TEST_F(KivSecurityTest, DisconnectClearsTheLoginAndLogoutThenIsRefused) {
    loginAs(3, "three");
    EXPECT_EQ(0u, kiv->disconnect().code());
    EXPECT_EQ(0, kiv->loginLevel());
    EXPECT_TRUE(kiv->loginPassword().empty());
    EXPECT_EQ(Result(ResultCode::ERR_NOT_CONNECTED), kiv->logout(WaitFunction()));
}

// ---- password change ------------------------------------------------------------------------

TEST_F(KivSecurityTest, SetPassword_FrameSequenceAndTheSessionFollowsItsOwnLevel) {
    loginAs(2, "old");
    answerAccessRights(1, 0x0000BEEF);
    answerAccessRights(2, 0x0000CAFE);
    acceptChanges();
    EXPECT_EQ(Result(0), kiv->setPassword(2, "new", WaitFunction()));
    const std::vector<Sent> expected = {
        {kGetAccessRights, 1, {}},
        {kMode, 0, kSetupPayload},
        {kChangePassword, 2, changePasswordRecord(passwordField("old"), passwordField("new"), 0x0000BEEF)},
        {kMode, 0, kSupervisePayload},
    };
    EXPECT_EQ(expected, sent());
    EXPECT_EQ((std::vector<int>{0, 30, 60, 100, 100}), progress.get());
    EXPECT_EQ(CSecretText("new"), kiv->loginPassword());

    // Another level's change presents the new password and leaves the session's alone.
    markNow();
    EXPECT_EQ(Result(0), kiv->setPassword(3, "other", WaitFunction()));
    ASSERT_EQ(4u, sent().size());
    EXPECT_EQ(changePasswordRecord(passwordField("new"), passwordField("other"), 0x0000CAFE), sent()[2].payload);
    EXPECT_EQ(CSecretText("new"), kiv->loginPassword());
}

TEST_F(KivSecurityTest, SetPassword_RefusalStillSendsSuperviseAndKeepsThePassword) {
    loginAs(2, "old");
    answerAccessRights(1, 1);
    device.always(kChangePassword, 2, Action::ack(kChangePassword, 2, -10));
    EXPECT_EQ(Result(ResultCode::ERR_WRONG_PASSWORD), kiv->setPassword(2, "new", WaitFunction()));
    ASSERT_EQ(4u, sent().size());
    EXPECT_EQ((Sent{kMode, 0, kSupervisePayload}), sent()[3]);
    EXPECT_EQ(CSecretText("old"), kiv->loginPassword());
}

TEST_F(KivSecurityTest, SetPassword_AcknowledgedChangeIsFollowedEvenWhenSuperviseFails) {
    loginAs(2, "old");
    answerAccessRights(1, 1);
    acceptChanges();
    device.on(kMode, 0, {Action::ack(kMode, 0, 0), Action::ack(kMode, 0, -1)});
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->setPassword(2, "new", WaitFunction()));
    EXPECT_EQ(CSecretText("new"), kiv->loginPassword()) << "the device holds the new password";
}

TEST_F(KivSecurityTest, SetPassword_BadLevelsAndLengthsSendNothing) {
    loginAs(2, "old");
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), kiv->setPassword(0, "x", WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), kiv->setPassword(8, "x", WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_STRING_TOO_LONG), kiv->setPassword(2, std::string(33, 'x'), WaitFunction()));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(CSecretText("old"), kiv->loginPassword());
}

// ---- access rights one by one ------------------------------------------------------------------

TEST_F(KivSecurityTest, AccessRights_ReadAndWriteFrames) {
    loginAs(1, "one");
    answerAccessRights(4, 0x12345678);
    acceptChanges();
    EXPECT_EQ(std::make_pair(Result(0), 0x12345678u), kiv->accessRights(4, WaitFunction()));
    EXPECT_EQ(std::make_pair(Result(ResultCode::ERR_INVALID_ARGUMENT), 0u), kiv->accessRights(8, WaitFunction()));
    EXPECT_EQ(Result(0), kiv->setAccessRights(0, 0xA1B2C3D4u, WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), kiv->setAccessRights(4, 1u, WaitFunction()));
    std::vector<Sent> expected = {{kGetAccessRights, 4, {}}};
    for (const Sent& s : framed(rightsWrite(1, "one", 0xA1B2C3D4u))) expected.push_back(s);
    EXPECT_EQ(expected, sent());
}

// ---- reset of the security settings ----------------------------------------------------------

TEST_F(KivSecurityTest, ResetSecuritySettings_RefusedBelowLevelFourWithoutTraffic) {
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->resetSecuritySettings(WaitFunction()));
    loginAs(3, "three");
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->resetSecuritySettings(WaitFunction()));
    loginAs(5, "five");
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->resetSecuritySettings(WaitFunction()));
    EXPECT_TRUE(sent().empty());
}

TEST_F(KivSecurityTest, ResetSecuritySettings_AtLevelFourRunsTheTwelveStepsInOrder) {
    loginAs(4, "four");
    for (uint16_t index : {0, 1, 2, 3, 5, 6}) answerAccessRights(index, 0x100u + index);
    acceptChanges();
    EXPECT_EQ(Result(0), kiv->resetSecuritySettings(WaitFunction()));

    std::vector<Sent> expected;
    struct PasswordStep {
        uint16_t level, rightsIndex;
        const char* oldPassword;
    };
    for (const PasswordStep& p : {PasswordStep{4, 3, "four"}, PasswordStep{3, 2, ""}, PasswordStep{2, 1, ""},
                                  PasswordStep{1, 0, ""}, PasswordStep{5, 5, ""}, PasswordStep{6, 6, ""}}) {
        expected.push_back({kGetAccessRights, p.rightsIndex, {}});
        for (const Sent& s : framed({kChangePassword, p.level,
                                     changePasswordRecord(passwordField(p.oldPassword), Bytes(32, 0),
                                                          0x100u + p.rightsIndex)}))
            expected.push_back(s);
    }
    for (uint16_t securityLevel : {4, 3, 2, 1, 5, 6})
        for (const Sent& s : framed(rightsWrite(securityLevel, "", 0xFFFFFFFFu))) expected.push_back(s);
    EXPECT_EQ(expected, sent());
    EXPECT_TRUE(kiv->loginPassword().empty()) << "the first step emptied the logged-in level's password";
}

TEST_F(KivSecurityTest, ResetSecuritySettings_StopsAtTheFirstFailingStep) {
    loginAs(4, "four");
    for (uint16_t index : {0, 1, 2, 3, 5, 6}) answerAccessRights(index, 1);
    acceptChanges();
    device.always(kChangePassword, 2, Action::ack(kChangePassword, 2, -1));
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->resetSecuritySettings(WaitFunction()));
    const auto frames = sent();
    ASSERT_EQ(12u, frames.size()) << "three password changes of four frames each";
    EXPECT_EQ((Sent{kChangePassword, 2, changePasswordRecord(Bytes(32, 0), Bytes(32, 0), 1)}), frames[10]);
}

// ---- access rights from a file --------------------------------------------------------------------

TEST_F(KivSecurityTest, FileForm_WithoutALoginIsRefusedWithoutTouchingFileOrDevice) {
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS),
              kiv->setAccessRights((dir / "does-not-exist.bin").string(), WaitFunction()));
    loginAs(6, "six");  // a level that may write no access rights from a file
    EXPECT_EQ(Result(ResultCode::ERR_ACCESS_RIGHTS), kiv->setAccessRights(accessRightsFile({{0, 1}}), WaitFunction()));
    EXPECT_TRUE(sent().empty());
}

TEST_F(KivSecurityTest, FileForm_AtLevelFourWritesFiveLevelsInOrderWithTheirRanges) {
    loginAs(4, "four");
    acceptChanges();
    const std::string file = accessRightsFile({{6, 66}, {0, 10}, {1, 5}, {2, 22}, {3, 33}, {1, 11}, {7, 77}});
    EXPECT_EQ(Result(0), kiv->setAccessRights(file, WaitFunction()));
    std::vector<Sent> expected;
    struct Write {
        uint16_t securityLevel;
        uint32_t value;
    };
    for (const Write& w : {Write{1, 10}, Write{2, 11}, Write{3, 22}, Write{4, 33}, Write{6, 66}})
        for (const Sent& s : framed(rightsWrite(w.securityLevel, "four", w.value))) expected.push_back(s);
    EXPECT_EQ(expected, sent()) << "the last entry for level 1 wins; level 7 is not written";
    CCallBackHandler::instance().processQueue();  // the closing 100 is queued, not yet delivered
    const std::vector<int> ranges = {0,  6,  12, 20, 100, 20, 26, 32, 40, 100, 40, 46, 52, 60, 100,
                                     60, 66, 72, 80, 100, 80, 86, 92, 100, 100, 100};
    EXPECT_EQ(ranges, progress.get());
}

TEST_F(KivSecurityTest, FileForm_WholeInputIsCheckedBeforeTheFirstWrite) {
    loginAs(2, "two");
    acceptChanges();
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint32_t>> entries;
        uint32_t expected;
    };
    const Case cases[] = {
        {"level 1 missing", {{0, 1}}, ResultCode::ERR_DOES_NOT_EXIST},
        {"level 0 missing", {{1, 1}}, ResultCode::ERR_DOES_NOT_EXIST},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Result(c.expected), kiv->setAccessRights(accessRightsFile(c.entries), WaitFunction())) << c.what;
    const std::string good = accessRightsFile({{0, 1}, {1, 2}, {4, 3}});
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), kiv->setAccessRights(4, good, WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), kiv->setAccessRights(9, good, WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_FILE_OPEN),
              kiv->setAccessRights(4, (dir / "missing.bin").string(), WaitFunction()));
    EXPECT_TRUE(sent().empty()) << "no level was written";
    EXPECT_EQ(Result(0), kiv->setAccessRights(1, good, WaitFunction()));
    EXPECT_EQ(framed(rightsWrite(2, "two", 2)), sent());
}

TEST_F(KivSecurityTest, FileForm_CancelledWriteIsNotSuccess) {
    loginAs(1, "one");
    device.always(kChangePassword, 1, Action::silence());
    const std::string file = accessRightsFile({{0, 1}});
    CKiv* session = kiv.get();
    SimulatedDevice* dev = &device;
    bool disconnected = false;
    const Result r = kiv->setAccessRights(file, [&] {
        if (!disconnected && !dev->framesOf(kChangePassword).empty()) {
            disconnected = true;
            session->disconnect();
        }
    });
    EXPECT_TRUE(disconnected);
    EXPECT_NE(0u, r.code()) << "the only level was not written";
}

// ---- trace lines -------------------------------------------------------------------------------

TEST_F(KivSecurityTest, NoTraceLineHoldsAPassword_WithEveryLevelOn) {
    const bool verboseWas = trace::isEnabled(trace::kVerbose);
    trace::setEnabled(trace::kVerbose, true);
    const std::string first = "First-pw-xyzzy", second = "Second-pw-plugh", third = "Third-pw-frotz";
    for (uint16_t index : {0, 1, 2, 3, 5, 6}) answerAccessRights(index, 1);
    acceptChanges();
    device.always(kLogin, 4, Action::ack(kLogin, 4, 0));
    device.always(kLogin, 3, Action::ack(kLogin, 3, -10));
    device.always(kLogin, 0, Action::ack(kLogin, 0, 0));
    TraceCapture trace;
    kiv->login(3, third, WaitFunction());
    kiv->login(4, first, WaitFunction());
    kiv->setPassword(4, second, WaitFunction());
    kiv->setPassword(3, third, WaitFunction());
    kiv->setAccessRights(2, 5u, WaitFunction());
    kiv->setAccessRights(accessRightsFile({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {6, 1}}), WaitFunction());
    kiv->accessRights(2, WaitFunction());
    kiv->resetSecuritySettings(WaitFunction());
    kiv->logout(WaitFunction());
    EXPECT_TRUE(noLineHolds(trace, {first, second, third}));
    trace::setEnabled(trace::kVerbose, verboseWas);
}
