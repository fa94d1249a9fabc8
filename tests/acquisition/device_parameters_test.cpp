// getDeviceParameters against the simulated device: the Zarn type of every model, the
// address from the communication record, and the refusals.
#include "acquisition/device_parameters.h"

#include <string>

#include <gtest/gtest.h>

#include "acquisition/zarn_export.h"
#include "acquisition_test_util.h"
#include "link/trace_capture.h"
#include "session/session_test_util.h"
#include "zarn/core.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// The 52-byte communication record with the address word 0xC0A8000A (192.168.0.10).
Bytes communicationRecord(uint32_t address = 0xC0A8000A) {
    Bytes payload;
    frames::putU32(payload, address);
    payload.resize(52, 0x11);
    return payload;
}

class DeviceParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
    }
    // A device of this model answers the communication request with `answer`.
    ::testing::AssertionResult connectAs(uint8_t model, const Action& answer) {
        // The identity and the answer are both in place before connect, so the session meets the
        // chosen model from its first exchange. The outcome goes back as an AssertionResult, which
        // lets the caller stop its own test with ASSERT_TRUE.
        DeviceIdentity identity;
        identity.deviceType = model;
        device.setIdentity(identity);
        device.always(kGetCommunication, 0, answer);
        if (session.connect("127.0.0.1", device.port(), WaitFunction()) != Result(0))
            return ::testing::AssertionFailure() << "connect failed";
        return ::testing::AssertionSuccess();
    }
    // Counts the level 0 trace lines that start with the getDeviceParameters error prefix and end
    // in `name`. The line number between the two is left open. The size comparison comes before
    // the subtraction, because an unsigned difference would wrap on a line shorter than `name`.
    size_t errorLines(TraceCapture& capture, const std::string& name) {
        size_t n = 0;
        for (const TraceCapture::Line& line : capture.lines())
            n += line.level == 0 && line.text.rfind("[E R R O R] kivUtilities::getDeviceParameters (line ", 0) == 0 &&
                 line.text.size() > name.size() && line.text.compare(line.text.size() - name.size(), name.size(), name) == 0;
        return n;
    }

    // Members are destroyed in reverse order, so the session goes away while the device it talks
    // to still exists.
    SimulatedDevice device;
    CKiv session{fastSessionTimings()};
};

}  // namespace

