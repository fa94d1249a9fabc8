// The spectrum and FIR-filter commands and the spectrum reader against a simulated
// Standard device that sends its spectra in fragments.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "acquisition/kiv_cmd_start_spectrum.h"
#include "acquisition/kiv_cmd_write_measurement_fir_filter.h"
#include "acquisition/spectrum_reader.h"
#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "session/commands/command_test_util.h"
#include "stream_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr uint16_t kDoMeasure = 50;
constexpr uint16_t kSetMeasureFir = 52;
constexpr uint16_t kSpectrum = 201;

struct Received {
    std::mutex mutex;
    std::vector<std::vector<float>> lines;
    std::vector<std::pair<float, float>> headers;

    ISpectrum::SpectrumFunction function() {
        return [this](float h1, float h2, const float* values, uint16_t count) {
            std::lock_guard<std::mutex> lock(mutex);
            headers.emplace_back(h1, h2);
            lines.emplace_back(values, values + count);
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.size();
    }
};

class SpectrumDeviceTest : public StreamSessionTest {
protected:
    void SetUp() override {
        StreamSessionTest::SetUp();
        if (IsSkipped()) return;
        for (uint16_t id : {tesmar::kSetMode, kSetMeasureFir, tesmar::kSelectProtocol})
            device.always(id, 0, Action::ack(id, 0, 0));
        for (uint16_t i = 0; i < 4; ++i) device.always(kDoMeasure, i, Action::ack(kDoMeasure, i, 0));
    }
    // The fragments of one spectrum, sent as the device does after the start.
    void sendSpectrum(const std::vector<size_t>& sizes, float h1 = 1.5f, float h2 = 2.5f, float first = 0.0f) {
        Bytes bytes;
        float v = first;
        for (size_t n = 0; n < sizes.size(); ++n) {
            std::vector<float> values;
            for (size_t i = 0; i < sizes[n]; ++i) values.push_back(v++);
            const Bytes fragment = frames::frame(kSpectrum, 0,
                                                 frames::spectrumFragment(static_cast<uint8_t>(n),
                                                                          static_cast<uint8_t>(sizes.size()), values, h1, h2));
            bytes.insert(bytes.end(), fragment.begin(), fragment.end());
        }
        device.sendToClient(bytes);
    }
    // Connected, and the reader started on channel 1 with `received` as its function.
    ::testing::AssertionResult started() {
        if (!connect()) return ::testing::AssertionFailure() << "connect failed";
        const Result r = reader.start(&session, 1, received.function());
        if (r.code() != 0) return ::testing::AssertionFailure() << "start failed: " << r.code();
        return ::testing::AssertionSuccess();
    }

    Received received;  // outlives the reader, whose stream calls into it
    CSpectrumReader impl;
    ISpectrum& reader = impl;
};

Bytes measurePayload(uint16_t mode, uint16_t flags, float start, uint32_t low, uint16_t high) {
    Bytes b;
    frames::putU16(b, mode);
    frames::putU16(b, flags);
    frames::putU32(b, 0);
    frames::putF32(b, start);
    frames::putU32(b, low);
    frames::putU16(b, high);
    frames::putU16(b, 0);
    return b;
}

}  // namespace

// ---- commands -------------------------------------------------------------------------

TEST_F(SpectrumDeviceTest, StartSequenceAndProgress) {
    for (bool udp : {true, false}) {
        SCOPED_TRACE(udp ? "with UDP monitoring" : "without");
        SimulatedDevice d;
        answerProbes(d);
        for (uint16_t id : {tesmar::kSetMode, kSetMeasureFir, tesmar::kSelectProtocol}) d.always(id, 0, Action::ack(id, 0, 0));
        d.always(kDoMeasure, 2, Action::ack(kDoMeasure, 2, 0));
        CKiv s{fastSessionTimings()};
        ASSERT_EQ(Result(0u), s.connect("127.0.0.1", d.port(), udp, WaitFunction()));
        const size_t before = d.frames().size();
        auto cmd = std::make_shared<CKivCmdStartSpectrum>(&s.commStack());
        s.setupCommand(cmd.get());
        ProgressLog progress;
        cmd->progressFunction = progress.function();
        cmd->channelIndex = 2;
        cmd->firFilter = {1, -2, 3};
        cmd->measureSettings.flags = 0x0043;
        cmd->measureSettings.startFrequency = 12.5f;
        cmd->measureSettings.resolutionLow = 0x10;
        cmd->measureSettings.resolutionHigh = 2;
        std::shared_ptr<CAbstractKivCmd> base = cmd;
        ASSERT_EQ(0u, s.runCommandSynchronous(base, WaitFunction()));
        std::vector<LoggedFrame> frames = d.frames();
        frames.erase(frames.begin(), frames.begin() + static_cast<long>(before));
        std::vector<uint16_t> ids;
        for (const LoggedFrame& f : frames) ids.push_back(f.id);
        EXPECT_EQ(udp ? (std::vector<uint16_t>{34, 50, 52, 63, 50}) : (std::vector<uint16_t>{34, 50, 52, 50}), ids);
        EXPECT_EQ((Bytes{3, 0, 0, 0}), frames[0].payload);
        EXPECT_EQ(2, frames[1].index);
        EXPECT_EQ(Bytes(20, 0), frames[1].payload);
        Bytes fir(224, 0);
        fir[0] = 3;
        fir[2] = 1;
        fir[4] = 0xFE;
        fir[5] = 0xFF;
        fir[6] = 3;
        EXPECT_EQ(0, frames[2].index);
        EXPECT_EQ(fir, frames[2].payload);
        EXPECT_EQ(2, frames.back().index);
        EXPECT_EQ(measurePayload(1, 0x0043, 12.5f, 0x10, 2), frames.back().payload);
        EXPECT_EQ(udp ? (std::vector<uint32_t>{0, 20, 40, 60, 80, 100}) : (std::vector<uint32_t>{0, 20, 40, 60, 100}),
                  progress.get());
    }
}

