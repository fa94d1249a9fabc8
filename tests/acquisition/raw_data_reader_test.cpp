// The raw-data reader against the simulated device: synchronous CSV and Zarn runs, the
// callback and collecting modes, two readers on one connection, loss and crafted counts,
// the error function, the stop's failures and the reader's and session's lifetimes.
#include "acquisition/raw_data_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

#include "link/trace_capture.h"
#include "raw_stream_test_util.h"
#include "support/zarn_read_back.h"
#include "support/zarn_reader.h"
#include "zarn/rawdata.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class RawDataReaderTest : public RawStreamFixture {
protected:
    StreamScript script(uint64_t count, uint16_t perDatagram = 100) {
        StreamScript s;
        s.count = count;
        s.samplesPerDatagram = perDatagram;
        return s;
    }
};

float expectedValue(int16_t raw, float scale) { return static_cast<float>(raw) * scale * (1.0f / 32768.0f); }

// Collects the values that reach a data function or listener.
struct Collected : IRawDataListener {
    std::mutex mutex;
    std::vector<std::pair<int64_t, float>> values;
    void onRawData(int64_t timestampUs, float value) override {
        std::lock_guard<std::mutex> lock(mutex);
        values.emplace_back(timestampUs, value);
    }
    IRawData::RawDataFunction function() {
        return [this](int64_t t, float v) { onRawData(t, v); };
    }
    std::vector<std::pair<int64_t, float>> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
};

}  // namespace

TEST_F(RawDataReaderTest, SynchronousCsvRunWritesExactlyTheLimitThenStops) {
    ASSERT_TRUE(connect());
    StreamScript s = script(3);  // 300 samples; the limit is not a multiple of 100
    s.scale = 2.5f;
    stream->setScript(s);
    const std::string path = scratch.file("run.csv");
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(&session, 1, 50000, path, 250), Result(0));
    EXPECT_FALSE(reader.isStarted());
    EXPECT_EQ(reader.numReceivedSamples(), 250u);

    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows));
    ASSERT_EQ(rows.size(), 250u);
    EXPECT_EQ(rows[0].timestampUs % 1000000, 0) << "the first sample carries whole seconds";
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].timestampUs - rows[0].timestampUs, static_cast<long long>(20 * i));
        EXPECT_EQ(rows[i].value, fixed6(expectedValue(s.pattern(i), 2.5f))) << i;
    }
    const std::vector<LoggedFrame> stops = device.framesOf(kSetModeId);
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back().payload, (Bytes{1, 0, 0, 0}));
    ASSERT_TRUE(stream->lastSendTime().has_value());
    EXPECT_GE(stops.back().time, *stream->lastSendTime()) << "the stop follows the last datagram";
    EXPECT_EQ(stream->sentDatagrams(), 3u);
}

TEST_F(RawDataReaderTest, StreamOverTcpWhenMonitoringIsOff) {
    ASSERT_TRUE(connect(false));
    stream->setScript(script(5, 64));
    const std::string path = scratch.file("tcp.csv");
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(&session, 3, 100000, path, 300), Result(0));
    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows));
    EXPECT_EQ(rows.size(), 300u);
    EXPECT_EQ(stream->announcedPort(), 0);
    EXPECT_TRUE(device.framesOf(kSelectProtocolId).empty());
}

TEST_F(RawDataReaderTest, HeaderAndMillisecondsFromCsvParameters) {
    ASSERT_TRUE(connect());
    stream->setScript(script(2));
    CRawDataReader reader(0);
    reader.setCSVParameters(CsvParameters(";", ",", 0, false, "Test run 5"));
    const std::string path = scratch.file("header.csv");
    ASSERT_EQ(reader.start(&session, 1, 1000, path, 150), Result(0));
    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows, "Test run 5;\r\n"));
    ASSERT_EQ(rows.size(), 150u);
    EXPECT_EQ(rows[1].timestampUs - rows[0].timestampUs, 1) << "milliseconds at 1000 Hz";
}

