#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_adjust_time.h"
#include "session/commands/kiv_cmd_reset_history.h"
#include "session/commands/kiv_cmd_synchronize_date_and_time.h"
#include "settings_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetSystem = 19;
constexpr uint16_t kSystem = 18;
constexpr uint16_t kAdjustTime = 75;

// A zone two hours ahead of UTC for the length of a test, so that a local-time breakdown
// would show in every hour written.
class ZoneAheadOfUtc {
public:
    ZoneAheadOfUtc() {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        if (hadZone_) old_ = old;
        setenv("TZ", "XXX-2", 1);
        tzset();
    }
    ~ZoneAheadOfUtc() {
        if (hadZone_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string old_;
};

// 2024-12-31 23:59:59.750 UTC.
std::chrono::system_clock::time_point newYearsEve() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1735689599)) + std::chrono::milliseconds(750);
}

// The 108-byte system record: bytes 0-6 the date and time, byte 7 and 10-107 other
// settings, the u16 control word at 8.
Bytes systemBytes(uint16_t controlWord) {
    Bytes b;
    for (int i = 0; i < 108; ++i) b.push_back(static_cast<uint8_t>(0x30 + i));
    b[8] = static_cast<uint8_t>(controlWord & 0xFF);
    b[9] = static_cast<uint8_t>(controlWord >> 8);
    return b;
}

uint16_t controlWordOf(const Bytes& record) { return static_cast<uint16_t>(record[8] | record[9] << 8); }

class DateTimeTest : public SettingsDeviceTest {
protected:
    void deviceReports(uint16_t controlWord) {
        device.always(kGetSystem, 0, Action::record(kSystem, 0, systemBytes(controlWord)));
        device.always(kSystem, 0, Action::ack(kSystem, 0, 0));
    }
    Bytes written() const { return payloadOf(sent(), kSystem); }

    ZoneAheadOfUtc zone;
};

}  // namespace

