#include "acquisition/raw_data_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "acquisition/device_parameters.h"
#include "acquisition/kiv_cmd_start_raw_data.h"
#include "acquisition/zarn_export.h"
#include "acquisition/zarn_trace.h"
#include "core/callback_handler.h"
#include "core/trace.h"
#include "kivUtilities/icore.h"
#include "platform/thread.h"
#include "zarn/core.h"
#include "zarn/datasource.h"
#include "zarn/device.h"

namespace kivUtilities {
namespace {

constexpr const char* kStart = "kivUtilities::CRawDataReader::start";
constexpr const char* kStop = "kivUtilities::CRawDataReader::stop";
constexpr const char* kReceive = "kivUtilities::CRawDataReader::onRxMeasureStream";
constexpr const char* kWait = "kivUtilities::CRawDataReader::waitSynchronous";
constexpr const char* kWriteCsv = "kivUtilities::CRawDataReader::writeCSV";
constexpr const char* kInitZarn = "kivUtilities::CRawDataReader::initZarn";
constexpr const char* kWriteZarn = "kivUtilities::CRawDataReader::writeZarn";
constexpr const char* kReleaseZarn = "kivUtilities::CRawDataReader::releaseZarn";
constexpr uint32_t kFormatCsv = 0;
constexpr uint32_t kFormatZarn = 1;
constexpr int kPollSleepMs = 10;
constexpr uint32_t kZarnBlockMs = 40;
constexpr float kFullScale = 1.0f / 32768.0f;

Result failure(const char* function, uint32_t code) {
    KIV_TRACE_ERROR_CODE(function, code);
    return Result(code);
}

Result failure(const char* function, const Result& result) {
    KIV_TRACE_ERROR_CODE(function, static_cast<uint32_t>(result.code()));
    return result;
}

bool isFailure(const Result& result) { return result.isError(); }

// A session held in use for the length of a scope, or none when it is gone.
class SessionUse {
public:
    explicit SessionUse(const std::shared_ptr<CKiv::Lifetime>& lifetime)
        : lifetime_(lifetime), session_(lifetime ? lifetime->acquire() : nullptr) {}
    ~SessionUse() {
        if (session_) lifetime_->release();
    }
    SessionUse(const SessionUse&) = delete;
    SessionUse& operator=(const SessionUse&) = delete;
    CKiv* get() const { return session_; }

private:
    std::shared_ptr<CKiv::Lifetime> lifetime_;
    CKiv* session_;
};

uint32_t runStreamCommand(CKiv& session, std::shared_ptr<CAbstractKivCmd> command, const WaitFunction& wait) {
    session.setupCommand(command.get());
    return session.runCommandSynchronous(command, wait);
}

}  // namespace

class CRawDataReader::StreamListener : public CKivMessageDispatcher::AbstractListener {
public:
    explicit StreamListener(CRawDataReader& reader) : reader_(reader) {}
    bool accepts(const CKivMessageInstance& message) override { return message.id == kMeasureStreamId; }
    void handle(const CKivMessageInstance& message) override {
        reader_.onRxMeasureStream(static_cast<int16_t>(message.index), message.payload.data(),
                                  message.payload.size());
    }

private:
    CRawDataReader& reader_;
};

CKivMessageDispatcher::AbstractListener& CRawDataReader::streamListener() { return *streamListener_; }

IRawData* newRawDataReader(int32_t fileFormat) { return new CRawDataReader(static_cast<uint32_t>(fileFormat)); }

IRawData* IRawData::create(uint32_t fileFormat) {
    ICore* core = ICore::instance();
    return core ? core->createKivRawData(static_cast<int32_t>(fileFormat)) : nullptr;
}

CRawDataReader::CRawDataReader(uint32_t fileFormat, int64_t timeoutMs)
    : streamListener_(std::make_unique<StreamListener>(*this)), timeoutMs(timeoutMs), fileFormat_(fileFormat) {
    csvWriter.writeBom = true;
    csvWriter.timestampFormat = 1;
}

CRawDataReader::~CRawDataReader() {
    if (registeredWith_) {
        SessionUse use(kivLifetime_);
        // Gone with its session, the dispatcher calls nobody any more.
        if (use.get()) registeredWith_->removeListener(streamListener_.get());
        registeredWith_ = nullptr;
    }
    releaseZarn(ruk::zarn::Core::Delete);
}

void CRawDataReader::setCSVParameters(const CsvParameters& parameters) {
    csvWriter.columnSeparator = parameters.columnSeparator;
    csvWriter.decimalPoint = parameters.decimalPoint;
    csvWriter.timestampFormat = parameters.timestampFormat;
    headerContent = parameters.headerContent;
}

void CRawDataReader::setZarnParameters(const ZarnParameters& parameters) { zarnParameters = parameters; }

int64_t CRawDataReader::steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Result CRawDataReader::checkFileFormat() const {
    if (fileFormat_ != kFormatCsv && fileFormat_ != kFormatZarn) return Result(ResultCode::ERR_INVALID_ARGUMENT);
    return Result(0);
}

// ---- the start forms --------------------------------------------------------------------

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, IRawDataListener* dataListener,
                             IErrorListener* errorListener, IWaiter* waiter) {
    // The adapters hold the pointers of this call: a later run never calls them.
    RawDataFunction data = [dataListener](int64_t timestampUs, float value) {
        if (dataListener) dataListener->onRawData(timestampUs, value);
    };
    ErrorFunction error = [errorListener](Result result) {
        if (errorListener) errorListener->error(result);
    };
    return start(kiv, channel, rate, std::move(data), std::move(error), [waiter] {
        if (waiter) waiter->wait();
    });
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             IErrorListener* errorListener, IWaiter* waiter) {
    ErrorFunction error = [errorListener](Result result) {
        if (errorListener) errorListener->error(result);
    };
    return start(kiv, channel, rate, fileName, std::move(error), [waiter] {
        if (waiter) waiter->wait();
    });
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             uint64_t numSamples, IWaiter* waiter) {
    WaitFunction wait;
    if (waiter) wait = [waiter] { waiter->wait(); };
    return start(kiv, channel, rate, fileName, numSamples, std::move(wait));
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, RawDataFunction dataFunction,
                             ErrorFunction errorFunction, WaitFunction waitFunction) {
    Callbacks callbacks{std::move(dataFunction), std::move(errorFunction)};
    const Result result = startRun(kiv, channel, rate, std::string(), 0, std::move(callbacks), std::move(waitFunction));
    if (result.code() != 0) KIV_TRACE_ERROR_CODE(kStart, static_cast<uint32_t>(result.code()));
    return result;
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             ErrorFunction errorFunction, WaitFunction waitFunction) {
    return startRun(kiv, channel, rate, fileName, 0, Callbacks{RawDataFunction(), std::move(errorFunction)},
                    std::move(waitFunction));
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             uint64_t numSamples, WaitFunction waitFunction) {
    return startRun(kiv, channel, rate, fileName, numSamples, Callbacks(), std::move(waitFunction));
}