TEST_F(RawDataReaderTest, NoDataTimesOutAfterFiveSecondsWithTheHeaderOnlyAndTheStopSent) {
    ASSERT_TRUE(connect());
    StreamScript s;
    s.sendsData = false;
    stream->setScript(s);
    const std::string path = scratch.file("empty.csv");
    CRawDataReader reader(0);
    const auto begin = Clock::now();
    EXPECT_EQ(reader.start(&session, 1, 1000, path, 100).code(), ResultCode::ERR_TIME_OUT);
    const long long took = msBetween(begin, Clock::now());
    EXPECT_GT(took, 5000);
    EXPECT_LT(took, 9000);
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBFTimestamp;Value;\r\n");
    ASSERT_FALSE(device.framesOf(kSetModeId).empty());
    EXPECT_EQ(device.framesOf(kSetModeId).back().payload, (Bytes{1, 0, 0, 0}));
}

TEST_F(RawDataReaderTest, CallbackModeWithAListenerAndTwoReadersOnOneConnection) {
    ASSERT_TRUE(connect());
    stream->setScript(script(20, 50));
    Collected first, second;
    CRawDataReader a(0), b(0);
    ASSERT_EQ(a.start(&session, 1, 10000, &first, nullptr, nullptr), Result(0));
    ASSERT_EQ(b.start(&session, 2, 10000, second.function()), Result(0));
    ASSERT_TRUE(stream->waitForSent(20, 5000));
    ASSERT_TRUE(eventually([&] { return second.get().size() >= 1000; }, 2000));
    EXPECT_EQ(a.stop(), Result(0));
    EXPECT_EQ(b.stop(), Result(0));
    const auto one = first.get();
    const auto two = second.get();
    ASSERT_EQ(two.size(), 1000u) << "everything of the run the second start began";
    ASSERT_GE(one.size(), two.size());
    for (size_t i = 0; i < two.size(); ++i)
        EXPECT_EQ(one[one.size() - two.size() + i].second, two[i].second) << i;
    EXPECT_EQ(a.numReceivedSamples(), one.size());
}

TEST_F(RawDataReaderTest, ThrowingDataFunctionReportsEachSampleAndCountingGoesOn) {
    ASSERT_TRUE(connect());
    stream->setScript(script(4, 10));
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<Result> errors;
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(
                  &session, 1, 1000,
                  [&](int64_t, float) {
                      if (++calls % 5 == 0) throw std::runtime_error("host fault");
                  },
                  [&](Result r) {
                      std::lock_guard<std::mutex> lock(mutex);
                      errors.push_back(r);
                      throw 1;  // the error function's own fault is caught too
                  }),
              Result(0));
    ASSERT_TRUE(stream->waitForSent(4, 5000));
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 40; }, 2000));
    EXPECT_EQ(reader.stop(), Result(0));
    EXPECT_EQ(calls.load(), 40);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(errors.size(), 8u);
    EXPECT_EQ(errors[0], Result(ResultCode::ERR_UNKNOWN_ERROR, "The raw data listener caused an exception"));
}

TEST_F(RawDataReaderTest, LossInjectionCountsOnlyTheDatagramsThatArrived) {
    ASSERT_TRUE(connect());
    StreamScript s = script(50, 100);
    s.dropEvery = 10;
    stream->setScript(s);
    const std::string path = scratch.file("lossy.csv");
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(&session, 1, 100000, path, IRawData::UnlimitedSamples), Result(0));
    ASSERT_TRUE(stream->waitUntilIdle(10000));
    ASSERT_EQ(stream->sentDatagrams(), 45u);
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 4500; }, 2000));
    EXPECT_EQ(reader.stop(), Result(0));
    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows));
    EXPECT_EQ(rows.size(), 4500u) << "samples = received datagrams x 100; the gaps do not show in the times";
    EXPECT_EQ(rows.back().timestampUs - rows.front().timestampUs, 4499 * 10);
}

