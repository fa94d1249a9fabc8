// The Tesmar stream commands against a simulated Tesmar device: the subobject search,
// the monitoring set, the port announcement and the stop.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/kiv_cmd_start_raw_data_tesmar.h"
#include "acquisition/kiv_cmd_stop_raw_data_tesmar.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "stream_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Runs the start and stop commands against a simulated device and judges them by the returned
// code, the subobject index they found and the frames the device logged. A test installs the
// device's answers, connects, then calls start(), which wires a fresh command through run() and
// keeps it in `command`. connect() has to come first, because sent() and the helpers built on it
// count from the mark that connect() sets. SubobjectSearch does the same steps by hand, as it
// needs a new device and session for each case.
class TesmarStartTest : public StreamSessionTest {
protected:
    uint32_t start(bool quick = false) {
        command = std::make_shared<CKivCmdStartRawDataTesmar>(&session.commStack());
        return run(command, quick);
    }
    size_t subobjectRequests() const { return sentOf(tesmar::kGetSubobject).size(); }
    std::shared_ptr<CKivCmdStartRawDataTesmar> command;
};

// The expected payload of a monitoring set: 32 bytes with a single bit raised. In the cases below,
// subobject n sits in byte 6 + n / 8 at bit n % 8: index 9 gives byte 7 and 0x02, index 127 gives
// byte 21 and 0x80.
Bytes monitoringSet(size_t byte, uint8_t value) {
    Bytes b(32, 0);
    b[byte] = value;
    return b;
}

}  // namespace

TEST_F(TesmarStartTest, SubobjectSearch) {
    struct Case {
        const char* name;
        tesmar::SubobjectTable table;
        std::function<void(SimulatedDevice&)> script;  // answers besides the table
        uint32_t code;
        size_t requests;
        int32_t index;
        Bytes monitoring;  // empty: no MSG_SET_MONITORING
    };
    // The search starts at index 0 and stops at the first match, so a hit at n costs n + 1
    // requests: 3 for index 2, 128 for index 127. A failure at n also costs n + 1 requests, but
    // leaves the index at -1 and sends no monitoring set.
    const std::vector<Case> cases = {
        {"found at 2", {{2, 7}}, nullptr, 0, 3, 2, monitoringSet(6, 0x04)},
        {"found at 9 after another type", {{3, 5}, {9, 7}}, nullptr, 0, 10, 9, monitoringSet(7, 0x02)},
        {"first of two wins", {{0, 7}, {5, 7}}, nullptr, 0, 1, 0, monitoringSet(6, 0x01)},
        {"the last one", {{127, 7}}, nullptr, 0, 128, 127, monitoringSet(21, 0x80)},
        {"none in 128", {{3, 5}}, nullptr, ResultCode::ERR_INVALID_PARAMETER, 128, -1, {}},
        {"a time-out ends the search", {{9, 7}},
         [](SimulatedDevice& d) { d.always(tesmar::kGetSubobject, 4, Action::silence()); }, ResultCode::ERR_TIME_OUT,
         5, -1, {}},
        {"a refusal ends the search", {{9, 7}},
         [](SimulatedDevice& d) { d.always(tesmar::kGetSubobject, 1, Action::ack(tesmar::kGetSubobject, 1, -1)); },
         0x8300000Cu, 2, -1, {}},
        {"an acknowledgement that refuses nothing ends the search", {{9, 7}},
         [](SimulatedDevice& d) { d.always(tesmar::kGetSubobject, 0, Action::ack(tesmar::kGetSubobject, 0, 0)); },
         ResultCode::ERR_INVALID_DATA, 1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps one case's scripted answers and logged frames out of
        // the next.
        SimulatedDevice d;
        answerProbes(d);
        tesmar::install(d, c.table);
        // The script runs after the table is installed, because its answer has to take the place
        // of the table's answer for that one index.
        if (c.script) c.script(d);
        CKiv s{fastSessionTimings()};
        ASSERT_EQ(Result(0u), s.connect("127.0.0.1", d.port(), false, WaitFunction()));
        // Connecting sends frames of its own; they are cut off below so that only the command's
        // frames are counted.
        const size_t before = d.frames().size();
        auto cmd = std::make_shared<CKivCmdStartRawDataTesmar>(&s.commStack());
        s.setupCommand(cmd.get());
        cmd->responseTimeout = 300;
        // Without retries each index is asked once. A repeated request to the silent index 4 would
        // raise the count above the expected 5.
        cmd->messageRetryCount = 0;
        std::shared_ptr<CAbstractKivCmd> base = cmd;
        EXPECT_EQ(c.code, s.runCommandSynchronous(base, WaitFunction()));
        EXPECT_EQ(c.index, cmd->subobjectIndex);
        std::vector<LoggedFrame> frames = d.frames();
        frames.erase(frames.begin(), frames.begin() + static_cast<long>(before));
        size_t requests = 0;
        std::vector<Bytes> monitoring;
        for (const LoggedFrame& f : frames) {
            requests += f.id == tesmar::kGetSubobject;
            if (f.id == tesmar::kSetMonitoring) monitoring.push_back(f.payload);
        }
        EXPECT_EQ(c.requests, requests);
        if (c.monitoring.empty()) {
            EXPECT_TRUE(monitoring.empty());
        } else {
            ASSERT_EQ(1u, monitoring.size());
            EXPECT_EQ(c.monitoring, monitoring[0]);
        }
    }
}

// The index travels in the frame header and the payload stays empty. With the match at 3, the log
// shows four requests (31) for 0 to 3 and then one monitoring set (44).
TEST_F(TesmarStartTest, RequestsGoOutOneByOneInIndexOrder) {
    tesmar::install(device, {{3, 7}});
    ASSERT_TRUE(connect());
    ASSERT_EQ(0u, start());
    const std::vector<LoggedFrame> frames = sentOf(tesmar::kGetSubobject);
    ASSERT_EQ(4u, frames.size());
    for (uint16_t k = 0; k < 4; ++k) {
        EXPECT_EQ(k, frames[k].index);
        EXPECT_TRUE(frames[k].payload.empty());
    }
    EXPECT_EQ((std::vector<uint16_t>{31, 31, 31, 31, 44}), sentIds());
}

// No Tesmar program is installed here, so the command has to give up on the program type alone,
// before it sends anything.
TEST_F(TesmarStartTest, WrongProgram_FailsWithNoFrame) {
    ASSERT_TRUE(connect());  // program type 0, Standard
    TraceCapture capture;
    EXPECT_EQ(ResultCode::ERR_UNSUPPORTED_DEVICE_TYPE, start());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(1u, capture.count(0, "Incompatible firmware detected. "));
}

TEST_F(TesmarStartTest, NoSubobject_TracesTheConfigurationError) {
    tesmar::install(device, {});
    ASSERT_TRUE(connect());
    TraceCapture capture;
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, start());
    EXPECT_EQ(1u, capture.count(0, "Tesmar configuration error: no subobject found. "));
}

