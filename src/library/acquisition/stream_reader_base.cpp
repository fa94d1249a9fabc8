#include "acquisition/stream_reader_base.h"

#include <chrono>
#include <ctime>

#include "core/callback_handler.h"
#include "core/trace.h"
#include "session/waiter.h"

namespace kivUtilities {

namespace {
constexpr int kPollSleepMs = 10;
}  // namespace

uint32_t runStreamCommand(CKiv& session, std::shared_ptr<CAbstractKivCmd> command, const WaitFunction& wait) {
    session.setupCommand(command.get());
    return session.runCommandSynchronous(command, wait);
}

Result streamFailure(const char* function, uint32_t code) {
    KIV_TRACE_ERROR_CODE(function, code);
    return Result(code);
}

Result streamFailure(const char* function, const Result& result) {
    KIV_TRACE_ERROR_CODE(function, static_cast<uint32_t>(result.code()));
    return result;
}

void reportListenerError(const ErrorFunction& error, const char* location, const char* text) {
    KIV_TRACE(trace::kError, location, text);
    if (!error) return;
    try {
        error(Result(ResultCode::ERR_UNKNOWN_ERROR, text));
    } catch (...) {
        KIV_TRACE(trace::kError, location, "The error listener caused an exception");
    }
}

ErrorFunction errorAdapter(IErrorListener* listener) {
    return [listener](Result result) {
        if (listener) listener->error(result);
    };
}

WaitFunction waiterAdapter(IWaiter* waiter) {
    return [waiter] {
        if (waiter) waiter->wait();
    };
}

// ---- registration -----------------------------------------------------------------------

void StreamRegistration::add(CKiv& session, CKivMessageDispatcher::AbstractListener* listener) {
    lifetime_ = session.lifetime();
    dispatcher_ = &session.commStack().dispatcher();
    listener_ = listener;
    dispatcher_->addListener(listener_);
}

bool StreamRegistration::remove() {
    if (dispatcher_ == nullptr) return true;
    SessionUse use(lifetime_);
    const bool present = use.get() != nullptr;
    if (present) dispatcher_->removeListener(listener_);
    dispatcher_ = nullptr;
    listener_ = nullptr;
    return present;
}

// ---- the run ----------------------------------------------------------------------------

CStreamReaderBase::CStreamReaderBase(uint16_t messageId, uint32_t fileFormat, int64_t timeoutMs, Locations locations)
    : fileFormat_(fileFormat),
      timeoutMs(timeoutMs),
      locations_(locations),
      listener_(messageId, [this](int16_t index, const uint8_t* payload, size_t length) {
          onStreamPayload(index, payload, length);
      }) {
    csvWriter.writeBom = true;
    csvWriter.timestampFormat = 1;
}

void CStreamReaderBase::storeCsvParameters(const CsvParameters& parameters) {
    csvWriter.columnSeparator = parameters.columnSeparator;
    csvWriter.decimalPoint = parameters.decimalPoint;
    csvWriter.timestampFormat = parameters.timestampFormat;
    headerContent = parameters.headerContent;
}

Result CStreamReaderBase::probeCsv(const std::string& fileName) {
    if (fileName.empty()) return Result(0);
    csvWriter.fileName = fileName;
    const Result opened = csvWriter.open();
    if (opened.isError()) return opened;
    csvWriter.close();
    return Result(0);
}

CStreamReaderBase::~CStreamReaderBase() { endStream(); }

void CStreamReaderBase::endStream() { registration_.remove(); }

int64_t CStreamReaderBase::steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Result CStreamReaderBase::checkFileFormat() const {
    if (fileFormat_ != kFormatCsv && fileFormat_ != kFormatZarn) return Result(ResultCode::ERR_INVALID_ARGUMENT);
    return Result(0);
}

bool CStreamReaderBase::noteMessage() {
    lastReceiveNs.store(steadyNowNs());
    if (stopRequested.load()) return true;
    if (!limitReached(receivedSamples.load())) return false;
    stopRequested.store(true);
    return true;
}

void CStreamReaderBase::takeClockIfUnset() {
    if (nextTimestampUs == 0) nextTimestampUs = static_cast<int64_t>(std::time(nullptr)) * 1000000;
}

Result CStreamReaderBase::startRun(IKiv* kiv, const std::string& fileName, uint64_t numSamples,
                                   const WaitFunction& waitFunction, const std::function<void()>& commit) {
    const char* const location = locations_.start;
    if (checkFileFormat().isError()) return streamFailure(location, ResultCode::ERR_INVALID_ARGUMENT);
    if (started.load()) return streamFailure(location, ResultCode::ERR_NOT_POSSIBLE);
    if (!kiv) return streamFailure(location, ResultCode::ERR_INVALID_ARGUMENT);
    if (!kiv->isConnected()) return streamFailure(location, ResultCode::ERR_NOT_CONNECTED);
    CKiv* cast = dynamic_cast<CKiv*>(kiv);
    if (!cast) return streamFailure(location, ResultCode::ERR_INTERNAL_ERROR);
    SessionUse use(cast->lifetime());
    CKiv* session = use.get();
    if (!session) return streamFailure(location, ResultCode::ERR_NOT_CONNECTED);
    // Before any file is touched: a start that the command would refuse must not empty
    // or create the host's file.
    if (uint32_t code = checkArguments()) return streamFailure(location, code);
    currentKiv = session;

    const Result prepared = prepareOutput(fileName);
    if (prepared.isError()) return streamFailure(location, prepared);

    const uint32_t code = runStreamCommand(*session, startCommand(*session), waitFunction);
    if (code != 0) {
        discardOutput();
        return streamFailure(location, code);
    }

    // Only now does the run replace anything of the previous one.
    outputPath = fileName;
    sampleLimit = numSamples;
    receivedSamples.store(0);
    nextTimestampUs = 0;
    commit();
    stopRequested.store(false);
    started.store(true);
    registration_.add(*session, &listener_);

    if (numSamples == 0) return Result(0);

    const Result waited = waitSynchronous(*session, waitFunction);
    registration_.remove();
    started.store(false);
    const Result finished = finishRun(*session, waitFunction);
    if (finished.code() != 0) return streamFailure(location, finished);
    return waited;
}

Result CStreamReaderBase::waitSynchronous(CKiv& session, WaitFunction waitFunction) {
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
        // A wait function that throws is dropped and the wait goes on, as in the session's
        // command loop, so that the run still ends with its stop command and its file.
        waitOnce(waitFunction, kPollSleepMs, locations_.wait);
    }
    callbacks.processQueue();
    if (timedOut) return streamFailure(locations_.wait, ResultCode::ERR_TIME_OUT);
    return Result(0);
}

