#include "acquisition/raw_data_reader_tesmar.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "acquisition/kiv_cmd_start_raw_data_tesmar.h"
#include "acquisition/kiv_cmd_stop_raw_data_tesmar.h"
#include "core/trace.h"
#include "kivUtilities/icore.h"
#include "protocol/message_payloads.h"

namespace kivUtilities {

namespace {

constexpr const char* kStart = "kivUtilities::CRawDataReaderTesmar::start";
constexpr const char* kStop = "kivUtilities::CRawDataReaderTesmar::stop";
constexpr const char* kReceive = "kivUtilities::CRawDataReaderTesmar::onRxMonitoring";
constexpr const char* kWait = "kivUtilities::CRawDataReaderTesmar::waitSynchronous";
constexpr uint32_t kZarnSampleMs = 40;

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
}

}  // namespace

IRawDataTesmar* newRawDataReaderTesmar(int32_t fileFormat) {
    return new CRawDataReaderTesmar(static_cast<uint32_t>(fileFormat));
}

IRawDataTesmar* IRawDataTesmar::create(uint32_t fileFormat) {
    ICore* core = ICore::instance();
    return core ? core->createKivRawDataTesmar(static_cast<int32_t>(fileFormat)) : nullptr;
}

CRawDataReaderTesmar::CRawDataReaderTesmar(uint32_t fileFormat, int64_t timeoutMs)
    : CStreamReaderBase(kTesmarRawId, fileFormat, timeoutMs, {kStart, kStop, kWait}) {
    zarn.framesPerZarnSample = kSampleRate * kZarnSampleMs / 1000;
}

CRawDataReaderTesmar::~CRawDataReaderTesmar() {
    endStream();
    // A probe still open stands for a run that never wrote its file.
    if (probeFile.is_open()) dropProbe(outputPath);
}

void CRawDataReaderTesmar::setCSVParameters(const CsvParameters& parameters) {
    storeCsvParameters(parameters);
}

void CRawDataReaderTesmar::setZarnParameters(const ZarnParameters& parameters) { zarnParameters = parameters; }

// ---- the start forms --------------------------------------------------------------------

Result CRawDataReaderTesmar::start(IKiv* kiv, IRawDataTesmarListener* dataListener, IErrorListener* errorListener,
                                   IWaiter* waiter) {
    // The adapters hold the pointers of this call: a later run never calls them.
    RawDataTesmarFunction data = [dataListener](int64_t t, float s1, float s2, float s3, float s4, uint8_t i1,
                                                uint8_t i2) {
        if (dataListener) dataListener->onRawData(t, s1, s2, s3, s4, i1, i2);
    };
    return start(kiv, std::move(data), errorAdapter(errorListener), waiterAdapter(waiter));
}

Result CRawDataReaderTesmar::start(IKiv* kiv, const std::string& fileName, uint64_t numSamples, IWaiter* waiter) {
    WaitFunction wait;
    if (waiter) wait = [waiter] { waiter->wait(); };
    return start(kiv, fileName, numSamples, std::move(wait));
}

Result CRawDataReaderTesmar::start(IKiv* kiv, const std::string& fileName, IErrorListener* errorListener,
                                   IWaiter* waiter) {
    return start(kiv, fileName, errorAdapter(errorListener), waiterAdapter(waiter));
}

Result CRawDataReaderTesmar::start(IKiv* kiv, RawDataTesmarFunction dataFunction, ErrorFunction errorFunction,
                                   WaitFunction waitFunction) {
    const Result result =
        startStream(kiv, std::string(), 0, Callbacks{std::move(dataFunction), std::move(errorFunction)}, waitFunction);
    if (result.code() != 0) KIV_TRACE_ERROR_CODE(kStart, static_cast<uint32_t>(result.code()));
    return result;
}

Result CRawDataReaderTesmar::start(IKiv* kiv, const std::string& fileName, ErrorFunction errorFunction,
                                   WaitFunction waitFunction) {
    return startStream(kiv, fileName, 0, Callbacks{RawDataTesmarFunction(), std::move(errorFunction)}, waitFunction);
}

Result CRawDataReaderTesmar::start(IKiv* kiv, const std::string& fileName, uint64_t numSamples,
                                   WaitFunction waitFunction) {
    return startStream(kiv, fileName, numSamples, Callbacks(), waitFunction);
}

Result CRawDataReaderTesmar::startStream(IKiv* kiv, const std::string& fileName, uint64_t numSamples,
                                         Callbacks callbacks, const WaitFunction& waitFunction) {
    pendingPath_ = fileName;
    return startRun(kiv, fileName, numSamples, waitFunction, [&] {
        collected_.clear();
        run_ = std::move(callbacks);
    });
}

Result CRawDataReaderTesmar::prepareOutput(const std::string& fileName) {
    if (fileFormat_ == kFormatCsv) return probeCsv(fileName);
    // The Zarn file is made at the end; until then the path is held by an empty file.
    if (fileName.empty() || probeFile.is_open()) return Result(ResultCode::ERR_FILE_ERROR);
    probeFile.clear();
    probeFile.open(fileName, std::ios::binary | std::ios::trunc);
    if (!probeFile.is_open()) {
        probeFile.clear();
        return Result(ResultCode::ERR_FILE_ERROR);
    }
    return Result(0);
}