Result CRawDataReader::startRun(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                                uint64_t numSamples, Callbacks callbacks, WaitFunction waitFunction) {
    if (isFailure(checkFileFormat())) return failure(kStart, ResultCode::ERR_INVALID_ARGUMENT);
    if (started.load()) return failure(kStart, ResultCode::ERR_NOT_POSSIBLE);
    if (!kiv) return failure(kStart, ResultCode::ERR_INVALID_ARGUMENT);
    if (!kiv->isConnected()) return failure(kStart, ResultCode::ERR_NOT_CONNECTED);
    CKiv* cast = dynamic_cast<CKiv*>(kiv);
    if (!cast) return failure(kStart, ResultCode::ERR_INTERNAL_ERROR);
    SessionUse use(cast->lifetime());
    CKiv* session = use.get();
    if (!session) return failure(kStart, ResultCode::ERR_NOT_CONNECTED);
    // Before any file is touched: a start that the command would refuse must not empty
    // or create the host's file.
    if (uint32_t code = CKivCmdStartRawData::checkArguments(channel, rate)) return failure(kStart, code);
    currentKiv = session;

    if (fileFormat_ == kFormatCsv) {
        if (!fileName.empty()) {
            csvWriter.fileName = fileName;
            const Result opened = csvWriter.open();
            if (isFailure(opened)) return failure(kStart, opened);
            csvWriter.close();
        }
    } else {
        // The run's rate decides the block size of the file begun here.
        const Result prepared = initZarn(fileName, channel);
        if (isFailure(prepared)) return failure(kStart, prepared);
    }

    auto command = std::make_shared<CKivCmdStartRawData>(&session->commStack());
    command->channel = channel;
    command->sampleRate = rate;
    const uint32_t code = runStreamCommand(*session, command, waitFunction);
    if (code != 0) {
        if (fileFormat_ == kFormatZarn) releaseZarn(ruk::zarn::Core::Delete);
        return failure(kStart, code);
    }

    // Only now does the run replace anything of the previous one.
    outputPath = fileName;
    sampleLimit = numSamples;
    sampleRate = rate;
    receivedSamples.store(0);
    samples.clear();
    // Every run takes the clock anew at its first message.
    nextTimestampUs = 0;
    run_ = std::move(callbacks);
    stopRequested.store(false);
    started.store(true);
    kivLifetime_ = session->lifetime();
    registeredWith_ = &session->commStack().dispatcher();
    registeredWith_->addListener(streamListener_.get());

    if (numSamples == 0) return Result(0);

    const Result waited = waitSynchronous(*session, waitFunction);
    registeredWith_->removeListener(streamListener_.get());
    registeredWith_ = nullptr;
    started.store(false);
    const Result finished = finishRun(*session, waitFunction);
    if (finished.code() != 0) return failure(kStart, finished);
    return waited;
}