TEST_F(DateTimeTest, SynchronizeDateAndTime_WritesUtcIntoTheDevicesOwnRecord) {
    deviceReports(0x0100);
    CKivCmdSynchronizeDateAndTime cmd(&stack);
    cmd.timeSource = newYearsEve;
    ProgressLog progress;
    cmd.progressFunction = progress.function();
    ASSERT_EQ(0u, cmd.execute());

    EXPECT_EQ((std::vector<uint16_t>{kSetMode, kGetSystem, kSystem, kSetMode}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());
    Bytes expected = systemBytes(0x0103);
    const Bytes dateAndTime{31, 12, 0xE8, 0x07, 23, 59, 59};
    std::copy(dateAndTime.begin(), dateAndTime.end(), expected.begin());
    EXPECT_EQ(expected, written()) << "UTC fields, not the zone's 01:59:59 on 1 January";
    EXPECT_EQ((std::vector<uint32_t>{16, 33, 50, 66, 83, 100}), progress.get());
}

TEST_F(DateTimeTest, ControlWord_OnlyTheAskedBitsOfDateAndHistoryAreSet) {
    struct Case {
        uint16_t reported;
        uint16_t synchronize, resetHistory, resetHistoryWithDate;
    };
    // A device may still report the bits of an earlier request: setting the clock must not
    // clear the history again, nor a history reset re-apply a stale date.
    const Case cases[] = {
        {0x0100, 0x0103, 0x0110, 0x0113},
        {0x0113, 0x0103, 0x0110, 0x0113},
        {0x0010, 0x0003, 0x0010, 0x0013},
        {0xFFEC | 0x0003, 0xFFEF, 0xFFFC, 0xFFFF},
    };
    for (const Case& c : cases) {
        deviceReports(c.reported);
        mark = device.frames().size();
        CKivCmdSynchronizeDateAndTime sync(&stack);
        ASSERT_EQ(0u, sync.execute());
        EXPECT_EQ(c.synchronize, controlWordOf(written())) << std::hex << c.reported;

        mark = device.frames().size();
        CKivCmdResetHistory reset(&stack, false);
        ASSERT_EQ(0u, reset.execute());
        const Bytes resetRecord = written();
        EXPECT_EQ(c.resetHistory, controlWordOf(resetRecord)) << std::hex << c.reported;
        Bytes reported = systemBytes(c.reported);
        EXPECT_EQ(Bytes(reported.begin(), reported.begin() + 8), Bytes(resetRecord.begin(), resetRecord.begin() + 8))
            << "without the date the device's bytes 0-7 go back unchanged";
        EXPECT_EQ(Bytes(reported.begin() + 10, reported.end()), Bytes(resetRecord.begin() + 10, resetRecord.end()));

        mark = device.frames().size();
        CKivCmdResetHistory resetWithDate(&stack, true);
        resetWithDate.timeSource = newYearsEve;
        ASSERT_EQ(0u, resetWithDate.execute());
        const Bytes withDate = written();
        EXPECT_EQ(c.resetHistoryWithDate, controlWordOf(withDate)) << std::hex << c.reported;
        EXPECT_EQ((Bytes{31, 12, 0xE8, 0x07, 23, 59, 59}), Bytes(withDate.begin(), withDate.begin() + 7));
    }
}

TEST_F(DateTimeTest, ResetHistory_ProgressListsWithAndWithoutTheDate) {
    deviceReports(0);
    for (bool withDate : {false, true}) {
        CKivCmdResetHistory cmd(&stack, withDate);
        ProgressLog progress;
        cmd.progressFunction = progress.function();
        ASSERT_EQ(0u, cmd.execute());
        const std::vector<uint32_t> expected =
            withDate ? std::vector<uint32_t>{16, 33, 50, 66, 83, 100} : std::vector<uint32_t>{20, 40, 60, 80, 100};
        EXPECT_EQ(expected, progress.get());
    }
}

TEST_F(DateTimeTest, SynchronizeTime_SendsOnlyTheUtcTimeOfDay) {
    device.always(kAdjustTime, 0, Action::ack(kAdjustTime, 0, 0));
    CKivCmdAdjustTime fixed(&stack);
    fixed.timeSource = newYearsEve;
    ProgressLog progress;
    fixed.progressFunction = progress.function();
    ASSERT_EQ(0u, fixed.execute());
    EXPECT_EQ((std::vector<uint16_t>{kAdjustTime}), sentIds());
    EXPECT_EQ((Bytes{23, 59, 59, 0}), payloadOf(sent(), kAdjustTime));
    EXPECT_TRUE(progress.get().empty());

    // With the PC's own clock: the hour is UTC's, whatever the zone says.
    mark = device.frames().size();
    const std::time_t before = std::time(nullptr);
    CKivCmdAdjustTime now(&stack);
    ASSERT_EQ(0u, now.execute());
    const std::time_t after = std::time(nullptr);
    std::tm utcBefore{}, utcAfter{}, local{};
    gmtime_r(&before, &utcBefore);
    gmtime_r(&after, &utcAfter);
    localtime_r(&before, &local);
    ASSERT_NE(utcBefore.tm_hour, local.tm_hour) << "the zone is in effect";
    const Bytes payload = payloadOf(sent(), kAdjustTime);
    ASSERT_EQ(4u, payload.size());
    EXPECT_TRUE(payload[0] == utcBefore.tm_hour || payload[0] == utcAfter.tm_hour) << int(payload[0]);
    EXPECT_EQ(0, payload[3]);
}

TEST_F(DateTimeTest, SynchronizeTime_RefusedIsTheRefusal) {
    device.always(kAdjustTime, 0, Action::ack(kAdjustTime, 0, -1));
    CKivCmdAdjustTime cmd(&stack);
    EXPECT_EQ(0x8300000Cu, cmd.execute());
    EXPECT_EQ((std::vector<uint16_t>{kAdjustTime}), sentIds());
}

TEST_F(DateTimeTest, SystemRecordUnreadable_NoWriteAndTheDeviceIsSupervisedAgain) {
    device.always(kGetSystem, 0, Action::ack(kGetSystem, 0, -1));
    CKivCmdSynchronizeDateAndTime sync(&stack);
    EXPECT_EQ(0x8300000Cu, sync.execute());
    EXPECT_EQ((std::vector<uint16_t>{kSetMode, kGetSystem, kSetMode}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());

    mark = device.frames().size();
    CKivCmdResetHistory reset(&stack, true);
    EXPECT_EQ(0x8300000Cu, reset.execute());
    EXPECT_EQ((std::vector<uint16_t>{kSetMode, kGetSystem, kSetMode}), sentIds());
}

TEST_F(DateTimeTest, WriteRefused_ReturnsTheRefusalAndTheDeviceIsSupervisedAgain) {
    device.always(kGetSystem, 0, Action::record(kSystem, 0, systemBytes(0)));
    device.always(kSystem, 0, Action::ack(kSystem, 0, -10));
    CKivCmdResetHistory cmd(&stack, false);
    EXPECT_EQ(0x8300000Du, cmd.execute());
    EXPECT_EQ((std::vector<uint16_t>{kSetMode, kGetSystem, kSystem, kSetMode}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{kSetup, kSupervise}), modesSent());
}

TEST_F(DateTimeTest, SetupRefused_NothingElseIsSent) {
    device.always(kSetMode, 0, Action::ack(kSetMode, 0, -1));
    CKivCmdSynchronizeDateAndTime cmd(&stack);
    EXPECT_EQ(0x8300000Cu, cmd.execute());
    EXPECT_EQ((std::vector<uint16_t>{kSetMode}), sentIds());
}
