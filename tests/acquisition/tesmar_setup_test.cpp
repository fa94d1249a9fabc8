// The Tesmar setup object and its configuration command against a simulated Tesmar
// device: the records written for a setup, the order of the steps, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "acquisition/kiv_cmd_write_config_tesmar.h"
#include "acquisition/parameters_tesmar_implementation.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "stream_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

using TesmarSetup = IParametersTesmar::Setup;

// The simulated device starts with a subobject of kind 7 at place 4. A test that needs another
// table installs it again before it connects.
class TesmarSetupTest : public StreamSessionTest {
protected:
    // A skip in the base SetUp only ends that function, so it is asked for here before the device
    // is touched.
    void SetUp() override {
        StreamSessionTest::SetUp();
        if (IsSkipped()) return;
        tesmar::install(device, {{4, 7}}, deviceSensors);
    }
    Result write() { return parameters.writeToDevice(&session, WaitFunction()); }
    // Takes the last frame with this id, so after two writes it shows the second one. It is empty
    // when no such frame was sent.
    Bytes payload(uint16_t id) const {
        const std::vector<LoggedFrame> frames = sentOf(id);
        return frames.empty() ? Bytes() : frames.back().payload;
    }
    // The sensor record the write should send: the device's with the given codes and scales.
    Bytes sensorRecord(std::array<uint16_t, 4> codes, std::array<float, 4> scales) const {
        // Starting from the device's own record means that every field besides codes and scales
        // must come back as it was read.
        tesmar::SensorRecord record = deviceSensors;
        record.codes = codes;
        record.scales = scales;
        return record.bytes();
    }

    // Both what the device reports and the base of the expected records, so the two cannot drift
    // apart.
    tesmar::SensorRecord deviceSensors;
    CParametersTesmarImplementation parameters;
};

const float kSensorScale = static_cast<float>(DEFAULT_SCALE_SENSOR);
const float kIepeScale = static_cast<float>(DEFAULT_SCALE_IEPE);

Bytes offsetRecord(std::array<float, 4> offsets) {
    Bytes out;
    for (float v : offsets) frames::putF32(out, v);
    return out;
}

}  // namespace

TEST(TesmarSetupValues, DefaultsAndIepe) {
    const TesmarSetup setup;
    for (const TesmarSetup::Sensor& s : setup.sensor) {
        EXPECT_EQ(2u, s.mode);
        // The bit pattern pins the default to one exact float, without relying on the library's
        // constant.
        uint32_t bits = 0;
        std::memcpy(&bits, &s.scale, sizeof(bits));
        EXPECT_EQ(0x43752A7Fu, bits);
        EXPECT_EQ(0.0f, s.offset);
        EXPECT_FALSE(s.isIEPE);
    }
    for (const TesmarSetup::Input& i : setup.input) EXPECT_EQ(0u, i.mode);

    CParametersTesmarImplementation parameters;
    TesmarSetup changed;
    // Mode and offset start away from their defaults to show what setIEPE touches: mode 3 becomes
    // 2 and the scale is replaced, while the offset 1.5 stays.
    changed.sensor[1].mode = 3;
    changed.sensor[1].offset = 1.5f;
    parameters.setup(changed);
    parameters.setIEPE(1, true);
    EXPECT_EQ(2u, parameters.currentSetup().sensor[1].mode);
    EXPECT_EQ(kIepeScale, parameters.currentSetup().sensor[1].scale);
    EXPECT_TRUE(parameters.currentSetup().sensor[1].isIEPE);
    EXPECT_EQ(1.5f, parameters.currentSetup().sensor[1].offset);
    parameters.setIEPE(1, false);
    EXPECT_EQ(kSensorScale, parameters.currentSetup().sensor[1].scale);
    EXPECT_FALSE(parameters.currentSetup().sensor[1].isIEPE);
}

TEST(TesmarSetupValues, IepeIndexOutsideTheFourSensors_ChangesNothingAndTraces) {
    CParametersTesmarImplementation parameters;
    TesmarSetup changed;
    // Mode 1 differs from the default and from the 2 that setIEPE sets, so an index 4 clamped to
    // sensor 3 would show up here.
    changed.sensor[3].mode = 1;
    parameters.setup(changed);
    TraceCapture capture;
    // Just below the range, the first index past it, and one far outside. Each must leave one
    // trace, hence the count of 3 below.
    for (int32_t index : {-1, 4, 1000}) parameters.setIEPE(index, true);
    for (int i = 0; i < TesmarSetup::Sensor_Count; ++i) {
        const TesmarSetup::Sensor& now = parameters.currentSetup().sensor[i];
        EXPECT_EQ(changed.sensor[i].mode, now.mode);
        EXPECT_EQ(changed.sensor[i].scale, now.scale);
        EXPECT_EQ(changed.sensor[i].isIEPE, now.isIEPE);
    }
    EXPECT_EQ(3u, capture.count(1, "; nothing changed "));
}