Result CRawDataReader::waitSynchronous(CKiv& session, const WaitFunction& waitFunction) {
    lastReceiveNs.store(steadyNowNs());
    bool timedOut = false;
    uint64_t lastProgress = 0;
    CCallBackHandler& callbacks = CCallBackHandler::instance();
    const int64_t timeoutNs = timeoutMs * 1000000;
    while (!stopRequested.load() && !timedOut) {
        if (sampleLimit != 0) {
            const uint64_t progress = receivedSamples.load() * 100 / sampleLimit;
            if (progress != lastProgress) {
                session.reportProgress(static_cast<int8_t>(progress));
                lastProgress = progress;
            }
        }
        callbacks.processQueue();
        timedOut = steadyNowNs() - lastReceiveNs.load() > timeoutNs;
        if (waitFunction)
            waitFunction();
        else
            platform::sleepFor(kPollSleepMs);
    }
    callbacks.processQueue();
    if (timedOut) return failure(kWait, ResultCode::ERR_TIME_OUT);
    return Result(0);
}

Result CRawDataReader::finishRun(CKiv& session, const WaitFunction& waitFunction) {
    const uint32_t stopCode =
        runStreamCommand(session, std::make_shared<CKivCmdStopRawData>(&session.commStack()), waitFunction);
    // What was collected is written also when the device did not take the stop.
    const Result written = writeOutput();
    if (stopCode != 0) return Result(stopCode);
    return written;
}

Result CRawDataReader::writeOutput() {
    const Samples copy = samples;
    if (fileFormat_ == kFormatZarn) {
        if (!zarnFile.isValid()) return Result(0);
        return writeZarn(copy, true);
    }
    if (outputPath.empty()) return Result(0);
    return writeCSV(copy);
}

// ---- stop -------------------------------------------------------------------------------

Result CRawDataReader::stop(IWaiter* waiter) {
    WaitFunction wait;
    if (waiter) wait = [waiter] { waiter->wait(); };
    return stop(std::move(wait));
}

