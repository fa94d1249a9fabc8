// The Tesmar raw-data reader against a simulated Tesmar device that streams id 207
// frames: callback, collecting and synchronous runs, the sample limit, the files, and
// the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "acquisition/raw_data_reader_tesmar.h"
#include "acquisition_test_util.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "stream_test_util.h"
#include "support/zarn_reader.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Drives the reader through whole runs: a test connects, starts the reader, lets the simulated
// device stream messages, waits until the sample count is reached, and then checks callbacks,
// collected data or the written file. Samples arrive while the test goes on, so results are polled
// with eventually(), and data shared with callbacks sits behind a mutex or in an atomic. A start
// with a sample count blocks until the run is over, so there the device has to send from a second
// thread. The files are complete only after the stop, or after the blocking start has returned.
struct Frame {
    int64_t t;
    float s[4];
    uint8_t in[2];
};

// Collects callback frames for the test to read while more may arrive. The returned function
// captures `this`, so a log has to outlive the reader that calls it; the tests declare the log
// first.
struct FrameLog {
    std::mutex mutex;
    std::vector<Frame> frames;

    IRawDataTesmar::RawDataTesmarFunction function() {
        return [this](int64_t t, float s1, float s2, float s3, float s4, uint8_t i1, uint8_t i2) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(Frame{t, {s1, s2, s3, s4}, {i1, i2}});
        };
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the reader keeps
    // adding frames.
    std::vector<Frame> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
};

// Three frames of input 2, sensor 1 and sensor 3, block after block: 3 + 12 + 12 = 27 bytes, which
// goes with masks 0x05 and 0x02.
const Bytes kExampleData = {0x0A, 0x14, 0x1E, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
                            0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E};

// `frames` frames of sensors 1 and 2 (values from `first` on), 8 bytes each.
Bytes twoSensors(size_t frames, float first = 0.0f) {
    tesmar::Frames f;
    for (size_t i = 0; i < frames; ++i) {
        f.sensors[0].push_back(first + static_cast<float>(i));
        f.sensors[1].push_back(-(first + static_cast<float>(i)));
    }
    // The size field has 16 bits, so 8 * frames must stay below 65536. The largest use here is 200
    // frames, 1600 bytes.
    return tesmar::rawPayload(0x03, 0x00, static_cast<uint16_t>(8 * frames), tesmar::rawData(0x03, 0x00, f, frames));
}

class TesmarReaderTest : public StreamSessionTest {
protected:
    void SetUp() override {
        StreamSessionTest::SetUp();
        // A skip in the base class only returns from the base SetUp(), so it has to be asked for
        // here before going on.
        if (IsSkipped()) return;
        ASSERT_TRUE(dir.ok());
        tesmar::install(device, {{2, 7}});
    }
    uint16_t port() { return session.udpMonitoringPort(); }
    // Sends once the reader listens (a synchronous start listens only inside its call).
    std::thread streamWhenStarted(IRawDataTesmar& reader, std::vector<Bytes> payloads) {
        // The payloads are copied into the thread but the reader is held by reference, so the
        // caller must join before the reader goes away. If the reader does not start within 5
        // seconds, the thread ends without sending.
        return std::thread([this, &reader, payloads] {
            if (eventually([&] { return reader.isStarted(); }, 5000)) tesmar::stream(device, port(), payloads);
        });
    }

    ScratchDirectory dir;
};

}  // namespace

