/*
 * Receives 16-bit samples from a device stream, scales and timestamps them, and either hands each
 * to a data function or collects it in samples. The start forms all end in startStream, which
 * passes the run to CStreamReaderBase; the base works through the overrides here for argument
 * check, output preparation, commands and output. A Zarn file is opened before the stream and
 * filled from samples afterwards, whereas CSV output is only probed first. The pending values
 * describe the requested run, and run_, sampleRate and samples the accepted one.
 */
#include "acquisition/raw_data_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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
constexpr uint32_t kZarnBlockMs = 40;
// Maps the 16-bit range to -1 up to just under 1; the scale sent with each message turns that into
// the measured value.
constexpr float kFullScale = 1.0f / 32768.0f;

}  // namespace

IRawData* newRawDataReader(int32_t fileFormat) { return new CRawDataReader(static_cast<uint32_t>(fileFormat)); }

// Null while there is no core; otherwise the reader comes from the core's factory slot.
IRawData* IRawData::create(uint32_t fileFormat) {
    ICore* core = ICore::instance();
    return core ? core->createKivRawData(static_cast<int32_t>(fileFormat)) : nullptr;
}

CRawDataReader::CRawDataReader(uint32_t fileFormat, int64_t timeoutMs)
    : CStreamReaderBase(kMeasureStreamId, fileFormat, timeoutMs, {kStart, kStop, kWait}) {}

CRawDataReader::~CRawDataReader() {
    // Gone with its session, the dispatcher calls nobody any more.
    endStream();
    // Drops a file that was never saved. After a completed writeZarn the handle is already empty
    // and this does nothing.
    releaseZarn(ruk::zarn::Core::Delete);
}

void CRawDataReader::setCSVParameters(const CsvParameters& parameters) {
    storeCsvParameters(parameters);
}

void CRawDataReader::setZarnParameters(const ZarnParameters& parameters) { zarnParameters = parameters; }

// ---- the start forms --------------------------------------------------------------------

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, IRawDataListener* dataListener,
                             IErrorListener* errorListener, IWaiter* waiter) {
    // The adapters hold the pointers of this call: a later run never calls them.
    RawDataFunction data = [dataListener](int64_t timestampUs, float value) {
        // The adapter is a non-empty function even for a null listener, so in this form values are
        // never collected in samples.
        if (dataListener) dataListener->onRawData(timestampUs, value);
    };
    return start(kiv, channel, rate, std::move(data), errorAdapter(errorListener), waiterAdapter(waiter));
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             IErrorListener* errorListener, IWaiter* waiter) {
    return start(kiv, channel, rate, fileName, errorAdapter(errorListener), waiterAdapter(waiter));
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             uint64_t numSamples, IWaiter* waiter) {
    WaitFunction wait;
    // Without a waiter the function stays empty, which the overload below receives as no wait
    // function.
    if (waiter) wait = [waiter] { waiter->wait(); };
    return start(kiv, channel, rate, fileName, numSamples, std::move(wait));
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, RawDataFunction dataFunction,
                             ErrorFunction errorFunction, WaitFunction waitFunction) {
    Callbacks callbacks{std::move(dataFunction), std::move(errorFunction)};
    // An empty file name and a limit of 0 mean no output file and no end by count. If dataFunction
    // is empty, the values are collected in samples.
    const Result result = startStream(kiv, channel, rate, std::string(), 0, std::move(callbacks), std::move(waitFunction));
    if (result.code() != 0) KIV_TRACE_ERROR_CODE(kStart, static_cast<uint32_t>(result.code()));
    return result;
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             ErrorFunction errorFunction, WaitFunction waitFunction) {
    // No data function, so the listener collects the values in samples, from which writeOutput
    // later fills the file.
    return startStream(kiv, channel, rate, fileName, 0, Callbacks{RawDataFunction(), std::move(errorFunction)},
                    std::move(waitFunction));
}

Result CRawDataReader::start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                             uint64_t numSamples, WaitFunction waitFunction) {
    // With numSamples the run is bounded by count; there is no error function in this form.
    return startStream(kiv, channel, rate, fileName, numSamples, Callbacks(), std::move(waitFunction));
}

Result CRawDataReader::startStream(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& fileName,
                                uint64_t numSamples, Callbacks callbacks, const WaitFunction& waitFunction) {
    // Set before startRun because checkArguments, prepareOutput and startCommand read them during
    // that call.
    pendingChannel_ = channel;
    pendingRate_ = rate;
    // The run's own state changes only when the base calls this function, which therefore has to
    // happen before samples arrive: the listener divides by sampleRate and calls run_.
    return CStreamReaderBase::startRun(kiv, fileName, numSamples, waitFunction, [&] {
        sampleRate = rate;
        samples.clear();
        run_ = std::move(callbacks);
    });
}