Result CRawDataReader::stop(WaitFunction waitFunction) {
    if (!started.load()) return Result(0);
    if (isFailure(checkFileFormat())) return failure(kStop, ResultCode::ERR_INVALID_ARGUMENT);
    stopRequested.store(true);
    // A synchronous start waits on another thread: it ends its wait and does the rest.
    if (sampleLimit != 0) return Result(0);

    started.store(false);
    SessionUse use(kivLifetime_);
    Result result;
    if (CKiv* session = use.get()) {
        if (registeredWith_) registeredWith_->removeListener(streamListener_.get());
        registeredWith_ = nullptr;
        result = finishRun(*session, waitFunction);
    } else {
        // The session went first: its dispatcher is gone, and so is the device's link;
        // the samples are still the host's.
        registeredWith_ = nullptr;
        writeOutput();
        result = Result(ResultCode::ERR_NOT_CONNECTED);
    }
    if (result.code() != 0) return failure(kStop, result);
    return result;
}

// ---- the stream listener ----------------------------------------------------------------

void CRawDataReader::reportError(const Callbacks& callbacks, const char* text) {
    KIV_TRACE(trace::kError, kReceive, text);
    if (!callbacks.error) return;
    try {
        callbacks.error(Result(ResultCode::ERR_UNKNOWN_ERROR, text));
    } catch (...) {
        KIV_TRACE(trace::kError, kReceive, "The error listener caused an exception");
    }
}

void CRawDataReader::onRxMeasureStream(int16_t, const uint8_t* payload, size_t length) {
    lastReceiveNs.store(steadyNowNs());
    const uint64_t limit = sampleLimit;
    uint64_t received = receivedSamples.load();
    if (stopRequested.load() || (limit != 0 && received >= limit)) {
        if (limit != 0 && received >= limit) stopRequested.store(true);
        return;
    }
    if (payload == nullptr || length < kStreamHeadSize) length = 0;
    // The count is the sender's claim; the bytes that arrived and the record's size bound it.
    const size_t count = length == 0 ? 0 : static_cast<size_t>(payload[4] | (payload[5] << 8));
    const size_t present = length == 0 ? 0 : (length - kStreamHeadSize) / 2;
    const size_t taken = std::min({count, present, kMaxStreamSamples});
    if (taken != count)
        KIV_TRACE(trace::kWarning, kReceive,
                  "Sample count " + std::to_string(count) + " clipped to " + std::to_string(taken) + " (payload size " +
                      std::to_string(length) + ")");
    if (taken == 0) return;
    float scale;
    std::memcpy(&scale, payload, sizeof scale);
    if (nextTimestampUs == 0) nextTimestampUs = static_cast<int64_t>(std::time(nullptr)) * 1000000;
    const int64_t step = static_cast<int64_t>(1000000u / sampleRate);
    const uint8_t* bytes = payload + kStreamHeadSize;
    for (size_t i = 0; i < taken; ++i) {
        if (limit != 0 && received >= limit) {
            stopRequested.store(true);
            break;
        }
        const int16_t raw = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        const float value = static_cast<float>(raw) * scale * kFullScale;
        if (run_.data) {
            try {
                run_.data(nextTimestampUs, value);
            } catch (...) {
                reportError(run_, "The raw data listener caused an exception");
            }
        } else {
            try {
                samples.push_back(Sample{nextTimestampUs, value});
            } catch (...) {
                reportError(run_, "Storing the values caused an exception (out of memory?)");
            }
        }
        ++received;
        nextTimestampUs += step;
    }
    receivedSamples.store(received);
}

// ---- file output ------------------------------------------------------------------------

