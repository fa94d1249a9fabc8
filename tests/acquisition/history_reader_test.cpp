// The history reader against the simulated device: a whole read and its CSV and Zarn
// files, progress through a listener, cancel from a second thread and between steps, and
// the reads by address.
#include "acquisition/history_reader.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "acquisition_test_util.h"
#include "history_test_util.h"
#include "link/trace_capture.h"
#include "acquisition/zarn_export.h"
#include "support/zarn_reader.h"
#include "support/zarn_read_back.h"
#include "zarn/counterdata.h"
#include "zarn/historydata.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Drives reader.read over a session with the simulated device and judges it mostly by what the
// reader writes out afterwards: CSV text compared byte for byte and Zarn files read back. Tests
// that alter the stored history do so before connect(), which installs it in the device. The data
// of a read stays in the reader, where both writers pick it up, and with no data they return
// ERR_NO_DATA. The frames recorded by the device show which requests a read sent and where it
// stopped.
const std::string kCounters =
    "Counters;\r\n"
    "LOMID;Name;Value;\r\n"
    "1;Counter_01;12;\r\n"
    "2;Counter_02;300;\r\n"
    "\r\n\r\n";
// LOMID is the object number plus one, so objects 0 and 2 appear as 1 and 3. An object without a
// name leaves an empty line in this table instead of being skipped.
const std::string kObjects =
    "Objects;\r\n"
    "LOMID;Name;Unit;Warning;Damage;\r\n"
    "1;Velocity;mm/s;4.500000;11.000000;\r\n"
    "3;Accel;m/s\xC2\xB2;1.000000;2.000000;\r\n"
    "\r\n"  // object 3 (LOMID 4) has no name
    "\r\n\r\n";

// Keeps every reported percentage in order, widened to int so that the list compares directly with
// vectors of int.
struct ProgressListener : IProgressListener {
    void progress(int8_t percent) override { values.push_back(percent); }
    std::vector<int> values;
};

class HistoryReaderTest : public HistoryDeviceTest {
protected:
    // Each call writes to a new numbered file, so one test can export several times without
    // meeting an earlier file. A failed export comes back as text beginning with "failed: ", which
    // no expected CSV matches and which shows the result code in the test's output.
    std::string csv(const CsvParameters& parameters = CsvParameters()) {
        const std::string path = scratch.file("history" + std::to_string(++files) + ".csv");
        const Result written = reader.writeToCsvFile(path, parameters);
        if (written != Result(0)) return "failed: " + resultCodeName(written.code());
        return readFile(path);
    }
    ScratchDirectory scratch;
    int files = 0;
};

TEST_F(HistoryReaderTest, AWholeReadGivesTheCsvByteForByte) {
    connect();
    ASSERT_EQ(Result(0), reader.read(&session, WaitFunction()));
    // Timestamps are the corrected times in milliseconds: the second entry is February 1 plus 100
    // hours less 1 s of drift. Flags are decimal here: 262144 is 0x40000, 65536 is 0x10000 and
    // 4097 is 0x1001. The entry of the unnamed object is absent from this table, although the Zarn
    // file holds it.
    EXPECT_EQ("\xEF\xBB\xBF" + kCounters + kObjects +
                  "History;\r\n"
                  "LOMID;Timestamp;Flags;Value;Average;Speed;Reference;\r\n"
                  "1;1706749200000;262144;1.500000;;;;\r\n"
                  "1;1707105599000;65536;2.250000;2.000000;1500.000000;8.000000;\r\n"
                  "3;1706832000000;4097;;;;;\r\n",
              csv());
    // The same read is exported again, as writing does not use up the data. The title line follows
    // the byte order mark, the flags become names and the values take a decimal comma.
    EXPECT_EQ("\xEF\xBB\xBF"
              "Exported;\r\n" +
                  kCounters + kObjects +
                  "History;\r\n"
                  "LOMID;Timestamp;Flags;Value;Average;Speed;Reference;\r\n"
                  "1;1706749200000;IsLevelValue;1,500000;;;;\r\n"
                  "1;1707105599000;ParameterChanged;2,250000;2,000000;1500,000000;8,000000;\r\n"
                  "3;1706832000000;InternalError | IsWarning;;;;;\r\n",
              csv(CsvParameters(";", ",", 0, true, "Exported")));
    // With an empty decimal separator the digits simply join, so 1.500000 turns into 1500000.
    EXPECT_NE(std::string::npos, csv(CsvParameters(";", "", 0)).find("1;1706749200000;262144;1500000;;;;\r\n"));
    EXPECT_EQ((std::map<uint8_t, std::string>{{0, "Counter_01"}, {1, "Counter_02"}}), reader.counterNames);
    EXPECT_EQ(4, reader.deviceParameters.type);  // KIVF
}