// Uses the start command's own check, so the reader and the command accept the same channels and
// rates.
uint32_t CRawDataReader::checkArguments() { return CKivCmdStartRawData::checkArguments(pendingChannel_, pendingRate_); }

Result CRawDataReader::prepareOutput(const std::string& fileName) {
    // A CSV path is only tried out at this point; any other format goes to initZarn, which already
    // needs the device's parameters.
    if (fileFormat_ == kFormatCsv) return probeCsv(fileName);
    return initZarn(fileName, pendingChannel_);
}

std::shared_ptr<CAbstractKivCmd> CRawDataReader::startCommand(CKiv& session) {
    auto command = std::make_shared<CKivCmdStartRawData>(&session.commStack());
    command->channel = pendingChannel_;
    command->sampleRate = pendingRate_;
    return command;
}

std::shared_ptr<CAbstractKivCmd> CRawDataReader::stopCommand(CKiv& session) {
    return std::make_shared<CKivCmdStopRawData>(&session.commStack());
}

void CRawDataReader::discardOutput() {
    // CSV needs nothing here, because writeCSV opens its file only when the samples are written.
    if (fileFormat_ == kFormatZarn) releaseZarn(ruk::zarn::Core::Delete);
}

Result CRawDataReader::writeOutput() {
    // samples itself is left filled, so the host can still read it after the file is written.
    const Samples copy = samples;
    if (fileFormat_ == kFormatZarn) {
        // Having no open file is not an error: there is nothing to write.
        if (!zarnFile.isValid()) return Result(0);
        return writeZarn(copy, true);
    }
    // A run started without a file name ends here with success, its values staying in samples or
    // already delivered.
    if (outputPath.empty()) return Result(0);
    return writeCSV(copy);
}

// ---- stop -------------------------------------------------------------------------------

Result CRawDataReader::stop(IWaiter* waiter) {
    WaitFunction wait;
    if (waiter) wait = [waiter] { waiter->wait(); };
    return stop(std::move(wait));
}

Result CRawDataReader::stop(WaitFunction waitFunction) { return stopRun(waitFunction); }

// ---- the stream listener ----------------------------------------------------------------

void CRawDataReader::reportError(const Callbacks& callbacks, const char* text) {
    reportListenerError(callbacks.error, kReceive, text);
}