Result CStreamReaderBase::finishRun(CKiv& session, const WaitFunction& waitFunction) {
    const uint32_t stopCode = runStreamCommand(session, stopCommand(session), waitFunction);
    // What was collected is written also when the device did not take the stop.
    const Result written = writeOutput();
    if (stopCode != 0) return Result(stopCode);
    return written;
}

Result CStreamReaderBase::stopRun(const WaitFunction& waitFunction) {
    if (!started.load()) return Result(0);
    if (checkFileFormat().isError()) return streamFailure(locations_.stop, ResultCode::ERR_INVALID_ARGUMENT);
    stopRequested.store(true);
    // A synchronous start waits on another thread: it ends its wait and does the rest.
    if (sampleLimit != 0) return Result(0);

    started.store(false);
    SessionUse use(registration_.lifetime());
    Result result;
    if (CKiv* session = use.get()) {
        registration_.remove();
        result = finishRun(*session, waitFunction);
    } else {
        // The session went first: its dispatcher is gone, and so is the device's link;
        // what was collected is still the host's.
        registration_.remove();
        writeOutput();
        result = Result(ResultCode::ERR_NOT_CONNECTED);
    }
    if (result.code() != 0) return streamFailure(locations_.stop, result);
    return result;
}

}  // namespace kivUtilities
