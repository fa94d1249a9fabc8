#include <gtest/gtest.h>

#include <string>

#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_read_object_name.h"
#include "session/commands/kiv_cmd_read_object_warning_damage.h"
#include "settings_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kGetObject = 29;
constexpr uint16_t kObject = 28;
constexpr uint16_t kGetTeach = 37;
constexpr uint16_t kTeach = 36;

// MSG_SET_OBJECT (100 bytes): the name from byte 0, f32 warning factor at 84, f32 damage
// factor at 88.
Bytes objectRecord(const Bytes& nameBytes, float warningFactor, float damageFactor) {
    Bytes b = nameBytes;
    b.resize(84, 0);
    frames::putF32(b, warningFactor);
    frames::putF32(b, damageFactor);
    b.resize(100, 0x55);
    return b;
}

// MSG_SET_TEACH (12 bytes): the f32 reference value at 0.
Bytes teachRecord(float reference) {
    Bytes b;
    frames::putF32(b, reference);
    b.resize(12, 0x66);
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class ObjectTest : public SettingsDeviceTest {
protected:
    void object(uint8_t n, const Bytes& record) { device.always(kGetObject, n, Action::record(kObject, n, record)); }
    void teach(uint8_t n, float reference) { device.always(kGetTeach, n, Action::record(kTeach, n, teachRecord(reference))); }
};

}  // namespace

TEST_F(ObjectTest, Name_UpToTheFirstZeroByteOrTheWholeRecord) {
    object(4, objectRecord(text(std::string("Pump") + '\0' + "rest"), 1.0f, 2.0f));
    CKivCmdReadObjectName four(&stack, 4);
    ProgressLog progress;
    four.progressFunction = progress.function();
    ASSERT_EQ(0u, four.execute());
    EXPECT_EQ("Pump", four.objectName);
    EXPECT_EQ((std::vector<uint32_t>{100}), progress.get());

    Bytes full(100, 'x');
    full[0] = 0xC4;  // taken byte for byte
    object(23, full);
    CKivCmdReadObjectName last(&stack, 23);
    ASSERT_EQ(0u, last.execute());
    EXPECT_EQ(std::string(full.begin(), full.end()), last.objectName);
    EXPECT_TRUE(modesSent().empty());
}

TEST_F(ObjectTest, Limits_AreSinglePrecisionProductsOfReferenceAndFactor) {
    struct Case {
        uint8_t number;
        float reference, warningFactor, damageFactor;
    };
    const Case cases[] = {
        {0, 2.0f, 1.5f, 3.0f},
        {7, 0.0f, 1.5f, 3.0f},
        {12, 1.1f, 1.1f, 2.7f},
        {23, 3.3333333f, 0.3f, 0.7f},
    };
    for (const Case& c : cases) {
        object(c.number, objectRecord(text("obj"), c.warningFactor, c.damageFactor));
        teach(c.number, c.reference);
        CKivCmdReadObjectWarningDamage cmd(&stack, c.number);
        ProgressLog progress;
        cmd.progressFunction = progress.function();
        ASSERT_EQ(0u, cmd.execute());
        const float warning = c.reference * c.warningFactor;
        const float damage = c.reference * c.damageFactor;
        EXPECT_EQ(warning, cmd.warning) << int(c.number);
        EXPECT_EQ(damage, cmd.damage) << int(c.number);
        EXPECT_EQ((std::vector<uint32_t>{50, 100}), progress.get());
    }
    object(1, objectRecord(text("a"), 1.5f, 3.0f));
    teach(1, 2.0f);
    CKivCmdReadObjectWarningDamage exact(&stack, 1);
    ASSERT_EQ(0u, exact.execute());
    EXPECT_EQ(3.0f, exact.warning);
    EXPECT_EQ(6.0f, exact.damage);
}

TEST_F(ObjectTest, Failures_LeaveEmptyNameAndZeroLimits) {
    object(2, objectRecord(text("two"), 1.5f, 3.0f));
    device.always(kGetTeach, 2, Action::ack(kGetTeach, 2, -5));
    CKivCmdReadObjectWarningDamage teachFails(&stack, 2);
    EXPECT_EQ(0x80000029u, teachFails.execute()) << "ACK -5, DoesNotExist";
    EXPECT_EQ(0.0f, teachFails.warning) << "not half-filled";
    EXPECT_EQ(0.0f, teachFails.damage);

    // An answer for another object is not this object's record.
    device.always(kGetObject, 3, Action::record(kObject, 4, objectRecord(text("four"), 1.0f, 1.0f)));
    CKivCmdReadObjectName wrongIndex(&stack, 3);
    quick(wrongIndex);
    EXPECT_NE(0u, wrongIndex.execute());
    EXPECT_EQ("", wrongIndex.objectName);
    CKivCmdReadObjectWarningDamage wrongLimits(&stack, 3);
    quick(wrongLimits);
    EXPECT_NE(0u, wrongLimits.execute());
    EXPECT_EQ(0.0f, wrongLimits.warning);
}

TEST_F(ObjectTest, ObjectNumbersFrom24_AreRefusedBeforeAnythingIsSent) {
    for (uint8_t n : {uint8_t{24}, uint8_t{100}, uint8_t{255}}) {
        CKivCmdReadObjectName name(&stack, n);
        EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, name.execute()) << int(n);
        EXPECT_EQ("", name.objectName);
        CKivCmdReadObjectWarningDamage limits(&stack, n);
        EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, limits.execute()) << int(n);
    }
    EXPECT_TRUE(sent().empty());
}