// Without drift the file does not depend on the PC's clock; it is stored once, and the C#
// host's read of the same device through the exported entry points must give these bytes.
TEST_F(HistoryReaderTest, AReadWithoutDriftGivesTheStoredCsv) {
    // Has to come before connect(), which installs the history in the device.
    example.withoutDrift();
    connect();
    ASSERT_EQ(Result(0), reader.read(&session, WaitFunction()));
    // The stored file is found relative to this source file, so the working directory of the test
    // run does not matter.
    const std::string source = __FILE__;
    const std::string stored = readFile(source.substr(0, source.rfind('/')) + "/data/history_without_drift.csv");
    // Stops here if nothing was read, so that an absent file is not reported as a difference in
    // the CSV.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored, csv());
}

TEST_F(HistoryReaderTest, OneUnitRequestPerObjectOfTheHistory) {
    connect();
    ASSERT_EQ(Result(0), reader.read(&session, WaitFunction()));
    const auto units = device.framesOf(62);
    // The third payload byte is the object number. Object 1 has no entries and gets no request,
    // while object 3 is asked for although it has no name.
    ASSERT_EQ(3u, units.size());
    EXPECT_EQ((Bytes{0, 2, 0, 0}), units[0].payload);
    EXPECT_EQ((Bytes{0, 2, 2, 0}), units[1].payload);
    EXPECT_EQ((Bytes{0, 2, 3, 0}), units[2].payload);
}