// The five messages give 3 + 0 + 10 + 3 + 1 = 17 frames. The second has no known channel and must
// add neither frames nor time.
TEST_F(TesmarReaderTest, FramesFromMasksAndDataSizes) {
    ASSERT_TRUE(connect(true));
    tesmar::Frames six;
    for (int c = 0; c < 4; ++c)
        for (int f = 0; f < 10; ++f) six.sensors[c].push_back(static_cast<float>(100 * c + f));
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 10; ++f) six.inputs[c].push_back(static_cast<uint8_t>(50 * c + f));
    Bytes padded = tesmar::rawPayload(0x05, 0x02, 28, kExampleData);
    padded.push_back(0x77);
    FrameLog log;
    CRawDataReaderTesmar impl(0);
    IRawDataTesmar& reader = impl;
    ASSERT_EQ(Result(0u), reader.start(&session, log.function()));
    tesmar::stream(device, port(),
                   {tesmar::rawPayload(0x05, 0x02, 27, kExampleData),
                    tesmar::rawPayload(0xF0, 0xFC, 27, kExampleData),  // no channel: nothing, not even time
                    tesmar::rawPayload(0x0F, 0x03, 180, tesmar::rawData(0x0F, 0x03, six, 10)),
                    padded,  // a byte beyond the last whole frame
                    twoSensors(1, 7.0f)});
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 17; }, 3000));
    const std::vector<Frame> frames = log.get();
    ASSERT_EQ(17u, frames.size());
    const int64_t t = frames[0].t;
    // The clock begins at a whole second, and each frame adds 10 microseconds.
    EXPECT_EQ(0, t % 1000000);
    EXPECT_LE(std::abs(t / 1000000 - static_cast<int64_t>(std::time(nullptr))), 5);
    const float s1[3] = {1.0f, 2.0f, 3.0f}, s3[3] = {-1.0f, 0.5f, 0.25f};
    const uint8_t in2[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t + 10 * i, frames[i].t);
        EXPECT_EQ(s1[i], frames[i].s[0]);
        // The callback has fixed parameters for all six channels, so one that is missing from the
        // message is passed as 0.
        EXPECT_EQ(0.0f, frames[i].s[1]);
        EXPECT_EQ(s3[i], frames[i].s[2]);
        EXPECT_EQ(0.0f, frames[i].s[3]);
        EXPECT_EQ(0, frames[i].in[0]);
        EXPECT_EQ(in2[i], frames[i].in[1]);
    }
    for (int i = 0; i < 10; ++i) {
        const Frame& f = frames[3 + i];
        // Starts right after the first three frames at t + 30, which proves that the message
        // without channels took no time.
        EXPECT_EQ(t + 30 + 10 * i, f.t);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(static_cast<float>(100 * c + i), f.s[c]);
        EXPECT_EQ(i, f.in[0]);
        EXPECT_EQ(50 + i, f.in[1]);
    }
    // Frames 13 to 15 come from the padded message: 28 / 9 leaves one byte over, and it must not
    // shift the message after it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s3[i], frames[13 + i].s[2]);
    // Sixteen frames came before this one, so it is stamped t + 160.
    EXPECT_EQ(t + 160, frames[16].t);
    EXPECT_EQ(7.0f, frames[16].s[0]);
    EXPECT_EQ(Result(0u), reader.stop());
    // The stop is the only mode command of the run.
    EXPECT_EQ((std::vector<uint8_t>{1}), modesSent());
}

// What the link cannot catch: a data size beyond the bytes of the message.
TEST(TesmarReaderMessages, DataSizeBeyondTheBytes_IsClippedWithATrace) {
    CRawDataReaderTesmar reader(0);
    TraceCapture capture;
    // Announces 200 bytes while 27 follow the 8-byte head, which makes the payload size of 35 in
    // the trace.
    const Bytes lying = tesmar::rawPayload(0x05, 0x02, 200, kExampleData);
    reader.onRxMonitoring(0, lying.data(), lying.size());  // not started: collected all the same
    EXPECT_EQ(3u, reader.collected().timestamps.size());
    EXPECT_EQ(3u, reader.collected().channels.sensors[2].size());
    EXPECT_EQ(1u, capture.count(1, "Data size 200 clipped to 27 (payload size 35) "));
    // A payload shorter than the head, and a null pointer with a length, must both be ignored; the
    // count stays at 3.
    const Bytes head{0x00, 0x0F};
    reader.onRxMonitoring(0, head.data(), head.size());
    reader.onRxMonitoring(0, nullptr, 100);
    EXPECT_EQ(3u, reader.numReceivedSamples());
}

// With a limit of 10, the first message gives 8 frames, the second is cut to 2, and the third adds
// none but ends the run.
TEST_F(TesmarReaderTest, LimitCutsAMessageAndTheNextOneEndsTheRun) {
    ASSERT_TRUE(connect(true));
    const std::string path = dir.file("limit.csv");
    CRawDataReaderTesmar impl(0);
    IRawDataTesmar& reader = impl;
    // The start below blocks until the run ends, so the messages have to come from another thread.
    std::thread sender = streamWhenStarted(reader, {twoSensors(8), twoSensors(8, 8.0f), twoSensors(8, 16.0f)});
    EXPECT_EQ(Result(0u), reader.start(&session, path, 10));
    // The thread uses the reader and has to be joined before it is destroyed; a std::thread that
    // is still joinable ends the program.
    sender.join();
    EXPECT_EQ(10u, reader.numReceivedSamples());
    EXPECT_FALSE(reader.isStarted());
    EXPECT_EQ((std::vector<uint8_t>{1}), modesSent());
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // The title row, the column row and 10 samples.
    ASSERT_EQ(12u, lines.size());
    EXPECT_EQ("\xEF\xBB\xBF;", lines[0]);
    EXPECT_EQ("Timestamp;Sensor1;Sensor2;", lines[1]);
    // The last sample is the second frame of the second message, whose values start at 8, hence 9
    // and -9.
    EXPECT_NE(std::string::npos, lines[11].find(";9.000000;-9.000000;"));
}