Result CRawDataReader::writeCSV(const Samples& rows) {
    const Result opened = csvWriter.open();
    if (isFailure(opened)) return failure(kWriteCsv, opened);
    std::ostream& out = csvWriter.stream;
    if (!headerContent.empty()) {
        out << headerContent << csvWriter.columnSeparator << csvWriter.lineEnd;
        out.flush();
    }
    csvWriter.writeCell("Timestamp");
    csvWriter.writeCell("Value");
    out << csvWriter.lineEnd;
    out.flush();
    for (const Sample& sample : rows) {
        csvWriter.writeTimestamp(static_cast<uint64_t>(sample.timestampUs));
        csvWriter.writeFloat(sample.value);
        out << csvWriter.lineEnd;
        out.flush();
    }
    const bool failed = out.fail();
    csvWriter.close();
    if (failed || out.fail()) return failure(kWriteCsv, ResultCode::ERR_FILE_WRITE);
    return Result(0);
}

size_t CRawDataReader::zarnBlockSize(uint32_t rate) {
    return std::max<size_t>(1, static_cast<size_t>(rate) * kZarnBlockMs / 1000);
}

Result CRawDataReader::initZarn(const std::string& fileName, uint8_t channel) {
    DeviceParameters parameters;
    const Result asked = getDeviceParameters(currentKiv, parameters);
    if (isFailure(asked)) return failure(kInitZarn, asked);
    ruk::zarn::Core& core = ruk::zarn::Core::instance();
    installZarnTrace();
    // A file still open from an earlier run would keep its path registered.
    releaseZarn(ruk::zarn::Core::Delete);
    zarnFile = core.newFile(fileName, zarnFileInfo(zarnParameters, Zarn::DATA_RAW));
    if (!zarnFile.isValid()) return failure(kInitZarn, ResultCode::ERR_FILE_ERROR);
    ruk::zarn::Device device;
    if (addZarnDevice(zarnFile, parameters, "Raw device", device) != 0) {
        zarnFile = ruk::zarn::File();
        return failure(kInitZarn, ResultCode::ERR_FILE_ERROR);
    }
    ruk::zarn::DataSource source = device.addDataSource(channel, "Sensor " + std::to_string(channel), Zarn::DATA_RAW,
                                                        Zarn::DIMENSION_ACCELERATION);
    if (source.isValid()) zarnTrack = source.dataTrack<ruk::zarn::RawData>();
    if (!source.isValid() || !zarnTrack.isValid()) {
        releaseZarn(ruk::zarn::Core::Delete);
        return failure(kInitZarn, ResultCode::ERR_FILE_ERROR);
    }
    return Result(0);
}

Result CRawDataReader::writeZarn(const Samples& rows, bool release) {
    if (!zarnFile.isValid()) return failure(kWriteZarn, ResultCode::ERR_INVALID_FILE);
    const size_t blockSize = zarnBlockSize(sampleRate);
    ruk::zarn::RawData block;
    for (size_t first = 0; first < rows.size(); first += blockSize) {
        const size_t end = std::min(rows.size(), first + blockSize);
        std::vector<float>& values = block.data();
        values.clear();
        for (size_t i = first; i < end; ++i) values.push_back(rows[i].value);
        block.timestamp(static_cast<uint64_t>(rows[first].timestampUs / 1000));
        block.flags(0);
        if (!zarnTrack.write(block)) {
            KIV_TRACE(trace::kError, kWriteZarn, "Error writing Zarn track");
            // The blocks written so far are the host's data: saved, not deleted.
            releaseZarn(ruk::zarn::Core::Save);
            return failure(kWriteZarn, ResultCode::ERR_FILE_WRITE);
        }
    }
    if (!release) return Result(0);
    return releaseZarn(ruk::zarn::Core::Save);
}

Result CRawDataReader::releaseZarn(int mode) {
    if (!zarnFile.isValid()) return Result(0);
    const bool released = ruk::zarn::Core::instance().releaseFile(zarnFile, mode);
    zarnTrack = ruk::zarn::DataTrack<ruk::zarn::RawData>();
    zarnFile = ruk::zarn::File();
    if (!released) return failure(kReleaseZarn, ResultCode::ERR_FILE_ERROR);
    return Result(0);
}

}  // namespace kivUtilities