TEST_F(HistoryReaderTest, TheZarnFileReadsBackWithEverySourceAndCounter) {
    connect();
    ASSERT_EQ(Result(0), reader.read(&session, WaitFunction()));
    const std::string path = scratch.file("history.zarn");
    ZarnParameters parameters;
    parameters.name = "History export";
    ASSERT_EQ(Result(0), reader.writeToZarnFile(path, parameters));
    // An existing file is not overwritten. The checks below open the file after this refused
    // second write, so they also show that the first one survived it.
    EXPECT_EQ(Result(ResultCode::ERR_FILE_ERROR), reader.writeToZarnFile(path, parameters));

    zarn_reader::ZarnReader file;
    ASSERT_TRUE(file.open(path)) << file.error();
    EXPECT_EQ(Zarn::DATA_HISTORY, file.fileInfo().type());
    ASSERT_EQ(1, file.devices().devices_size());
    EXPECT_EQ("History device", file.devices().devices(0).name());
    EXPECT_EQ("192.168.0.10", file.devices().devices(0).address());

    struct Expected {
        std::string name;
        uint64_t object;
        Zarn::HistoryDataType type;
        Zarn::PhysicalDimension dimension;
        std::vector<std::tuple<uint64_t, uint32_t, float>> points;
    };
    // The Zarn points count in seconds, the CSV in milliseconds. `second` already includes the 1 s
    // of drift correction.
    const uint64_t first = kFebruary1 + 3600, second = kFebruary1 + 100 * 3600 - 1;  // seconds
    // There is one source for each object and quantity, and it holds only the entries that have
    // the quantity: the first Velocity entry has no average, so that series has one point. An
    // Accel entry without a value, blank in the CSV, is stored as 0. Object numbers count from 0
    // here, unlike LOMID. A unit outside the dimension table, such as mm/s, gives DIMENSION_NONE.
    const std::vector<Expected> expected = {
        {"Velocity - Value", 0, Zarn::HISTORY_OBJECT_VALUE, Zarn::DIMENSION_NONE,
         {{first, 0x40000, 1.5f}, {second, 0x10000, 2.25f}}},
        {"Velocity - Average", 0, Zarn::HISTORY_AVERAGE, Zarn::DIMENSION_NONE, {{second, 0x10000, 2.0f}}},
        {"Velocity - Speed", 0, Zarn::HISTORY_SPEED, Zarn::DIMENSION_NONE, {{second, 0x10000, 1500.0f}}},
        // The reference series takes the first auxiliary value, the CSV the second.
        {"Velocity - Reference", 0, Zarn::HISTORY_REFERENCE, Zarn::DIMENSION_NONE, {{second, 0x10000, 7.0f}}},
        {"Accel - Value", 2, Zarn::HISTORY_OBJECT_VALUE, Zarn::DIMENSION_ACCELERATION,
         {{kFebruary1 + 86400, 0x1001, 0.0f}}},
        {" - Value", 3, Zarn::HISTORY_OBJECT_VALUE, Zarn::DIMENSION_NONE, {{kFebruary1 + 2 * 86400, 0, 9.0f}}},
    };
    const auto& sources = file.dataSources().datasources();
    // The history sources come first, in the order of the table above, and the two counters
    // follow. The index arithmetic below relies on that order.
    ASSERT_EQ(static_cast<int>(expected.size()) + 2, sources.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Zarn::DataSource& source = sources[static_cast<int>(i)];
        EXPECT_EQ(expected[i].name, source.info().name());
        EXPECT_EQ(Zarn::DATA_HISTORY, source.info().datatype());
        EXPECT_EQ(expected[i].dimension, source.info().dimension()) << expected[i].name;
        EXPECT_EQ(expected[i].object, source.id().historyid().objectid());
        EXPECT_EQ(expected[i].type, source.id().historyid().type());
        std::vector<zarn_reader::HistoryBatch> batches;
        ASSERT_TRUE(file.historyTrack(source, batches)) << file.error();
        // All the points of a series are written as a single batch.
        ASSERT_EQ(1u, batches.size());
        std::vector<std::tuple<uint64_t, uint32_t, float>> points;
        for (const auto& point : batches[0].sample.data())
            points.emplace_back(point.timestamp(), point.flags(), point.value());
        EXPECT_EQ(expected[i].points, points) << expected[i].name;
    }
    // Counters carry the PC's time of the readout, fixed by the fixture's time source. It is in
    // milliseconds, unlike the history points in the same file.
    const uint64_t readout = static_cast<uint64_t>(kPcTime) * 1000;
    const std::pair<const char*, uint64_t> counters[] = {{"Counter_01", 12}, {"Counter_02", 300}};
    for (int c = 0; c < 2; ++c) {
        const Zarn::DataSource& source = sources[static_cast<int>(expected.size()) + c];
        EXPECT_EQ(counters[c].first, source.info().name());
        EXPECT_EQ(Zarn::DATA_COUNTER, source.info().datatype());
        // The source id is the counter's index from 0, whereas the CSV numbers the same counters
        // from 1.
        EXPECT_EQ(static_cast<uint64_t>(c), source.id().simpleid());
        std::vector<Zarn::CounterData> values;
        ASSERT_TRUE(file.counterTrack(source, values)) << file.error();
        ASSERT_EQ(1u, values.size());
        EXPECT_EQ(readout, values[0].timestamp());
        EXPECT_EQ(0u, values[0].flags());
        EXPECT_EQ(counters[c].second, values[0].value());
    }

    // The same file through the data-file library's own reading road.
    std::vector<std::shared_ptr<ruk::zarn::DataSourcePrivate>> opened;
    const auto reopened =
        zarn_test::reopen(path, zarnFileInfo(parameters, Zarn::DATA_HISTORY), opened);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(expected.size() + 2, opened.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].name, opened[i]->name);
        EXPECT_EQ(expected[i].object, opened[i]->historyId.objectId);
        const auto* batches = zarn_test::readBack<ruk::zarn::HistoryData>(opened[i]);
        // readBack returns a pointer, so a null has to end the test before the lines below
        // dereference it.
        ASSERT_NE(nullptr, batches) << expected[i].name;
        ASSERT_EQ(1u, batches->size());
        EXPECT_EQ(expected[i].points, (*batches)[0].data()) << expected[i].name;
    }
    for (int c = 0; c < 2; ++c) {
        const auto& source = opened[expected.size() + static_cast<size_t>(c)];
        EXPECT_EQ(counters[c].first, source->name);
        const auto* values = zarn_test::readBack<ruk::zarn::CounterData>(source);
        ASSERT_NE(nullptr, values);
        ASSERT_EQ(1u, values->size());
        EXPECT_EQ(ruk::zarn::CounterValue(readout, 0, static_cast<int64_t>(counters[c].second)),
                  (*values)[0].data().front());
    }
}