// The constructor argument 1 makes the reader write Zarn where 0 gives CSV. This run is ended by
// stop() and not by a sample limit.
TEST_F(TesmarReaderTest, ZarnRunReadBack) {
    ASSERT_TRUE(connect(false));  // the stream comes over TCP
    const std::string path = dir.file("run.zarn");
    CRawDataReaderTesmar impl(1);
    IRawDataTesmar& reader = impl;
    ZarnParameters parameters;
    parameters.name = "Tesmar bench";
    reader.setZarnParameters(parameters);
    ASSERT_EQ(Result(0u), reader.start(&session, path, ErrorFunction()));
    EXPECT_TRUE(std::filesystem::exists(path));  // held by the probe file
    std::vector<Bytes> payloads;
    // 50 messages of 200 frames make 10000 samples, and the values run on from message to message:
    // the last one starts at 9800 and ends at 9999.
    for (int m = 0; m < 50; ++m) payloads.push_back(twoSensors(200, static_cast<float>(200 * m)));
    tesmar::stream(device, 0, payloads);
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 10000; }, 5000));
    // The samples are put into the file during the stop, so it can be read back only after this
    // call.
    ASSERT_EQ(Result(0u), reader.stop());
    zarn_reader::ZarnReader file;
    ASSERT_TRUE(file.open(path)) << file.error();
    EXPECT_EQ("Tesmar bench", file.fileInfo().name());
    ASSERT_EQ(1, file.devices().devices_size());
    EXPECT_EQ(Zarn::Device::KIVTESMAR, file.devices().devices(0).type());
    EXPECT_EQ("1.1.1.1", file.devices().devices(0).address());
    const Zarn::DataSource& source = file.dataSources().datasources(0);
    EXPECT_EQ("Sensor1;Sensor2;", source.info().name());
    std::vector<zarn_reader::TesmarBlock> blocks;
    ASSERT_TRUE(file.tesmarTrack(source, blocks)) << file.error();
    // 10000 frames in blocks of 4000 leave a third block of 2000.
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ(4000, blocks[0].sample.sensorvalues().at(0).values_size());
    EXPECT_EQ(2000, blocks[2].sample.sensorvalues().at(1).values_size());
    // 4000 frames of 10 microseconds are 40 milliseconds, the unit of the block timestamps.
    EXPECT_EQ(blocks[0].timestamp + 40, blocks[1].timestamp);
    EXPECT_EQ(blocks[0].timestamp + 80, blocks[2].timestamp);
    // Entry 1999 of the third block is frame 8000 + 1999.
    EXPECT_EQ(9999.0f, blocks[2].sample.sensorvalues().at(0).values(1999));
}

// The same silence ends differently per format: the CSV run reports the time-out and still writes
// its header rows, while the Zarn run reports that there is no data and leaves no file.
TEST_F(TesmarReaderTest, NoData_TimesOut) {
    ASSERT_TRUE(connect(true));
    {
        SCOPED_TRACE("CSV");
        const std::string path = dir.file("none.csv");
        CRawDataReaderTesmar reader(0, 300);
        EXPECT_EQ(ResultCode::ERR_TIME_OUT, reader.start(&session, path, 5, WaitFunction()).code());
        EXPECT_EQ("\xEF\xBB\xBF;\r\nTimestamp;\r\n", readFile(path));
    }
    {
        SCOPED_TRACE("Zarn");
        const std::string path = dir.file("none.zarn");
        CRawDataReaderTesmar reader(1, 300);
        EXPECT_EQ(ResultCode::ERR_NO_DATA, reader.start(&session, path, 5, WaitFunction()).code());
        EXPECT_FALSE(std::filesystem::exists(path));
        // Nothing of the run stays open: the next start probes the path again.
        EXPECT_EQ(ResultCode::ERR_NO_DATA, reader.start(&session, path, 5, WaitFunction()).code());
    }
    // One stop command for each of the three runs; a run that received nothing still has to stop
    // the device.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 1}), modesSent());
}