TEST_F(RawDataReaderTest, DuplicatedAndReorderedDatagramsAreTakenAsTheyCome) {
    ASSERT_TRUE(connect());
    StreamScript s = script(20, 10);
    s.duplicateEvery = 5;
    s.reorderEvery = 7;
    stream->setScript(s);
    Collected got;
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(&session, 1, 1000, got.function()), Result(0));
    ASSERT_TRUE(stream->waitUntilIdle(10000));
    ASSERT_EQ(stream->sentDatagrams(), 24u);
    ASSERT_TRUE(eventually([&] { return got.get().size() == 240; }, 2000));
    EXPECT_EQ(reader.stop(), Result(0));
}

TEST_F(RawDataReaderTest, CraftedCountsAreNeverTrusted) {
    // Over TCP the stop after a false count waits out its first request's response time-out
    // before the retry is answered: 300 ms here, not the 10 s default.
    CKiv::Timings timings = fastSessionTimings();
    timings.responseTimeoutMs = 300;
    CKiv own(timings);
    const auto connectOwn = [&](bool udp) {
        return own.connect("127.0.0.1", device.port(), udp, WaitFunction()) == Result(0);
    };
    for (bool udp : {true, false}) {
        SCOPED_TRACE(udp ? "UDP" : "TCP");
        ASSERT_TRUE(connectOwn(udp));
        for (uint16_t crafted : {uint16_t(0), uint16_t(1), uint16_t(699), uint16_t(700), uint16_t(701), uint16_t(0xFFFF)}) {
            StreamScript s = script(30, 40);
            s.craftedCount = crafted;
            s.intervalUs = 200;
            stream->setScript(s);
            CRawDataReader reader(0);
            ASSERT_EQ(reader.start(&own, 1, 1000, [](int64_t, float) {}), Result(0));
            ASSERT_TRUE(stream->waitUntilIdle(10000));
            reader.stop();
            EXPECT_LE(reader.numReceivedSamples(), 30u * 700u);
            // A false count on a byte stream may cost the TCP link its framing, so each
            // value gets a fresh connection there; UDP loses at most the datagram.
            if (!udp) {
                own.disconnect();
                ASSERT_TRUE(connectOwn(udp));
            }
        }
        stream->setScript(script(3, 100));
        CRawDataReader reader(0);
        EXPECT_EQ(reader.start(&own, 1, 1000, scratch.file("after.csv"), 250), Result(0));
        own.disconnect();
    }
}

TEST_F(RawDataReaderTest, RefusedSecondStartChangesNothingAndLaterRunsNeverCallEarlierFunctions) {
    ASSERT_TRUE(connect());
    stream->setScript(script(0, 10));
    Collected one, two;
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(&session, 1, 1000, one.function()), Result(0));
    const size_t framesBefore = device.frames().size();
    EXPECT_EQ(reader.start(&session, 2, 2000, two.function()).code(), ResultCode::ERR_NOT_POSSIBLE);
    EXPECT_EQ(device.frames().size(), framesBefore) << "nothing sent";
    ASSERT_TRUE(eventually([&] { return one.get().size() >= 50; }, 3000));
    EXPECT_EQ(reader.stop(), Result(0));
    EXPECT_TRUE(two.get().empty());
    const auto times = one.get();
    EXPECT_EQ(times[1].first - times[0].first, 1000) << "still timed at the first run's rate";

    const size_t afterFirst = one.get().size();
    stream->setScript(script(3, 100));
    const std::string path = scratch.file("second.csv");
    ASSERT_EQ(reader.start(&session, 1, 1000, path, 250), Result(0));
    EXPECT_EQ(one.get().size(), afterFirst) << "the collecting run took the samples itself";
    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows));
    EXPECT_EQ(rows.size(), 250u);
}