TEST(TesmarSetupValues, NullSession_IsRefusedWithoutAFrame) {
    CParametersTesmarImplementation parameters;
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, parameters.writeToDevice(nullptr, WaitFunction()).code());
    // The cast picks the overload that takes a waiter, so both forms are checked for the null
    // session.
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, parameters.writeToDevice(nullptr, static_cast<IWaiter*>(nullptr)).code());
}

TEST_F(TesmarSetupTest, DefaultSetup_WritesTheWholeSequence) {
    ASSERT_TRUE(connect());
    ASSERT_EQ(Result(0u), write());
    // Five reads (31) search places 0 to 4 and stop at the match. Then 34 enters setup mode, 11
    // reads the sensor record, 10 writes it back changed, 71 and 70 follow, 30 writes the
    // subobject, and the last 34 returns to supervise mode.
    EXPECT_EQ((std::vector<uint16_t>{31, 31, 31, 31, 31, 34, 11, 10, 71, 70, 30, 34}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
    EXPECT_EQ(sensorRecord({0, 0, 0, 0}, {kSensorScale, kSensorScale, kSensorScale, kSensorScale}),
              payload(tesmar::kSetSensor));
    EXPECT_EQ(offsetRecord({0, 0, 0, 0}), payload(tesmar::kSetSensorOffset));
    const std::vector<LoggedFrame> subobject = sentOf(tesmar::kSetSubobject);
    ASSERT_EQ(1u, subobject.size());
    EXPECT_EQ(4, subobject[0].index);
    // The record is zero-filled, so the bytes not set below must be sent as zero, including those
    // after the ten characters of the name.
    Bytes expected(80, 0);
    std::memcpy(expected.data(), "tesmar_raw", 10);
    // The kind, the same 7 by which the search found place 4.
    expected[32] = 7;
    std::memset(expected.data() + 36, 0xFF, 4);
    const float one = 1.0f;
    std::memcpy(expected.data() + 44, &one, 4);
    // One bit for each active sensor, then one for each active input. The default has all four
    // sensors in mode 2 and both inputs in mode 0, which gives 0x0F and 0x00.
    expected[48] = 0x0F;
    expected[49] = 0x00;
    EXPECT_EQ(expected, subobject[0].payload);
}

TEST_F(TesmarSetupTest, Iepe_ChangesCodeAndScaleOfThatSensor) {
    ASSERT_TRUE(connect());
    parameters.setIEPE(1, true);
    ASSERT_EQ(Result(0u), write());
    EXPECT_EQ(sensorRecord({0, 1, 0, 0}, {kSensorScale, kIepeScale, kSensorScale, kSensorScale}),
              payload(tesmar::kSetSensor));
    // The second write must take the IEPE code back out: sensor 1 goes from code 1 to 0 and
    // regains the sensor scale.
    parameters.setIEPE(1, false);
    ASSERT_EQ(Result(0u), write());
    EXPECT_EQ(sensorRecord({0, 0, 0, 0}, {kSensorScale, kSensorScale, kSensorScale, kSensorScale}),
              payload(tesmar::kSetSensor));
}

TEST_F(TesmarSetupTest, ModesSelectCodesOffsetsAndMasks) {
    ASSERT_TRUE(connect());
    TesmarSetup setup;
    setup.sensor[0].mode = 1;
    setup.sensor[0].scale = 10.5f;
    setup.sensor[0].offset = static_cast<float>(DEFAULT_OFFSET_DC);
    setup.sensor[1].mode = 3;
    // Setting the flag directly leaves the scale alone, unlike setIEPE, so the sensor scale is
    // expected for this sensor below.
    setup.sensor[1].isIEPE = true;
    setup.sensor[1].offset = 9.0f;  // only mode 1 carries an offset
    setup.sensor[2].mode = 0;
    // Neither mode 0 nor mode 7 selects a code, so sensors 2 and 3 keep the device's codes and
    // scales. They differ only in the mask.
    setup.sensor[3].mode = 7;
    setup.input[0].mode = 2;
    setup.input[1].mode = 1;
    parameters.setup(setup);
    ASSERT_EQ(Result(0u), write());
    // Mode 1 gives code 16. Mode 3 with IEPE gives 33, which is 32 plus the 1 that IEPE adds in
    // mode 2 as well.
    EXPECT_EQ(sensorRecord({16, 33, deviceSensors.codes[2], deviceSensors.codes[3]},
                           {10.5f, kSensorScale, deviceSensors.scales[2], deviceSensors.scales[3]}),
              payload(tesmar::kSetSensor));
    EXPECT_EQ(offsetRecord({static_cast<float>(DEFAULT_OFFSET_DC), 0, 0, 0}), payload(tesmar::kSetSensorOffset));
    const std::vector<LoggedFrame> aux = sentOf(tesmar::kSetAux);
    ASSERT_EQ(2u, aux.size());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(i, aux[i].index);
        Bytes expected(52, 0);
        expected[32] = 1;
        // Only this byte depends on the input's mode: mode 2 gives 24 and mode 1 gives 8. The
        // limits 20 and 100 are the same for both.
        expected[34] = i == 0 ? 24 : 8;
        const float low = 20.0f, high = 100.0f;
        std::memcpy(expected.data() + 44, &low, 4);
        std::memcpy(expected.data() + 48, &high, 4);
        EXPECT_EQ(expected, aux[i].payload);
    }
    // Sensors 0, 1 and 3 are active and sensor 2 has mode 0, so the mask is binary 1011. Both
    // inputs are on, which gives 0x03.
    EXPECT_EQ(0x0B, payload(tesmar::kSetSubobject).at(48));
    EXPECT_EQ(0x03, payload(tesmar::kSetSubobject).at(49));
}

TEST_F(TesmarSetupTest, SensorWriteRefused_StopsTheSequence) {
    // The device answers the sensor write with -4, which must come back as the invalid-parameter
    // code. No later frame follows, not even a second mode command.
    device.always(tesmar::kSetSensor, 0, Action::ack(tesmar::kSetSensor, 0, -4));
    ASSERT_TRUE(connect());
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, write().code());
    EXPECT_EQ((std::vector<uint16_t>{31, 31, 31, 31, 31, 34, 11, 10}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{2}), modesSent());
}