TEST_F(TesmarReaderTest, FailedStop_StillWritesAndLaterStartsWork) {
    // The first mode command is refused and later ones are accepted, so the first run's stop fails
    // and the second run's stop succeeds.
    device.on(tesmar::kSetMode, 0, {Action::ack(tesmar::kSetMode, 0, -1)}, Action::ack(tesmar::kSetMode, 0, 0));
    ASSERT_TRUE(connect(true));
    const std::string path = dir.file("kept.zarn");
    CRawDataReaderTesmar impl(1);
    IRawDataTesmar& reader = impl;
    ASSERT_EQ(Result(0u), reader.start(&session, path, ErrorFunction()));
    tesmar::stream(device, port(), {twoSensors(5)});
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 5; }, 3000));
    // The refusal is reported to the caller, yet the five samples must already be in the file when
    // stop() returns.
    EXPECT_EQ(0x8300000Cu, reader.stop().code());
    zarn_reader::ZarnReader file;
    ASSERT_TRUE(file.open(path)) << file.error();
    // The probe was closed: another run of the same reader starts and writes.
    const std::string second = dir.file("second.zarn");
    ASSERT_EQ(Result(0u), reader.start(&session, second, ErrorFunction()));
    tesmar::stream(device, port(), {twoSensors(3)});
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 3; }, 3000));
    EXPECT_EQ(Result(0u), reader.stop());
    EXPECT_TRUE(file.open(second)) << file.error();
}

TEST_F(TesmarReaderTest, FailedStartCommand_LeavesNoZarnFileButTheCsvProbe) {
    // Replaces the table from SetUp(), so the search finds nothing and the start command fails
    // after the output path has been probed.
    tesmar::install(device, {});  // no Tesmar subobject
    ASSERT_TRUE(connect(true));
    const std::string zarnPath = dir.file("x.zarn");
    CRawDataReaderTesmar zarnReader(1);
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, zarnReader.start(&session, zarnPath, ErrorFunction()).code());
    EXPECT_FALSE(std::filesystem::exists(zarnPath));
    const std::string csvPath = dir.file("x.csv");
    CRawDataReaderTesmar csvReader(0);
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, csvReader.start(&session, csvPath, ErrorFunction()).code());
    // Only the byte order mark from the probe is in the file; the header rows belong to a run that
    // started.
    EXPECT_EQ("\xEF\xBB\xBF", readFile(csvPath));
}

// Each of these starts has to be turned down before a frame goes out: a data function with the
// Zarn format, a format that does not exist, and a session without a connection. Stopping the idle
// reader succeeds and sends nothing either.
TEST_F(TesmarReaderTest, Refusals_SendNothing) {
    ASSERT_TRUE(connect(true));
    CRawDataReaderTesmar zarn(1);
    EXPECT_EQ(ResultCode::ERR_FILE_ERROR, zarn.start(&session, IRawDataTesmar::RawDataTesmarFunction()).code());
    CRawDataReaderTesmar badFormat(2);
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, badFormat.start(&session, "", 0, WaitFunction()).code());
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, badFormat.start(nullptr, "", 0, WaitFunction()).code());
    CKiv unconnected;
    CRawDataReaderTesmar csv(0);
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, csv.start(&unconnected, "", 0, WaitFunction()).code());
    EXPECT_EQ(Result(0u), csv.stop());
    EXPECT_TRUE(sent().empty());
}

TEST_F(TesmarReaderTest, ThrowingDataFunction_ReportsAndGoesOn) {
    ASSERT_TRUE(connect(true));
    // The callbacks capture these locals by reference, so they are declared before the reader.
    // Locals are destroyed in reverse order, which means the reader is gone before them.
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<Result> errors;
    CRawDataReaderTesmar impl(0);
    IRawDataTesmar& reader = impl;
    ASSERT_EQ(Result(0u), reader.start(
                              &session,
                              [&](int64_t, float, float, float, float, uint8_t, uint8_t) {
                                  // Throws on the first frame only. The other two must still be
                                  // delivered and counted, so three calls stand against a single
                                  // reported error.
                                  if (calls.fetch_add(1) == 0) throw std::runtime_error("host");
                              },
                              [&](Result r) {
                                  std::lock_guard<std::mutex> lock(mutex);
                                  errors.push_back(r);
                              }));
    tesmar::stream(device, port(), {twoSensors(3)});
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 3; }, 3000));
    EXPECT_EQ(3, calls.load());
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(ResultCode::ERR_UNKNOWN_ERROR, errors[0].code());
    EXPECT_EQ("The raw data listener caused an exception", errors[0].text());
}