TEST_F(SpectrumDeviceTest, ChannelIndexAboveThree_RefusedBeforeTheModeChange) {
    ASSERT_TRUE(connect());
    auto cmd = std::make_shared<CKivCmdStartSpectrum>(&session.commStack());
    cmd->channelIndex = 4;
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, run(cmd));
    EXPECT_TRUE(sent().empty());
}

TEST_F(SpectrumDeviceTest, RefusedMeasurementOff_EndsAfterProgress40WithoutTheFilter) {
    device.always(kDoMeasure, 0, Action::ack(kDoMeasure, 0, -2));
    ASSERT_TRUE(connect());
    auto cmd = std::make_shared<CKivCmdStartSpectrum>(&session.commStack());
    session.setupCommand(cmd.get());
    ProgressLog progress;
    cmd->progressFunction = progress.function();
    std::shared_ptr<CAbstractKivCmd> base = cmd;
    EXPECT_EQ(0x80000023u, session.runCommandSynchronous(base, WaitFunction()));
    EXPECT_EQ((std::vector<uint16_t>{34, 50}), sentIds());
    EXPECT_EQ((std::vector<uint32_t>{0, 20, 40}), progress.get());
}

TEST_F(SpectrumDeviceTest, FirFilterCoefficientLimit) {
    ASSERT_TRUE(connect());
    auto cmd = std::make_shared<CKivCmdWriteMeasurementFirFilter>(&session.commStack());
    std::vector<int16_t> full(111);
    for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<int16_t>(i + 1);
    ASSERT_EQ(0u, cmd->setFilterCoefficients(full));
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, cmd->setFilterCoefficients(std::vector<int16_t>(112, 9)));
    EXPECT_EQ(full, cmd->coefficients);
    ASSERT_EQ(0u, run(cmd));
    ASSERT_EQ(1u, sent().size());
    const Bytes payload = sent()[0].payload;
    ASSERT_EQ(224u, payload.size());
    EXPECT_EQ(111, u16At(payload, 0));
    for (size_t i = 0; i < 111; ++i) EXPECT_EQ(i + 1, u16At(payload, 2 + 2 * i));
}

TEST_F(SpectrumDeviceTest, StopCommand_OnlyReturnsToSupervise) {
    ASSERT_TRUE(connect());
    EXPECT_EQ(0u, run(std::make_shared<CKivCmdStopSpectrum>(&session.commStack())));
    EXPECT_EQ((std::vector<uint16_t>{34}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{1}), modesSent());
}

// ---- reader ---------------------------------------------------------------------------

TEST(SpectrumReaderValues, ResolutionTable) {
    CSpectrumReader impl;
    ISpectrum& reader = impl;
    EXPECT_EQ(24.414f, reader.frequencyResolution(0));
    EXPECT_EQ(162.125f, reader.bandWidth(8));
    EXPECT_EQ(5187.99f, reader.bandWidth(2));
    EXPECT_EQ(0.191f, reader.frequencyResolution(8));
    for (int index : {-1, 9, 1000}) {
        EXPECT_EQ(0.0f, reader.frequencyResolution(index));
        EXPECT_EQ(0.0f, reader.bandWidth(index));
        EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, reader.setFrequencyResolution(index).code());
    }
}

