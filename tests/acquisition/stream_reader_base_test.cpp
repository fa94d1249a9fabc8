// The run that the raw-data and the Tesmar reader share, against the simulated device,
// once for each reader: a wait function that throws during a synchronous start, and the
// clock that every successful start takes anew.
#include "acquisition/stream_reader_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/raw_data_reader.h"
#include "acquisition/raw_data_reader_tesmar.h"
#include "acquisition_test_util.h"
#include "link/trace_capture.h"
#include "stream_test_util.h"
#include "support/simulated_stream.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// The raw reader with the simulated stream, which sends three datagrams of 100 samples
// after the start; a run takes 250 of them.
struct RawSide {
    using Reader = CRawDataReader;
    static constexpr const char* kName = "Raw";
    static constexpr const char* kWaitLocation = "kivUtilities::CRawDataReader::waitSynchronous";
    static constexpr uint64_t kCount = 250;

    explicit RawSide(SimulatedDevice& device) : stream(device) {}
    template <class Wait>
    Result run(Reader& reader, CKiv& session, const std::string& path, Wait wait) {
        StreamScript script;
        script.count = 3;
        script.samplesPerDatagram = 100;
        stream.setScript(script);
        return reader.start(&session, 1, 100000, path, kCount, wait);
    }

    SimulatedStream stream;
};

// The Tesmar reader with a Tesmar device that sends three messages of 8 frames once the
// reader listens; a run takes 10 frames, so the second message is cut and the third ends
// the run.
struct TesmarSide {
    using Reader = CRawDataReaderTesmar;
    static constexpr const char* kName = "Tesmar";
    static constexpr const char* kWaitLocation = "kivUtilities::CRawDataReaderTesmar::waitSynchronous";
    static constexpr uint64_t kCount = 10;

    explicit TesmarSide(SimulatedDevice& device) : device(device) { tesmar::install(device, {{2, 7}}); }
    template <class Wait>
    Result run(Reader& reader, CKiv& session, const std::string& path, Wait wait) {
        tesmar::Frames frames;
        for (int i = 0; i < 8; ++i) frames.sensors[0].push_back(static_cast<float>(i));
        const Bytes message = tesmar::rawPayload(0x01, 0x00, 32, tesmar::rawData(0x01, 0x00, frames, 8));
        const uint16_t port = session.udpMonitoringPort();
        Joined sender{std::thread([&] {
            if (!eventually([&] { return reader.isStarted(); }, 5000)) return;
            // As the raw stream does: a moment for the listener that follows the flag.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            tesmar::stream(device, port, {message, message, message});
        })};
        return reader.start(&session, path, kCount, wait);
    }

    // Joined also when the start throws, so that the test fails instead of aborting.
    struct Joined {
        std::thread thread;
        ~Joined() { thread.join(); }
    };

    SimulatedDevice& device;
};

struct SideNames {
    template <class Side>
    static std::string GetName(int) {
        return Side::kName;
    }
};

template <class Side>
class StreamReaderRunTest : public StreamSessionTest {
protected:
    void SetUp() override {
        StreamSessionTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dir.ok());
        side.emplace(device);
        ASSERT_TRUE(connect(true));
    }

    ScratchDirectory dir;
    std::optional<Side> side;
};

using Sides = ::testing::Types<RawSide, TesmarSide>;
TYPED_TEST_SUITE(StreamReaderRunTest, Sides, SideNames);

// The timestamps of a reader's CSV file: the first cell of every row below the title row.
std::vector<long long> timestamps(const std::string& text) {
    std::vector<long long> out;
    bool below = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (below)
            out.push_back(std::stoll(line.substr(0, line.find(';'))));
        else
            below = line.compare(0, 10, "Timestamp;") == 0;
        at = end + 2;
    }
    return out;
}

struct ThrowingWaiter : IWaiter {
    void wait() override { throw 1; }  // not a std::exception, as a host's may be
};

}  // namespace

// The wait function is the host's: one that throws is dropped, as the session's command
// loop does, and the run ends as after any other outcome; so the start returns the run's
// own result (0: every wanted sample came).
TYPED_TEST(StreamReaderRunTest, ThrowingWaitEndsTheRunAsAnyOtherAndTheNextStartWorks) {
    TraceCapture trace;
    std::atomic<int> calls{0};
    const WaitFunction throwing = [&calls] {
        ++calls;
        throw std::runtime_error("no waiter connected");
    };
    ThrowingWaiter waiter;
    typename TypeParam::Reader reader(0);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "wait function" : "waiter");
        const std::string path = this->dir.file("run" + std::to_string(run) + ".csv");
        const Result result = run == 1 ? this->side->run(reader, this->session, path, throwing)
                                       : this->side->run(reader, this->session, path, static_cast<IWaiter*>(&waiter));
        EXPECT_EQ(Result(0u), result);
        EXPECT_FALSE(reader.isStarted());
        EXPECT_EQ(TypeParam::kCount, reader.numReceivedSamples());
        EXPECT_EQ(TypeParam::kCount, timestamps(readFile(path)).size()) << "the file holds what was collected";
        const std::vector<uint8_t> modes = this->modesSent();
        EXPECT_EQ(static_cast<long>(run), std::count(modes.begin(), modes.end(), uint8_t{1}))
            << "the stop command of each run";
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(uint8_t{1}, modes.back());
    }
    EXPECT_GT(calls.load(), 0);
    size_t dropped = 0;
    for (const TraceCapture::Line& line : trace.lines())
        dropped += line.level == 0 && line.text.find(TypeParam::kWaitLocation) != std::string::npos &&
                   line.text.find("the wait function threw; waiting without it") != std::string::npos;
    EXPECT_EQ(2u, dropped) << "the reader's own wait dropped it, once per run";
    const size_t framesBefore = this->device.frames().size();
    EXPECT_EQ(Result(0u), reader.stop()) << "idle: nothing to stop";
    EXPECT_EQ(framesBefore, this->device.frames().size());
}

// The timestamps are calendar times: a second run is stamped from its own start, never
// continued from the first, whose last frames may even have been dropped over the limit.
TYPED_TEST(StreamReaderRunTest, EverySuccessfulStartTakesTheClockAnew) {
    typename TypeParam::Reader reader(0);
    const std::string first = this->dir.file("first.csv"), second = this->dir.file("second.csv");
    ASSERT_EQ(Result(0u), this->side->run(reader, this->session, first, WaitFunction()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const long long before = static_cast<long long>(std::time(nullptr));
    ASSERT_EQ(Result(0u), this->side->run(reader, this->session, second, WaitFunction()));
    const long long after = static_cast<long long>(std::time(nullptr));
    const std::vector<long long> a = timestamps(readFile(first)), b = timestamps(readFile(second));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(0, b.front() % 1000000) << "a whole second";
    EXPECT_GE(b.front() / 1000000, before) << "of the second run's own start";
    EXPECT_LE(b.front() / 1000000, after);
    EXPECT_GE(b.front() - a.front(), 1000000) << "not continued from the first run";
}