TEST_F(TesmarReaderTest, TwoReadersOnOneConnection_BothReceiveEveryIndex) {
    ASSERT_TRUE(connect(true));
    FrameLog a, b;
    CRawDataReaderTesmar first(0), second(0);
    ASSERT_EQ(Result(0u), first.start(&session, a.function()));
    // The second start runs the start command again; the device acknowledges it.
    ASSERT_EQ(Result(0u), second.start(&session, b.function()));
    // The device's subobject is at index 2, but the frames carry 5 and 127. Both readers have to
    // take them all, 2 + 2 = 4 frames each.
    tesmar::stream(device, port(), {twoSensors(2)}, 5);
    tesmar::stream(device, port(), {twoSensors(2)}, 127);
    EXPECT_TRUE(eventually([&] { return a.get().size() == 4 && b.get().size() == 4; }, 3000));
    EXPECT_EQ(Result(0u), first.stop());
    EXPECT_EQ(Result(0u), second.stop());
}

TEST_F(TesmarReaderTest, ListenerObjects) {
    struct Listener : IRawDataTesmarListener {
        // Atomic because the frames are counted while the test thread polls the value.
        std::atomic<int> frames{0};
        void onRawData(int64_t, float, float, float, float, uint8_t, uint8_t) override { ++frames; }
    } listener;
    ASSERT_TRUE(connect(true));
    CRawDataReaderTesmar impl(0);
    IRawDataTesmar& reader = impl;
    ASSERT_EQ(Result(0u), reader.start(&session, &listener, nullptr, nullptr));
    tesmar::stream(device, port(), {twoSensors(4)});
    EXPECT_TRUE(eventually([&] { return listener.frames.load() == 4; }, 3000));
    // The cast picks the IWaiter* overload for a null argument.
    EXPECT_EQ(Result(0u), reader.stop(static_cast<IWaiter*>(nullptr)));
}

TEST_F(TesmarReaderTest, DestroyedWhileStarted_OrAfterItsSession) {
    ASSERT_TRUE(connect(true));
    FrameLog log;
    {
        // Leaves the scope without a stop, so the destructor has to take the reader off the
        // session, which lives on.
        CRawDataReaderTesmar reader(0);
        ASSERT_EQ(Result(0u), reader.start(&session, log.function()));
    }
    tesmar::stream(device, port(), {twoSensors(2)});  // would reach freed memory if the listener stayed

    // A session of its own, so that it can be destroyed while the reader is still started.
    auto own = std::make_unique<CKiv>(fastSessionTimings());
    ASSERT_EQ(Result(0u), own->connect("127.0.0.1", device.port(), true, WaitFunction()));
    const std::string path = dir.file("orphan.csv");
    CRawDataReaderTesmar reader(0);
    ASSERT_EQ(Result(0u), reader.start(own.get(), path, ErrorFunction()));
    own.reset();
    // The device can no longer be told to stop, and the code says so, but the run is still closed
    // and its file written.
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, reader.stop().code());
    EXPECT_EQ("\xEF\xBB\xBF;\r\nTimestamp;\r\n", readFile(path));  // what there was is still written
}

TEST_F(TesmarReaderTest, RefusedSecondStart_ChangesNothingOfTheRunningOne) {
    ASSERT_TRUE(connect(true));
    FrameLog first, second;
    CRawDataReaderTesmar impl(0);
    IRawDataTesmar& reader = impl;
    ASSERT_EQ(Result(0u), reader.start(&session, first.function()));
    // Moves the mark past the first start, so that sent() shows only what the refused start might
    // send.
    mark = device.frames().size();
    EXPECT_EQ(ResultCode::ERR_NOT_POSSIBLE, reader.start(&session, second.function()).code());
    EXPECT_TRUE(sent().empty());
    tesmar::stream(device, port(), {twoSensors(2)});
    ASSERT_TRUE(eventually([&] { return first.get().size() == 2; }, 3000));
    // The refused start must not have put its function in place of the running one.
    EXPECT_TRUE(second.get().empty());
    EXPECT_EQ(Result(0u), reader.stop());
    // A later collecting run does not call the earlier run's function.
    ASSERT_EQ(Result(0u), reader.start(&session, "", ErrorFunction()));
    tesmar::stream(device, port(), {twoSensors(3)});
    // The count begins again with each run: 3, not 2 + 3.
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 3; }, 3000));
    EXPECT_EQ(2u, first.get().size());
    EXPECT_EQ(3u, impl.collected().timestamps.size());
    EXPECT_EQ(Result(0u), reader.stop());
}