// A message is a head, with the scale as a float in bytes 0 to 3 and the sample count in bytes 4
// and 5, followed by 16-bit samples, low byte first. The scale belongs to its own message, while
// the timestamp and the received count carry on from one message to the next.
void CRawDataReader::onRxMeasureStream(int16_t, const uint8_t* payload, size_t length) {
    if (noteMessage()) return;
    const uint64_t limit = sampleLimit;
    // Counted in a local variable and published once after the loop.
    uint64_t received = receivedSamples.load();
    // A payload without a full head counts as empty: count and present are both 0, so it returns
    // below without a warning.
    if (payload == nullptr || length < kStreamHeadSize) length = 0;
    // The count is the sender's claim; the bytes that arrived and the record's size bound it.
    const size_t count = length == 0 ? 0 : static_cast<size_t>(payload[4] | (payload[5] << 8));
    const size_t present = length == 0 ? 0 : (length - kStreamHeadSize) / 2;
    // If the head claims 500 samples but only 200 bytes follow it, present is 100 and at most 100
    // are taken, with a warning.
    const size_t taken = std::min({count, present, kMaxStreamSamples});
    if (taken != count)
        KIV_TRACE(trace::kWarning, kReceive,
                  "Sample count " + std::to_string(count) + " clipped to " + std::to_string(taken) + " (payload size " +
                      std::to_string(length) + ")");
    if (taken == 0) return;
    float scale;
    std::memcpy(&scale, payload, sizeof scale);
    // Comes after the return for empty messages, so only a message with samples can set the clock,
    // and before nextTimestampUs is first used.
    takeClockIfUnset();
    // Whole microseconds per sample: a rate of 8000 gives 125. The rate must not be 0 here.
    const int64_t step = static_cast<int64_t>(1000000u / sampleRate);
    const uint8_t* bytes = payload + kStreamHeadSize;
    for (size_t i = 0; i < taken; ++i) {
        // Tested before a sample is used, so no more than the limit gets through: with a limit of
        // 1000 and 990 received, a message of 25 yields 10 values, then sets stopRequested and
        // leaves the rest.
        if (limit != 0 && received >= limit) {
            stopRequested.store(true);
            break;
        }
        // The cast restores the sign: bytes 00 80 give -32768. With a scale of 20, a raw value of
        // 16384 becomes 10.
        const int16_t raw = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        const float value = static_cast<float>(raw) * scale * kFullScale;
        if (run_.data) {
            // An exception from host code must not escape into the caller that delivers the
            // stream. The sample still counts and the time still advances, so the timestamps that
            // follow stay in step.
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
    // Nothing has been written yet, so the open error is passed on as it is.
    if (opened.isError()) return streamFailure(kWriteCsv, opened);
    std::ostream& out = csvWriter.stream;
    // The host's header line is optional; the column titles are written either way.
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
    // A stream keeps its failed state, so one test after the loop covers every row. The second
    // test, after close, catches an error that shows only when the file is closed.
    const bool failed = out.fail();
    csvWriter.close();
    if (failed || out.fail()) return streamFailure(kWriteCsv, ResultCode::ERR_FILE_WRITE);
    return Result(0);
}

size_t CRawDataReader::zarnBlockSize(uint32_t rate) {
    // 40 ms of samples: a rate of 8000 gives 320. A rate of 10 would give 0, and writeZarn's loop
    // would never advance, hence the minimum of 1. Widening to size_t comes before the
    // multiplication to leave it room.
    return std::max<size_t>(1, static_cast<size_t>(rate) * kZarnBlockMs / 1000);
}

Result CRawDataReader::initZarn(const std::string& fileName, uint8_t channel) {
    DeviceParameters parameters;
    // Asked before anything is opened or released, so a device that does not answer leaves the
    // file state as it was. currentKiv must already be set.
    const Result asked = getDeviceParameters(currentKiv, parameters);
    if (asked.isError()) return streamFailure(kInitZarn, asked);
    ruk::zarn::Core& core = ruk::zarn::Core::instance();
    installZarnTrace();
    // A file still open from an earlier run would keep its path registered.
    releaseZarn(ruk::zarn::Core::Delete);
    zarnFile = core.newFile(fileName, zarnFileInfo(zarnParameters, Zarn::DATA_RAW));
    if (!zarnFile.isValid()) return streamFailure(kInitZarn, ResultCode::ERR_FILE_ERROR);
    ruk::zarn::Device device;
    if (addZarnDevice(zarnFile, parameters, "Raw device", device) != 0) {
        zarnFile = ruk::zarn::File();
        return streamFailure(kInitZarn, ResultCode::ERR_FILE_ERROR);
    }
    ruk::zarn::DataSource source = device.addDataSource(channel, "Sensor " + std::to_string(channel), Zarn::DATA_RAW,
                                                        Zarn::DIMENSION_ACCELERATION);
    // The track is taken only from a valid source; the test below then covers a failure of either
    // and deletes the new file, so none is left behind without a usable track.
    if (source.isValid()) zarnTrack = source.dataTrack<ruk::zarn::RawData>();
    if (!source.isValid() || !zarnTrack.isValid()) {
        releaseZarn(ruk::zarn::Core::Delete);
        return streamFailure(kInitZarn, ResultCode::ERR_FILE_ERROR);
    }
    return Result(0);
}

// Cuts the rows into blocks of zarnBlockSize samples, the last one possibly shorter: 800 rows at a
// rate of 8000 make blocks of 320, 320 and 160. With release false the file stays open after
// success, but a write error closes it either way.
Result CRawDataReader::writeZarn(const Samples& rows, bool release) {
    if (!zarnFile.isValid()) return streamFailure(kWriteZarn, ResultCode::ERR_INVALID_FILE);
    const size_t blockSize = zarnBlockSize(sampleRate);
    ruk::zarn::RawData block;
    for (size_t first = 0; first < rows.size(); first += blockSize) {
        const size_t end = std::min(rows.size(), first + blockSize);
        // Refers to the block's own storage, which is reused and therefore emptied for each block.
        std::vector<float>& values = block.data();
        values.clear();
        for (size_t i = first; i < end; ++i) values.push_back(rows[i].value);
        // A block carries the time of its first sample, cut to milliseconds: 1234567 us becomes
        // 1234.
        block.timestamp(static_cast<uint64_t>(rows[first].timestampUs / 1000));
        block.flags(0);
        if (!zarnTrack.write(block)) {
            KIV_TRACE(trace::kError, kWriteZarn, "Error writing Zarn track");
            // The blocks written so far are the host's data: saved, not deleted.
            releaseZarn(ruk::zarn::Core::Save);
            return streamFailure(kWriteZarn, ResultCode::ERR_FILE_WRITE);
        }
    }
    if (!release) return Result(0);
    return releaseZarn(ruk::zarn::Core::Save);
}

// Does nothing without an open file, so error paths, discardOutput and the destructor can call it
// in any order. The mode decides whether the file is saved or deleted.
Result CRawDataReader::releaseZarn(int mode) {
    if (!zarnFile.isValid()) return Result(0);
    // The result is kept until both handles are cleared, so even a failed release leaves the
    // reader without a file and ready for a new one.
    const bool released = ruk::zarn::Core::instance().releaseFile(zarnFile, mode);
    zarnTrack = ruk::zarn::DataTrack<ruk::zarn::RawData>();
    zarnFile = ruk::zarn::File();
    if (!released) return streamFailure(kReleaseZarn, ResultCode::ERR_FILE_ERROR);
    return Result(0);
}

}  // namespace kivUtilities