TEST_F(DeviceParametersTest, TheZarnTypeOfEveryModelAndTheAddress) {
    struct Case {
        uint8_t model;
        int32_t type;
    };
    // The type is not the model number: model 2 has none, so models 3 to 7 map to one less than
    // themselves, for example 4 to 3. Models 8, 9 and 12 give -1 as well.
    const Case cases[] = {{0, 0}, {1, 1}, {2, -1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, -1}, {9, -1}, {12, -1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(connectAs(c.model, Action::record(kCommunication, 0, communicationRecord()))) << int(c.model);
        DeviceParameters parameters;
        EXPECT_EQ(Result(0), getDeviceParameters(&session, parameters)) << int(c.model);
        EXPECT_EQ(c.type, parameters.type) << int(c.model);
        EXPECT_EQ("192.168.0.10", parameters.address) << int(c.model);
        // The next round gives the device another identity, so the session has to connect anew to
        // see it.
        session.disconnect();
    }
    const auto requests = device.framesOf(kGetCommunication);
    // The device's record of frames runs on across the reconnects: eleven models, one request
    // each.
    ASSERT_EQ(11u, requests.size());
    EXPECT_EQ(0, requests.back().index);
    EXPECT_TRUE(requests.back().payload.empty());
}

TEST_F(DeviceParametersTest, AModelWithoutZarnTypeMakesItsZarnExportFail) {
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(connectAs(2, Action::record(kCommunication, 0, communicationRecord())));  // KIVBE
    DeviceParameters parameters;
    // A model without a type is no error at this point; the call succeeds and reports -1.
    ASSERT_EQ(Result(0), getDeviceParameters(&session, parameters));
    EXPECT_EQ(-1, parameters.type);
    ruk::zarn::File file =
        ruk::zarn::Core::instance().newFile(scratch.file("kivbe.zarn"), zarnFileInfo(ZarnParameters(), Zarn::DATA_RAW));
    ASSERT_TRUE(file.isValid());
    ruk::zarn::Device zarnDevice;
    // The refusal comes only when the device is added to the file. The handle that was valid just
    // before is invalid afterwards, so nothing more can be written through it.
    EXPECT_EQ(0x84000009u, addZarnDevice(file, parameters, "Raw device", zarnDevice));
    EXPECT_FALSE(file.isValid());
}

TEST_F(DeviceParametersTest, AZeroAddressWordIsAllZeros) {
    ASSERT_TRUE(connectAs(3, Action::record(kCommunication, 0, communicationRecord(0))));
    DeviceParameters parameters;
    ASSERT_EQ(Result(0), getDeviceParameters(&session, parameters));
    EXPECT_EQ(2, parameters.type);
    EXPECT_EQ("0.0.0.0", parameters.address);
}

TEST_F(DeviceParametersTest, AnAnswerThatIsNoCommunicationRecordFails) {
    // An acknowledgement (also one of success) answers the request but carries no address.
    for (int16_t code : {0, -1, -5}) {
        TraceCapture capture;
        ASSERT_TRUE(connectAs(4, Action::ack(kGetCommunication, 0, code)));
        DeviceParameters parameters;
        // A marker value: it shows that a failed call leaves the address as it was, although the
        // type has already been filled in.
        parameters.address = "kept";
        EXPECT_EQ(Result(ResultCode::ERR_INVALID_DATA), getDeviceParameters(&session, parameters)) << code;
        EXPECT_EQ(3, parameters.type) << "the type is known before the request";
        EXPECT_EQ("kept", parameters.address);
        EXPECT_EQ(1u, errorLines(capture, ") - ERR_INVALID_DATA"));
        session.disconnect();
    }
}

TEST_F(DeviceParametersTest, WithoutAConnectionNothingIsSent) {
    TraceCapture capture;
    DeviceParameters parameters;
    EXPECT_EQ(Result(ResultCode::ERR_NOT_CONNECTED), getDeviceParameters(&session, parameters));
    EXPECT_EQ(-1, parameters.type);
    EXPECT_EQ("", parameters.address);
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), getDeviceParameters(nullptr, parameters));

    // Model 0 has the type 0, so the -1 expected below shows that the model of the ended session
    // is no longer used.
    ASSERT_TRUE(connectAs(0, Action::record(kCommunication, 0, communicationRecord())));
    session.disconnect();
    EXPECT_EQ(Result(ResultCode::ERR_NOT_CONNECTED), getDeviceParameters(&session, parameters));
    EXPECT_EQ(-1, parameters.type);
    EXPECT_TRUE(device.framesOf(kGetCommunication).empty());
    // Each refused call leaves one error line: two without a connection and one for the null
    // session.
    EXPECT_EQ(2u, errorLines(capture, ") - ERR_NOT_CONNECTED"));
    EXPECT_EQ(1u, errorLines(capture, ") - ERR_INVALID_ARGUMENT"));
}

TEST_F(DeviceParametersTest, AnotherCommandStillRunningIsTheResult) {
    ASSERT_TRUE(connectAs(5, Action::record(kCommunication, 0, communicationRecord())));
    // The host's wait function of a running operation asks for the parameters: the runner
    // refuses a second command on the connection.
    DeviceParameters parameters;
    Result inner;
    device.always(kGetMode, 0, Action::record(kMode, 0, Bytes{2, 0, 0, 0}, 300));
    bool asked = false;
    session.systemMode(WaitFunction([&] {
        // The wait function can run many times during one operation. The flag lets only the first
        // run make the inner call, so `inner` keeps that one result.
        if (asked) return;
        asked = true;
        inner = getDeviceParameters(&session, parameters);
    }));
    EXPECT_EQ(Result(ResultCode::ERR_NOT_POSSIBLE), inner);
    // The type for model 5 was set before the runner refused the request; the address stayed
    // empty.
    EXPECT_EQ(4, parameters.type);
    EXPECT_EQ("", parameters.address);
}