TEST_F(RawDataReaderTest, FailedStopStillWritesTheCollectedSamples) {
    ASSERT_TRUE(connect());
    stream->setScript(script(3, 100));
    const std::string path = scratch.file("kept.csv");
    CRawDataReader reader(0);
    ASSERT_EQ(reader.start(&session, 1, 1000, path, IRawData::UnlimitedSamples), Result(0));
    ASSERT_TRUE(stream->waitUntilIdle(10000));
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 300; }, 2000));
    device.always(kSetModeId, 0, Action::ack(kSetModeId, 0, -2));
    EXPECT_EQ(reader.stop().code(), ResultCode::ERR_WRONG_SYS_MODE);
    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows));
    EXPECT_EQ(rows.size(), 300u);
    EXPECT_FALSE(reader.isStarted());
}

TEST_F(RawDataReaderTest, DestroyingAStartedReaderWhileTheStreamRuns) {
    ASSERT_TRUE(connect());
    StreamScript s = script(0, 700);
    s.intervalUs = 0;
    stream->setScript(s);
    for (int i = 0; i < 5; ++i) {
        auto reader = std::make_unique<CRawDataReader>(0);
        ASSERT_EQ(reader->start(&session, 1, 100000, [](int64_t, float) {}), Result(0));
        ASSERT_TRUE(eventually([&] { return reader->numReceivedSamples() > 0; }, 3000));
        reader.reset();  // the listener goes with it, in the middle of the stream
    }
    CRawDataReader last(0);
    stream->setScript(script(3, 100));
    EXPECT_EQ(last.start(&session, 1, 1000, scratch.file("last.csv"), 250), Result(0));
}

TEST_F(RawDataReaderTest, ReaderOutlivingItsSessionNeverTouchesIt) {
    auto own = std::make_unique<CKiv>(fastSessionTimings());
    ASSERT_EQ(own->connect("127.0.0.1", device.port(), true, WaitFunction()), Result(0));
    stream->setScript(script(3, 100));
    const std::string path = scratch.file("orphan.csv");
    CRawDataReader collecting(0);
    auto callback = std::make_unique<CRawDataReader>(0);
    ASSERT_EQ(collecting.start(own.get(), 1, 1000, path, IRawData::UnlimitedSamples), Result(0));
    ASSERT_EQ(callback->start(own.get(), 2, 1000, [](int64_t, float) {}), Result(0));
    ASSERT_TRUE(stream->waitUntilIdle(10000));
    ASSERT_TRUE(eventually([&] { return collecting.numReceivedSamples() > 0; }, 2000));
    own.reset();
    callback.reset();
    const uint64_t taken = collecting.numReceivedSamples();
    EXPECT_EQ(collecting.stop().code(), ResultCode::ERR_NOT_CONNECTED);
    std::vector<CsvRow> rows;
    ASSERT_TRUE(parseCsv(readFile(path), rows));
    EXPECT_EQ(rows.size(), taken) << "what was collected is still written";
}

TEST_F(RawDataReaderTest, RefusalsBeforeTheStartCommand) {
    CRawDataReader reader(0), badFormat(2);
    EXPECT_EQ(reader.start(nullptr, 1, 1000, "", 10).code(), ResultCode::ERR_INVALID_ARGUMENT);
    EXPECT_EQ(reader.start(&session, 1, 1000, "", 10).code(), ResultCode::ERR_NOT_CONNECTED);
    EXPECT_EQ(badFormat.start(&session, 1, 1000, "", 10).code(), ResultCode::ERR_INVALID_ARGUMENT);
    ASSERT_TRUE(connect());
    EXPECT_EQ(reader.start(&session, 1, 1000, scratch.file("missing/dir.csv"), 10).code(), ResultCode::ERR_FILE_OPEN);
    CRawDataReader zarn(1);
    EXPECT_EQ(zarn.start(&session, 1, 1000, [](int64_t, float) {}, nullptr).code(), ResultCode::ERR_FILE_ERROR)
        << "a Zarn reader always needs its file";
    EXPECT_EQ(zarn.start(&session, 1, 1000, std::string(), ErrorFunction()).code(), ResultCode::ERR_FILE_ERROR);
    EXPECT_TRUE(device.framesOf(kSetModeId).empty()) << "no start command";
}

