// The stream start and stop commands as the device sees them, run through a reader in
// callback mode: the request sequences for a rate and a channel with and without UDP
// monitoring, the refusals that send nothing, and the return to Supervise after a
// start that failed once the mode had changed.
#include "acquisition/kiv_cmd_start_raw_data.h"

#include <gtest/gtest.h>

#include "acquisition/raw_data_reader.h"
#include "raw_stream_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class StreamCommandsTest : public RawStreamFixture {};

void expectMode(const LoggedFrame& frame, uint16_t mode) {
    EXPECT_EQ(frame.id, kSetModeId);
    EXPECT_EQ(frame.index, 0);
    EXPECT_EQ(frame.payload, (Bytes{static_cast<uint8_t>(mode), 0, 0, 0}));
}

void expectMeasure(const LoggedFrame& frame, uint16_t index, uint16_t word0, uint16_t divider) {
    Bytes expected(20, 0);
    expected[0] = static_cast<uint8_t>(word0);
    expected[16] = static_cast<uint8_t>(divider & 0xFF);
    expected[17] = static_cast<uint8_t>(divider >> 8);
    EXPECT_EQ(frame.id, kDoMeasureId);
    EXPECT_EQ(frame.index, index);
    EXPECT_EQ(frame.payload, expected);
}

}  // namespace

TEST_F(StreamCommandsTest, StartAndStopSendTheSequenceForEachRateAndChannel) {
    struct Case {
        uint8_t channel;
        uint32_t rate;
        uint16_t divider;
    };
    const Case cases[] = {{1, 100000, 1}, {2, 50000, 2}, {4, 1000, 100}, {3, 25000, 4}};
    StreamScript silent;
    silent.sendsData = false;
    stream->setScript(silent);
    for (bool udp : {true, false}) {
        SCOPED_TRACE(udp ? "with UDP monitoring" : "without UDP monitoring");
        ASSERT_TRUE(connect(udp));
        for (const Case& c : cases) {
            SCOPED_TRACE("rate " + std::to_string(c.rate));
            CRawDataReader reader(0);
            mark = device.frames().size();
            ASSERT_EQ(reader.start(&session, c.channel, c.rate, [](int64_t, float) {}), Result(0));
            std::vector<LoggedFrame> sent = streamFrames();
            ASSERT_EQ(sent.size(), udp ? 4u : 3u);
            expectMode(sent[0], 3);
            expectMeasure(sent[1], c.channel - 1, 0, 0);
            if (udp) {
                EXPECT_EQ(sent[2].id, kSelectProtocolId);
                EXPECT_EQ(u16(sent[2].payload, 0), 0xB9FE);
                EXPECT_EQ(u16(sent[2].payload, 2), session.udpMonitoringPort());
                EXPECT_EQ(stream->announcedPort(), session.udpMonitoringPort());
            }
            expectMeasure(sent.back(), c.channel - 1, 4, c.divider);

            mark = device.frames().size();
            EXPECT_EQ(reader.stop(), Result(0));
            sent = framesSinceMark();
            ASSERT_EQ(sent.size(), 1u) << "the stop is one request";
            expectMode(sent[0], 1);
            EXPECT_EQ(reader.stop(), Result(0)) << "an idle reader's stop sends nothing";
            EXPECT_EQ(framesSinceMark().size(), 1u);
        }
        session.disconnect();
    }
}

TEST_F(StreamCommandsTest, InvalidRatesAndChannelsSendNothingAndTouchNoFile) {
    ASSERT_TRUE(connect());
    struct Case {
        uint8_t channel;
        uint32_t rate;
    };
    // 800 Hz divides the base rate but needs a divider above 100: the device would
    // stream at 100 kHz while the samples were timed at 800 Hz.
    const Case cases[] = {{1, 3}, {1, 0}, {1, 200000}, {1, 800}, {1, 1}, {0, 1000}, {5, 1000}, {255, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("channel " + std::to_string(c.channel) + " rate " + std::to_string(c.rate));
        for (uint32_t format : {0u, 1u}) {
            CRawDataReader reader(format);
            const std::string path = scratch.file("refused_" + std::to_string(format));
            EXPECT_EQ(reader.start(&session, c.channel, c.rate, path, 100).code(), ResultCode::ERR_INVALID_ARGUMENT);
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_FALSE(reader.isStarted());
        }
        EXPECT_TRUE(framesSinceMark().empty()) << "not even the device query of a Zarn file";
    }
    CKivCmdStartRawData direct(&session.commStack());
    direct.channel = 1;
    direct.sampleRate = 625;
    EXPECT_EQ(direct.execute(), ResultCode::ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(framesSinceMark().empty());
}

TEST_F(StreamCommandsTest, RefusedMeasureEndsTheStartAndReturnsTheDeviceToSupervise) {
    ASSERT_TRUE(connect());
    device.on(kDoMeasureId, 0, {Action::ack(kDoMeasureId, 0, -4)});
    CRawDataReader reader(0);
    EXPECT_EQ(reader.start(&session, 1, 1000, [](int64_t, float) {}).code(), ResultCode::ERR_INVALID_PARAMETER)
        << "the first error, not the switch back's";
    const std::vector<LoggedFrame> sent = streamFrames();
    ASSERT_EQ(sent.size(), 3u);
    expectMode(sent[0], 3);
    expectMeasure(sent[1], 0, 0, 0);
    expectMode(sent[2], 1);
    EXPECT_FALSE(reader.isStarted());
}

TEST_F(StreamCommandsTest, FailedSwitchBackDoesNotHideTheFirstError) {
    ASSERT_TRUE(connect());
    device.on(kSelectProtocolId, 0, {Action::ack(kSelectProtocolId, 0, -2)});
    device.on(kSetModeId, 0, {Action::ack(kSetModeId, 0, 0), Action::ack(kSetModeId, 0, -3)});
    CRawDataReader reader(0);
    EXPECT_EQ(reader.start(&session, 2, 1000, [](int64_t, float) {}).code(), ResultCode::ERR_WRONG_SYS_MODE);
    const std::vector<LoggedFrame> sent = streamFrames();
    ASSERT_EQ(sent.size(), 4u);
    expectMode(sent.back(), 1);
}

TEST_F(StreamCommandsTest, UnreadableLocalPortFailsBeforeAnythingIsSent) {
    ASSERT_TRUE(connect());
    session.commStack().monitoringSocket().disconnect();
    CRawDataReader reader(0);
    EXPECT_EQ(reader.start(&session, 1, 1000, [](int64_t, float) {}).code(), ResultCode::ERR_APICALL_FAILED);
    EXPECT_TRUE(framesSinceMark().empty());
}

TEST(StreamCommandRules, DividerAndArgumentTable) {
    struct Case {
        uint8_t channel;
        uint32_t rate;
        uint32_t check;
        uint16_t divider;
    };
    const Case cases[] = {
        {1, 100000, 0, 1}, {4, 50000, 0, 2}, {2, 1000, 0, 100}, {3, 20000, 0, 5},
        {1, 800, ResultCode::ERR_INVALID_ARGUMENT, 1}, {1, 3, ResultCode::ERR_INVALID_ARGUMENT, 1},
        {0, 1000, ResultCode::ERR_INVALID_ARGUMENT, 100}, {5, 1000, ResultCode::ERR_INVALID_ARGUMENT, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKivCmdStartRawData::checkArguments(c.channel, c.rate), c.check) << c.rate;
        EXPECT_EQ(CKivCmdStartRawData::rateDivider(c.rate), c.divider) << c.rate;
    }
}
