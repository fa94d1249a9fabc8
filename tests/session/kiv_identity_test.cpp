// The identity getters against devices that report different version records.
#include "session/kiv.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

struct Identity {
    std::string mac, serial, model, program, version, production;
    uint8_t deviceType, firmwareType, boardRevision;
    uint32_t firmwareVersion;
};

Identity identityOf(CKiv& session) {
    return {session.macAddress(),      session.serialNumber(),    session.deviceTypeAsString(),
            session.firmwareTypeAsString(), session.firmwareVersionAsString(), session.productionCode(),
            session.deviceType(),      session.firmwareType(),    session.boardRevision(),
            session.firmwareVersion()};
}

void expectIdentity(const Identity& got, const Identity& want, const std::string& label) {
    EXPECT_EQ(got.mac, want.mac) << label;
    EXPECT_EQ(got.serial, want.serial) << label;
    EXPECT_EQ(got.model, want.model) << label;
    EXPECT_EQ(got.program, want.program) << label;
    EXPECT_EQ(got.version, want.version) << label;
    EXPECT_EQ(got.production, want.production) << label;
    EXPECT_EQ(got.deviceType, want.deviceType) << label;
    EXPECT_EQ(got.firmwareType, want.firmwareType) << label;
    EXPECT_EQ(got.boardRevision, want.boardRevision) << label;
    EXPECT_EQ(got.firmwareVersion, want.firmwareVersion) << label;
}

}  // namespace

TEST(SessionIdentityTest, GettersBeforeDuringAndAfterAConnection) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    const Identity none{"", "", "", "", "", "", 10, 0xFF, 0, 0};

    DeviceIdentity tagged;  // byte 11 is 0x1A: the version comes from bytes 8 to 10
    DeviceIdentity plain = tagged;
    plain.secondTag = 0;  // the version comes from bytes 4 to 6
    DeviceIdentity odd = plain;
    odd.serialNumber = 0xAB000001;
    odd.deviceType = 12;
    odd.programType = 7;
    odd.productionCode = {'Q', 0};
    odd.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    DeviceIdentity erased = plain;
    erased.productionCode = {0xFF, 0xFF};
    erased.serialNumber = 0;
    erased.programType = 6;
    erased.deviceType = 0;

    struct Case {
        const char* label;
        DeviceIdentity device;
        Identity expected;
    };
    const Case cases[] = {
        {"tagged", tagged, {"00:02:01:AB:CD:EF", "1 1 01193046", "KIVF", "Standard", "7.8.9", "AB", 5, 0, 4, 0x070809}},
        {"plain", plain, {"00:02:01:AB:CD:EF", "1 1 01193046", "KIVF", "Standard", "2.11.6", "AB", 5, 0, 4, 0x020B06}},
        {"odd", odd, {"00:0A:1B:2C:3D:4E", "1 1 00000001", "unknown", "Unknown program", "2.11.6", "Q", 12, 7, 4, 0x020B06}},
        {"erased", erased, {"00:02:01:AB:CD:EF", "1 1 00000000", "KIVA", "Fieldbus", "2.11.6", "", 0, 6, 4, 0x020B06}},
    };
    for (const Case& c : cases) {
        SimulatedDevice device(c.device);
        answerProbes(device);
        CKiv session(fastSessionTimings());
        expectIdentity(identityOf(session), none, std::string(c.label) + " before connect");
        ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0)) << c.label;
        expectIdentity(identityOf(session), c.expected, c.label);
        EXPECT_NE(session.firmwareVersion(), session.commStack().firmwareVersion())
            << c.label << ": not the triple of bytes 0 to 2";
        session.disconnect();
        expectIdentity(identityOf(session), none, std::string(c.label) + " after disconnect");
    }
}

TEST(SessionIdentityTest, WhileTheLinkIsLostEveryGetterGivesItsNotConnectedValue) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    SimulatedDevice device;
    answerProbes(device);
    CKiv session(fastSessionTimings());
    ASSERT_EQ(session.connect("127.0.0.1", device.port(), WaitFunction()), Result(0));
    device.refuse();
    device.closeClient();
    ASSERT_TRUE(eventually([&] { return !session.isConnected(); }, 2000));
    expectIdentity(identityOf(session), {"", "", "", "", "", "", 10, 0xFF, 0, 0}, "link lost");
}