// ---- Zarn -------------------------------------------------------------------------------

TEST_F(RawDataReaderTest, ZarnRunReadBackByTheIndependentReader) {
    ASSERT_TRUE(connect());
    stream->setScript(script(26, 100));
    CRawDataReader reader(1);
    reader.setZarnParameters(ZarnParameters("Bearing 7", "capture", "Acme", "night shift"));
    const std::string path = scratch.file("run.zarn");
    ASSERT_EQ(reader.start(&session, 2, 25000, path, 2500), Result(0));

    zarn_reader::ZarnReader file;
    ASSERT_TRUE(file.open(path)) << file.error();
    EXPECT_EQ(file.fileInfo().name(), "Bearing 7");
    EXPECT_EQ(file.fileInfo().type(), Zarn::DATA_RAW);
    EXPECT_EQ(file.fileInfo().applicationname(), "capture");
    EXPECT_EQ(file.fileInfo().companyname(), "Acme");
    EXPECT_EQ(file.fileInfo().comment(), "night shift");
    ASSERT_EQ(file.devices().devices_size(), 1);
    const Zarn::Device& device0 = file.devices().devices(0);
    EXPECT_EQ(device0.type(), Zarn::Device::KIVF) << "model code 5";
    EXPECT_EQ(device0.name(), "Raw device");
    EXPECT_EQ(device0.serialnumber(), "No serial");
    EXPECT_EQ(device0.address(), "192.168.0.10");
    EXPECT_EQ(device0.macaddress(), "");
    ASSERT_EQ(file.dataSources().datasources_size(), 1);
    const Zarn::DataSource& source = file.dataSources().datasources(0);
    EXPECT_EQ(source.id().simpleid(), 2u);
    EXPECT_EQ(source.info().name(), "Sensor 2");
    EXPECT_EQ(source.info().datatype(), Zarn::DATA_RAW);
    EXPECT_EQ(source.info().dimension(), Zarn::DIMENSION_ACCELERATION);

    std::vector<zarn_reader::RawBlock> blocks;
    ASSERT_TRUE(file.rawTrack(source, blocks)) << file.error();
    ASSERT_EQ(blocks.size(), 3u) << "two blocks of 40 ms and the rest";
    EXPECT_EQ(blocks[0].sample.values_size(), 1000);
    EXPECT_EQ(blocks[1].sample.values_size(), 1000);
    EXPECT_EQ(blocks[2].sample.values_size(), 500);
    EXPECT_EQ(blocks[1].timestamp - blocks[0].timestamp, 40u);
    EXPECT_EQ(blocks[2].timestamp - blocks[1].timestamp, 40u);
    EXPECT_EQ(blocks[0].timestamp % 1000, 0u);
    EXPECT_EQ(blocks[0].sampleRate, 25000u);
    const StreamScript s = script(1);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(blocks[2].sample.values(i), expectedValue(s.pattern(2000 + static_cast<uint64_t>(i)), s.scale));

    // The data-file library's own reading road finds the same blocks.
    std::vector<std::shared_ptr<ruk::zarn::DataSourcePrivate>> sources;
    const auto reopened = zarn_test::reopen(path, ruk::zarn::FileInfo("Bearing 7", Zarn::DATA_RAW), sources);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(sources.size(), 1u);
    const std::vector<ruk::zarn::RawData>* read = zarn_test::readBack<ruk::zarn::RawData>(sources[0]);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ((*read)[i].timestamp(), blocks[i].timestamp);
        ASSERT_EQ((*read)[i].data().size(), static_cast<size_t>(blocks[i].sample.values_size()));
        for (size_t j = 0; j < (*read)[i].data().size(); ++j)
            EXPECT_EQ((*read)[i].data()[j], blocks[i].sample.values(static_cast<int>(j)));
    }
}