TEST(SpectrumReaderValues, ArgumentChecks) {
    CSpectrumReader impl;
    ISpectrum& reader = impl;
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, reader.setIntegration(3).code());
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, reader.setFirFilter(std::vector<int16_t>(112)).code());
    EXPECT_EQ(0u, impl.measureFlags());
    EXPECT_EQ(Result(0u), reader.setIntegration(2));
    EXPECT_EQ(0x0041, impl.measureFlags());
    EXPECT_EQ(Result(0u), reader.setFftMode(2));
    EXPECT_EQ(0x0041, impl.measureFlags());
    EXPECT_EQ(Result(0u), reader.setFftMode(1));
    EXPECT_EQ(Result(0u), reader.setIntegration(1));
    EXPECT_EQ(0x0003, impl.measureFlags());
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, reader.start(nullptr, 1, ISpectrum::SpectrumFunction()).code());
    EXPECT_EQ(Result(0u), reader.stop());
}

// A spectrum that claims more lines than the record holds reaches the host cut to the
// record, never past it.
TEST_F(SpectrumDeviceTest, LineCountAboveTheRecord_IsCutTo1024) {
    ASSERT_TRUE(started());
    nKIV::AssembledSpectrumPayload spectrum{};
    spectrum.valueCount = 2000;
    spectrum.header[0] = 7.0f;
    spectrum.values[1023] = 9.0f;
    TraceCapture capture;
    impl.onRxSpectrum(0, spectrum);
    ASSERT_EQ(1u, received.count());
    EXPECT_EQ(1024u, received.lines[0].size());
    EXPECT_EQ(9.0f, received.lines[0].back());
    EXPECT_EQ(1u, capture.count(1, "Spectrum of 2000 lines cut to 1024 "));
}

TEST_F(SpectrumDeviceTest, FragmentsMakeOneSpectrumWithTheHeaderValues) {
    ASSERT_TRUE(connect());
    ASSERT_EQ(Result(0u), reader.start(&session, 4, received.function()));
    EXPECT_TRUE(reader.isStarted());
    EXPECT_EQ(3, sentOf(kDoMeasure).back().index);
    sendSpectrum({400, 400, 200}, 3.25f, -4.5f);
    ASSERT_TRUE(eventually([&] { return received.count() == 1; }, 2000));
    std::lock_guard<std::mutex> lock(received.mutex);
    ASSERT_EQ(1000u, received.lines[0].size());
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<float>(i), received.lines[0][i]);
    EXPECT_EQ(std::make_pair(3.25f, -4.5f), received.headers[0]);
    EXPECT_EQ(1u, reader.numReceivedSamples());
}

TEST_F(SpectrumDeviceTest, TotalAbove1024_IsDroppedAndTheNextOneComes) {
    ASSERT_TRUE(started());
    sendSpectrum({600, 600});
    sendSpectrum({1024});
    ASSERT_TRUE(eventually([&] { return received.count() == 1; }, 2000));
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(1024u, received.lines[0].size());
    EXPECT_EQ(1u, reader.numReceivedSamples());
}

TEST_F(SpectrumDeviceTest, SettingsGoIntoTheStart) {
    ASSERT_TRUE(connect());
    ASSERT_EQ(Result(0u), reader.setIntegration(2));
    ASSERT_EQ(Result(0u), reader.setFrequencyResolution(3));
    ASSERT_EQ(Result(0u), reader.setStartFrequency(100.0f));
    ASSERT_EQ(Result(0u), reader.setFirFilter({}));
    EXPECT_TRUE(sent().empty());  // stored only while stopped
    ASSERT_EQ(Result(0u), reader.start(&session, 2, ISpectrum::SpectrumFunction()));
    EXPECT_EQ(measurePayload(1, 0x0041, 100.0f, 0x10, 2), sentOf(kDoMeasure).back().payload);
    EXPECT_EQ(1, sentOf(kDoMeasure).back().index);
    EXPECT_EQ(0, u16At(sentOf(kSetMeasureFir).back().payload, 0));
    EXPECT_EQ(Result(0u), reader.stop());
}

TEST_F(SpectrumDeviceTest, StartFrequencyWhileRunning_RestartsAndTheCountStartsAgain) {
    ASSERT_TRUE(started());
    sendSpectrum({10});
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 1; }, 2000));
    mark = device.frames().size();
    ASSERT_EQ(Result(0u), reader.setStartFrequency(50.0f));
    EXPECT_EQ((std::vector<uint16_t>{34, 34, 50, 52, 50}), sentIds());
    EXPECT_EQ((std::vector<uint8_t>{1, 3}), modesSent());
    EXPECT_EQ(50.0f, floatAt(sentOf(kDoMeasure).back().payload, 8));
    EXPECT_EQ(0u, reader.numReceivedSamples());
    EXPECT_TRUE(reader.isStarted());
    sendSpectrum({10});
    EXPECT_TRUE(eventually([&] { return reader.numReceivedSamples() == 1; }, 2000));
}