TEST_F(HistoryReaderTest, AnIdentityFailureKeepsTheCsvAndRefusesTheZarnFile) {
    // The acknowledgement takes the place of the communication record, so the read cannot get the
    // device's address.
    device.always(kGetCommunication, 0, Action::ack(kGetCommunication, 0, -3));
    connect();
    const Result failed = reader.read(&session, WaitFunction());
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_DATA), failed);  // an acknowledgement carries no address
    // Finding the text at position 0 means that the file starts with it: the history already read
    // is kept although the read reported an error.
    EXPECT_EQ(0u, csv().find("\xEF\xBB\xBF" + kCounters + kObjects));
    // The Zarn writer hands back the read's own error instead of ERR_NO_DATA, and it does so
    // without creating a file.
    EXPECT_EQ(failed, reader.writeToZarnFile(scratch.file("refused.zarn"), ZarnParameters()));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("refused.zarn")));
}

TEST_F(HistoryReaderTest, AModelWithoutZarnTypeGivesAFileErrorAndNoFile) {
    DeviceIdentity kivj;  // a parameter set can be read, but Zarn knows no such device
    kivj.deviceType = 8;
    device.setIdentity(kivj);
    connect();
    // The missing type does not disturb the read. It matters only when a Zarn file is written, and
    // that attempt leaves no file behind.
    ASSERT_EQ(Result(0), reader.read(&session, WaitFunction()));
    EXPECT_EQ(-1, reader.deviceParameters.type);
    EXPECT_EQ(Result(ResultCode::ERR_FILE_ERROR), reader.writeToZarnFile(scratch.file("kivj.zarn"), ZarnParameters()));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("kivj.zarn")));
}

TEST_F(HistoryReaderTest, ProgressIsMappedIntoTheRangeOfEachStep) {
    store.blocks.assign(3, history::block(1, 2, 2024, 3, {}));
    // The first block announces the count of three and carries the records; the other two are
    // empty but still move the progress on.
    store.blocks[0] = history::block(1, 2, 2024, 3, exampleHistoryRecords());
    connect();
    ProgressListener listener;
    reader.setProgressListener(&listener);
    ASSERT_EQ(Result(0), reader.read(&session, WaitFunction()));
    const std::vector<int>& values = listener.values;
    ASSERT_GE(values.size(), 6u);
    // The block loop's own 0, 33, 66 and 100 percent are scaled into 0 to 74 and truncated: 33
    // gives 24.42 and so 24, 66 gives 48.84 and so 48.
    EXPECT_EQ((std::vector<int>{0, 24, 48, 74}), std::vector<int>(values.begin(), values.begin() + 4));
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // From here on only the presence of these values is required; others may lie between them.
    for (int expected : {75, 76, 77, 95, 100})
        EXPECT_NE(values.end(), std::find(values.begin(), values.end(), expected)) << expected;
    EXPECT_EQ(100, values.back());

    reader.mapProgress(50);  // the last range, 95 to 100
    // Half of the five points above 95 is 2.5, and 97.5 is truncated to 97.
    EXPECT_EQ(97, listener.values.back());
    // The listener is a local variable and the reader belongs to the fixture, so it is detached
    // before it goes out of scope. Without a listener mapProgress reports nothing.
    reader.setProgressListener(nullptr);
    const size_t seen = listener.values.size();
    reader.mapProgress(50);
    EXPECT_EQ(seen, listener.values.size());
}

TEST_F(HistoryReaderTest, CancelFromASecondThreadDuringTheBlocksEndsTheReadWithNothingKept) {
    store.blocks.assign(40, history::block(1, 2, 2024, 40, {}));
    connect();
    for (uint16_t n = 0; n < 40; ++n)
        device.always(43, n, Action::record(42, n, store.blocks[n], 20));
    // read blocks this thread, so the cancel has to come from another one. Waiting for the third
    // block request makes sure that the read is already inside the block loop.
    std::thread canceller([this] {
        device.waitForFramesOf(43, 3, 5000);
        reader.cancel();
    });
    const Result result = reader.read(&session, WaitFunction());
    // Joined before the checks, since destroying a thread that is still joinable ends the whole
    // program.
    canceller.join();
    EXPECT_EQ(Result(ResultCode::CANCEL), result);
    // Fewer than 40 requests prove that the loop stopped early rather than being cancelled after
    // its last block.
    EXPECT_LT(device.framesOf(43).size(), 40u);
    EXPECT_EQ(Result(ResultCode::ERR_NO_DATA), reader.writeToCsvFile(scratch.file("none.csv"), CsvParameters()));

    // A cancel with no read running changes nothing for the next read.
    reader.cancel();
    for (uint16_t n = 0; n < 40; ++n) device.always(43, n, Action::record(42, n, store.blocks[n]));
    EXPECT_EQ(Result(0), reader.read(&session, WaitFunction()));
}