std::shared_ptr<CAbstractKivCmd> CRawDataReaderTesmar::startCommand(CKiv& session) {
    return std::make_shared<CKivCmdStartRawDataTesmar>(&session.commStack());
}

std::shared_ptr<CAbstractKivCmd> CRawDataReaderTesmar::stopCommand(CKiv& session) {
    return std::make_shared<CKivCmdStopRawDataTesmar>(&session.commStack());
}

void CRawDataReaderTesmar::discardOutput() {
    if (fileFormat_ == kFormatZarn) dropProbe(pendingPath_);
}

void CRawDataReaderTesmar::dropProbe(const std::string& path) {
    probeFile.close();
    probeFile.clear();
    removeQuietly(path);
}

Result CRawDataReaderTesmar::writeOutput() {
    if (outputPath.empty()) return Result(0);
    const TesmarRun copy = collected_;
    if (fileFormat_ == kFormatCsv) return writeTesmarCsv(csvWriter, headerContent, copy);
    // Closed on every path, so that no later start finds it still open.
    probeFile.close();
    probeFile.clear();
    Result r = zarn.initZarn(outputPath, copy, zarnParameters);
    if (r.code() == 0) r = zarn.writeZarn(copy.timestamps, copy.completeFrames());
    // The saved file has replaced the probe; after a failure nothing stands at the path.
    if (r.code() != 0) removeQuietly(outputPath);
    return r;
}

// ---- stop -------------------------------------------------------------------------------

Result CRawDataReaderTesmar::stop(IWaiter* waiter) {
    WaitFunction wait;
    if (waiter) wait = [waiter] { waiter->wait(); };
    return stop(std::move(wait));
}

Result CRawDataReaderTesmar::stop(WaitFunction waitFunction) { return stopRun(waitFunction); }

// ---- the stream listener ----------------------------------------------------------------

void CRawDataReaderTesmar::channelValues(int& position, const nKIV::TesmarRawPayload& payload,
                                         std::vector<float>& values) {
    if (position < 0) return;
    uint32_t at = static_cast<uint32_t>(position);
    const uint32_t size = std::min<uint32_t>(payload.byteCount, nKIV::TesmarRawPayload::kMaxBytes);
    appendTesmarFloats(payload.bytes, size, at, frameCount, values);
    position = static_cast<int>(at);
}

void CRawDataReaderTesmar::onRxMonitoring(int16_t, const uint8_t* payload, size_t length) {
    if (noteMessage()) return;
    const TesmarLayout layout = tesmarLayout(payload, length);
    if (layout.clipped())
        KIV_TRACE(trace::kWarning, kReceive,
                  "Data size " + std::to_string(layout.announcedSize) + " clipped to " +
                      std::to_string(layout.dataSize) + " (payload size " + std::to_string(length) + ")");
    frameCount = layout.frameCount;
    if (frameCount == 0) return;
    takeClockIfUnset();
    const int64_t first = nextTimestampUs;
    nextTimestampUs += static_cast<int64_t>(frameCount) * (1000000 / kSampleRate);
    splitTesmarMessage(payload, layout, message_);
    deliver(message_, frameCount, first);
}

void CRawDataReaderTesmar::deliver(const TesmarChannels& m, uint32_t frames, int64_t firstTimestampUs) {
    constexpr int64_t step = 1000000 / kSampleRate;
    uint64_t received = receivedSamples.load();
    // Frames over the limit are neither delivered nor counted; the next message ends the run.
    uint32_t taken = frames;
    if (sampleLimit != 0) taken = received >= sampleLimit ? 0 : static_cast<uint32_t>(std::min<uint64_t>(frames, sampleLimit - received));
    // A channel that the message lacks reads as zero.
    static const float kNoSensor[kTesmarMaxDataBytes] = {};
    static const uint8_t kNoInput[kTesmarMaxDataBytes] = {};
    const float* sensors[kTesmarSensors];
    const uint8_t* inputs[kTesmarInputs];
    for (int s = 0; s < kTesmarSensors; ++s) sensors[s] = m.sensors[s].empty() ? kNoSensor : m.sensors[s].data();
    for (int n = 0; n < kTesmarInputs; ++n) inputs[n] = m.inputs[n].empty() ? kNoInput : m.inputs[n].data();
    for (uint32_t i = 0; i < taken; ++i) {
        const int64_t t = firstTimestampUs + static_cast<int64_t>(i) * step;
        if (run_.data) {
            try {
                run_.data(t, sensors[0][i], sensors[1][i], sensors[2][i], sensors[3][i], inputs[0][i], inputs[1][i]);
            } catch (...) {
                reportListenerError(run_.error, kReceive, "The raw data listener caused an exception");
            }
        } else {
            try {
                collected_.timestamps.push_back(t);
                for (int s = 0; s < kTesmarSensors; ++s)
                    if (!m.sensors[s].empty()) collected_.channels.sensors[s].push_back(m.sensors[s][i]);
                for (int n = 0; n < kTesmarInputs; ++n)
                    if (!m.inputs[n].empty()) collected_.channels.inputs[n].push_back(m.inputs[n][i]);
            } catch (...) {
                reportListenerError(run_.error, kReceive, "Storing the values caused an exception (out of memory?)");
            }
        }
    }
    receivedSamples.store(received + taken);
}

}  // namespace kivUtilities