TEST_F(TesmarSetupTest, FailedSensorRead_WritesNothingAndReturnsToSupervise) {
    // The read fails after setup mode was entered but before anything was written, so the one
    // frame still expected is the mode command back to supervise.
    device.always(tesmar::kGetSensor, 0, Action::ack(tesmar::kGetSensor, 0, -1));
    ASSERT_TRUE(connect());
    EXPECT_EQ(0x8300000Cu, write().code());
    EXPECT_EQ((std::vector<uint16_t>{31, 31, 31, 31, 31, 34, 11, 34}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
}

TEST_F(TesmarSetupTest, NoTesmarSubobject_WritesIntoAFreePlaceNeverOverAnother) {
    tesmar::SubobjectTable table;
    // Places 0 to 99 stay free and no place holds kind 7. The search must therefore read all 128
    // places before it settles on 99, the highest free one.
    for (uint16_t k = 100; k < 128; ++k) table[k] = 3;  // 127 is taken by another kind
    tesmar::install(device, table, deviceSensors);
    ASSERT_TRUE(connect());
    ASSERT_EQ(Result(0u), write());
    EXPECT_EQ(128u, sentOf(tesmar::kGetSubobject).size());
    ASSERT_EQ(1u, sentOf(tesmar::kSetSubobject).size());
    EXPECT_EQ(99, sentOf(tesmar::kSetSubobject)[0].index);
}

TEST_F(TesmarSetupTest, NoTesmarSubobjectAndNoFreePlace_FailsBeforeSetupMode) {
    tesmar::SubobjectTable table;
    // With every place taken the command has nowhere to write, and it must find that out while the
    // device is still in its normal mode.
    for (uint16_t k = 0; k < 128; ++k) table[k] = 3;
    tesmar::install(device, table, deviceSensors);
    ASSERT_TRUE(connect());
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, write().code());
    EXPECT_TRUE(modesSent().empty());
    EXPECT_TRUE(sentOf(tesmar::kSetSubobject).empty());
}

TEST_F(TesmarSetupTest, SearchTimesOut_FailsWithThatCodeAndWritesNothing) {
    // Places 0 and 1 answer and place 2 stays silent. The search must end there, without a repeat
    // and without going on to the match at place 4.
    device.always(tesmar::kGetSubobject, 2, Action::silence());
    ASSERT_TRUE(connect());
    auto command = std::make_shared<CKivCmdWriteConfigTesmar>(&session.commStack(), TesmarSetup());
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, run(command, true));
    EXPECT_EQ((std::vector<uint16_t>{31, 31, 31}), sentIds());
}

TEST_F(TesmarSetupTest, WrongProgram_NothingSent) {
    // A copy of the device's identity with only the program type changed, so nothing else can be
    // the cause of the refusal.
    DeviceIdentity standard = device.identity();
    standard.programType = 0;
    device.setIdentity(standard);
    ASSERT_TRUE(connect());
    EXPECT_EQ(ResultCode::ERR_UNSUPPORTED_DEVICE_TYPE, write().code());
    EXPECT_TRUE(sent().empty());
}

TEST_F(TesmarSetupTest, WaiterForm_CallsTheWaiterWhileTheWriteRuns) {
    struct Counter : IWaiter {
        int calls = 0;
        void wait() override { ++calls; }
    } waiter;
    device.always(tesmar::kSetSensorOffset, 0, Action::ack(tesmar::kSetSensorOffset, 0, 0, 100));
    ASSERT_TRUE(connect());
    ASSERT_EQ(Result(0u), parameters.writeToDevice(&session, &waiter));
    // How often the waiter runs depends on timing, so only a count above zero is required.
    EXPECT_GT(waiter.calls, 0);
}