// The announcement (63) goes out before the first search request (31). Its payload is two 16-bit
// values: a fixed one and then the session's own UDP port, which must not be 0.
TEST_F(TesmarStartTest, WithUdpMonitoring_AnnouncesThePortFirst) {
    tesmar::install(device, {{0, 7}});
    ASSERT_TRUE(connect(true));
    ASSERT_EQ(0u, start());
    EXPECT_EQ((std::vector<uint16_t>{63, 31, 44}), sentIds());
    Bytes expected;
    frames::putU16(expected, 0xB9FE);
    frames::putU16(expected, session.udpMonitoringPort());
    EXPECT_NE(0, session.udpMonitoringPort());
    EXPECT_EQ(expected, sentOf(tesmar::kSelectProtocol).at(0).payload);
}

// Acknowledgement value -2 comes back as 0x80000023, and the single 63 in the log shows that
// neither the search nor the monitoring set followed.
TEST_F(TesmarStartTest, AnnouncementRefused_EndsTheStartBeforeTheSearch) {
    tesmar::install(device, {{0, 7}});
    device.always(tesmar::kSelectProtocol, 0, Action::ack(tesmar::kSelectProtocol, 0, -2));
    ASSERT_TRUE(connect(true));
    EXPECT_EQ(0x80000023u, start());
    EXPECT_EQ((std::vector<uint16_t>{63}), sentIds());
}

TEST_F(TesmarStartTest, MonitoringRefused_GivesTheMappedCode) {
    tesmar::install(device, {{0, 7}});
    device.always(tesmar::kSetMonitoring, 0, Action::ack(tesmar::kSetMonitoring, 0, -2));
    ASSERT_TRUE(connect());
    EXPECT_EQ(0x80000023u, start());
}

// The stop is one mode frame with payload 1, 0, 0, 0; it neither searches for the subobject nor
// takes back a monitoring set.
TEST_F(TesmarStartTest, Stop_SendsOnlySupervise) {
    tesmar::install(device, {{0, 7}});
    ASSERT_TRUE(connect());
    EXPECT_EQ(0u, run(std::make_shared<CKivCmdStopRawDataTesmar>(&session.commStack())));
    ASSERT_EQ(1u, sent().size());
    EXPECT_EQ(tesmar::kSetMode, sent()[0].id);
    EXPECT_EQ((Bytes{1, 0, 0, 0}), sent()[0].payload);
}

// Value -1 gives the same code here as for a refused search request: the mapping depends on the
// acknowledgement value, not on the command that was refused.
TEST_F(TesmarStartTest, StopRefused_GivesTheMappedCode) {
    tesmar::install(device, {});
    device.always(tesmar::kSetMode, 0, Action::ack(tesmar::kSetMode, 0, -1));
    ASSERT_TRUE(connect());
    EXPECT_EQ(0x8300000Cu, run(std::make_shared<CKivCmdStopRawDataTesmar>(&session.commStack())));
}