TEST_F(HistoryReaderTest, ACancelBetweenTwoStepsIsNotLost) {
    connect();
    // A copy of the normal step, taken before it is replaced, so that the replacement can still do
    // the real work.
    CHistoryReader::ParameterSetRead real = reader.parameterSetRead;
    // The cancel arrives after the parameter set was read and before the unit command
    // starts, whose start clears the session's own cancel request.
    reader.parameterSetRead = [this, real](CKiv& kiv, WaitFunction wait, MessagePairs& pairs) {
        const uint32_t code = real(kiv, std::move(wait), pairs);
        reader.cancel();
        // The step's own code is passed on unchanged, so the cancel reaches the reader only
        // through cancel() and not as a failed step.
        return code;
    };
    EXPECT_EQ(Result(ResultCode::CANCEL), reader.read(&session, WaitFunction()));
    // No unit request went out, so the cancel was noticed before the next command began.
    EXPECT_TRUE(device.framesOf(62).empty());
    EXPECT_FALSE(reader.historyCommand);
}

TEST_F(HistoryReaderTest, TheParameterStepCanBeStubbedAndItsFailureClearsTheRead) {
    connect();
    // Stands in for the parameter step without any exchange with the device; its code has to come
    // back from read unchanged.
    reader.parameterSetRead = [](CKiv&, WaitFunction, MessagePairs&) { return ResultCode::ERR_TIME_OUT; };
    TraceCapture capture;
    EXPECT_EQ(Result(ResultCode::ERR_TIME_OUT), reader.read(&session, WaitFunction()));
    EXPECT_EQ(1u, capture.count(0, "Reading parameter failed "));
    EXPECT_EQ(1u, capture.count(0, "Error code: ERR_TIME_OUT Error text: '' "));
    EXPECT_FALSE(reader.historyCommand);
}

TEST_F(HistoryReaderTest, RefusedSessionsAndAnExportBeforeAnyRead) {
    EXPECT_EQ(Result(ResultCode::ERR_NO_DATA), reader.writeToCsvFile(scratch.file("a.csv"), CsvParameters()));
    EXPECT_EQ(Result(ResultCode::ERR_NO_DATA), reader.writeToZarnFile(scratch.file("a.zarn"), ZarnParameters()));
    // The cast gives the null pointer a type and so selects the overload that takes a session.
    EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), reader.read(static_cast<IKiv*>(nullptr), WaitFunction()));
    CKiv unconnected(fastSessionTimings());
    EXPECT_EQ(Result(ResultCode::ERR_NOT_CONNECTED), reader.read(&unconnected, WaitFunction()));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("a.csv")));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("a.zarn")));
}

TEST_F(HistoryReaderTest, AReadByAddressAndOneAgainstAClosedPortThatKeepsTheData) {
    // connect() is not used here: a read by address makes its own session through sessionFactory,
    // so the history has to be installed by hand.
    store.install(device);
    ASSERT_EQ(Result(0), reader.read("127.0.0.1", device.port(), static_cast<IWaiter*>(nullptr)));
    // The session made for this read is closed again by the reader, while the data stays available
    // for the export below.
    EXPECT_TRUE(device.waitForClientClosed(2000));
    const std::string before = csv();
    ASSERT_EQ(0u, before.find("\xEF\xBB\xBF" + kCounters));

    uint16_t closedPort = 0;
    {
        // Lives just long enough to be given a port. After this scope nothing listens there, and
        // the connection attempt fails.
        SimulatedDevice gone;
        closedPort = gone.port();
    }
    const Result refused = reader.read("127.0.0.1", closedPort, WaitFunction());
    EXPECT_TRUE(refused.isError());
    // A read that never gets a connection leaves the earlier data alone, unlike a cancelled one,
    // which leaves none.
    EXPECT_EQ(before, csv());
}

}  // namespace