TEST_F(RawDataReaderTest, ZarnExistingPathIsRefusedAndLeftUntouched) {
    ASSERT_TRUE(connect());
    const std::string path = scratch.file("taken.zarn");
    { std::ofstream(path, std::ios::binary) << "precious"; }
    CRawDataReader reader(1);
    EXPECT_EQ(reader.start(&session, 1, 1000, path, 100).code(), ResultCode::ERR_FILE_ERROR);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_TRUE(device.framesOf(kSetModeId).empty()) << "no start command";
}

TEST_F(RawDataReaderTest, ZarnFailedStopStillSavesTheSamples) {
    ASSERT_TRUE(connect());
    stream->setScript(script(3, 100));
    device.on(kSetModeId, 0, {Action::ack(kSetModeId, 0, 0)}, Action::ack(kSetModeId, 0, -2));
    CRawDataReader reader(1);
    const std::string path = scratch.file("kept.zarn");
    EXPECT_EQ(reader.start(&session, 1, 1000, path, 250).code(), ResultCode::ERR_WRONG_SYS_MODE);
    zarn_reader::ZarnReader file;
    ASSERT_TRUE(file.open(path)) << file.error();
    std::vector<zarn_reader::RawBlock> blocks;
    ASSERT_TRUE(file.rawTrack(file.dataSources().datasources(0), blocks)) << file.error();
    size_t values = 0;
    for (const auto& block : blocks) values += static_cast<size_t>(block.sample.values_size());
    EXPECT_EQ(values, 250u);
}

TEST_F(RawDataReaderTest, ZarnModelWithoutZarnTypeLeavesNoFile) {
    DeviceIdentity kivbe;
    kivbe.deviceType = 2;
    device.setIdentity(kivbe);
    ASSERT_TRUE(connect());
    CRawDataReader reader(1);
    const std::string path = scratch.file("kivbe.zarn");
    EXPECT_EQ(reader.start(&session, 1, 1000, path, 100).code(), ResultCode::ERR_FILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---- the listener alone -----------------------------------------------------------------

TEST(RawStreamListener, CountsAreClippedToTheBytesAndTheRecord) {
    struct Case {
        uint16_t count;
        size_t samplesPresent;
        uint64_t taken;
        bool traced;
    };
    const Case cases[] = {
        {8, 8, 8, false}, {700, 10, 10, true}, {5000, 800, 700, true}, {0, 10, 0, false}, {3, 0, 0, true},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        CRawDataReader reader(0);
        Bytes payload;
        frames::putF32(payload, 1.0f);
        frames::putU16(payload, c.count);
        frames::putU16(payload, 0);
        payload.resize(8 + 2 * c.samplesPresent, 0x11);
        reader.onRxMeasureStream(0, payload.data(), payload.size());
        EXPECT_EQ(reader.numReceivedSamples(), c.taken) << c.count;
        const std::string clipped =
            "clipped to " + std::to_string(c.taken) + " (payload size " + std::to_string(payload.size()) + ")";
        bool traced = false;
        for (const TraceCapture::Line& line : trace.lines())
            traced |= line.level == 1 && line.text.find(clipped) != std::string::npos;
        EXPECT_EQ(traced, c.traced) << c.count;
    }
    CRawDataReader reader(0);
    const uint8_t shortPayload[5] = {0, 0, 0x80, 0x3F, 9};
    reader.onRxMeasureStream(0, shortPayload, sizeof shortPayload);
    reader.onRxMeasureStream(0, nullptr, 100);
    EXPECT_EQ(reader.numReceivedSamples(), 0u);
}

TEST(RawStreamListener, ZarnBlockSizeIsFortyMillisecondsAndAtLeastOne) {
    EXPECT_EQ(CRawDataReader::zarnBlockSize(100000), 4000u);
    EXPECT_EQ(CRawDataReader::zarnBlockSize(1000), 40u);
    EXPECT_EQ(CRawDataReader::zarnBlockSize(25), 1u);
    EXPECT_EQ(CRawDataReader::zarnBlockSize(1), 1u);
}