TEST_F(SpectrumDeviceTest, FirFilterWhileRunning_WritesOnlyTheFilter) {
    ASSERT_TRUE(started());
    sendSpectrum({10});
    ASSERT_TRUE(eventually([&] { return reader.numReceivedSamples() == 1; }, 2000));
    mark = device.frames().size();
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, reader.setFirFilter(std::vector<int16_t>(112, 1)).code());
    EXPECT_TRUE(sent().empty());
    ASSERT_EQ(Result(0u), reader.setFirFilter({5, 6}));
    EXPECT_EQ((std::vector<uint16_t>{52}), sentIds());
    sendSpectrum({10});
    EXPECT_TRUE(eventually([&] { return reader.numReceivedSamples() == 2; }, 2000));
}

TEST_F(SpectrumDeviceTest, SecondStart_IsRefusedAndTheRunningStreamKeepsItsFunction) {
    ASSERT_TRUE(connect());
    Received second;
    ASSERT_EQ(Result(0u), reader.start(&session, 1, received.function()));
    mark = device.frames().size();
    EXPECT_EQ(ResultCode::ERR_NOT_POSSIBLE, reader.start(&session, 2, second.function()).code());
    EXPECT_TRUE(sent().empty());
    sendSpectrum({10});
    ASSERT_TRUE(eventually([&] { return received.count() == 1; }, 2000));
    EXPECT_EQ(0u, second.count());
    EXPECT_EQ(Result(0u), reader.stop());
}

TEST_F(SpectrumDeviceTest, ThrowingDataFunction_ReportsToTheErrorFunctionAndGoesOn) {
    ASSERT_TRUE(connect());
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<Result> errors;
    CSpectrumReader own;  // after the functions' captures, so that it goes first
    ISpectrum& ownReader = own;
    ASSERT_EQ(Result(0u), ownReader.start(
                              &session, 1,
                              [&](float, float, const float*, uint16_t) {
                                  if (calls.fetch_add(1) == 0) throw std::runtime_error("host");
                              },
                              [&](Result r) {
                                  std::lock_guard<std::mutex> lock(mutex);
                                  errors.push_back(r);
                              }));
    sendSpectrum({10});
    sendSpectrum({10});
    ASSERT_TRUE(eventually([&] { return calls.load() == 2; }, 2000));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(ResultCode::ERR_UNKNOWN_ERROR, errors[0].code());
    EXPECT_EQ("The spectrum listener caused an exception", errors[0].text());
}

TEST_F(SpectrumDeviceTest, ListenerStart_CopiesTheLinesIntoTheListener) {
    struct Listener : ISpectrumListener {
        std::atomic<size_t> size{0};
        void onSpectrum(float, float, const std::vector<float>& lines) override { size = lines.size(); }
    } listener;
    ASSERT_TRUE(connect());
    ASSERT_EQ(Result(0u), reader.start(&session, 1, &listener, nullptr, nullptr));
    sendSpectrum({7, 5});
    EXPECT_TRUE(eventually([&] { return listener.size.load() == 12; }, 2000));
    ASSERT_EQ(Result(0u), reader.stop(static_cast<IWaiter*>(nullptr)));
    mark = device.frames().size();
    EXPECT_EQ(Result(0u), reader.stop());
    EXPECT_TRUE(sent().empty());
}

TEST_F(SpectrumDeviceTest, StartRefusals) {
    ASSERT_TRUE(connect());
    for (uint8_t channel : {0, 5})
        EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, reader.start(&session, channel, ISpectrum::SpectrumFunction()).code());
    CKiv unconnected;
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, reader.start(&unconnected, 1, ISpectrum::SpectrumFunction()).code());
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(reader.isStarted());
}

TEST_F(SpectrumDeviceTest, DestroyedWhileStarted_LeavesNoListenerBehind) {
    ASSERT_TRUE(connect());
    Received first;
    {
        CSpectrumReader doomed;
        ISpectrum& doomedReader = doomed;
        ASSERT_EQ(Result(0u), doomedReader.start(&session, 1, first.function()));
    }
    sendSpectrum({10});  // would reach freed memory if the listener stayed
    ASSERT_EQ(Result(0u), reader.start(&session, 1, received.function()));
    sendSpectrum({10});
    EXPECT_TRUE(eventually([&] { return received.count() == 1; }, 2000));
}

TEST_F(SpectrumDeviceTest, ReaderOutlivingItsSession_NeverTouchesIt) {
    auto own = std::make_unique<CKiv>(fastSessionTimings());
    ASSERT_EQ(Result(0u), own->connect("127.0.0.1", device.port(), false, WaitFunction()));
    ASSERT_EQ(Result(0u), reader.start(own.get(), 1, received.function()));
    own.reset();
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, reader.setStartFrequency(3.0f).code());
    EXPECT_FALSE(reader.isStarted());
    EXPECT_EQ(Result(0u), reader.stop());
}
