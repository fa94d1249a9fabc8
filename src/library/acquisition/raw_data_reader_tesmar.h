// CRawDataReaderTesmar: the library's IRawDataTesmar. It runs the Tesmar start command on
// the session handed to start, then takes the device's MSG_TESMAR_RAW messages through a
// listener of the connection's dispatcher until the run ends; the frames go to the run's
// data function or into per-channel lists, and from there into a CSV or Zarn file. The
// run itself (checks, commands, listener, wait, stop) is CStreamReaderBase's; threads and
// ordering are as told there.
// In Zarn format the output path is held open by a probe file from the start, and the
// Zarn file, made only at the end when the channels with data are known, replaces it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "acquisition/csv_writer.h"
#include "acquisition/stream_reader_base.h"
#include "acquisition/tesmar_file_output.h"
#include "acquisition/tesmar_frames.h"
#include "kivUtilities/iraw_data_tesmar.h"

namespace kivUtilities {

class CRawDataReaderTesmar final : public IRawDataTesmar, private CStreamReaderBase {
public:
    static constexpr uint16_t kTesmarRawId = 207;
    static constexpr uint32_t kSampleRate = 100000;
    using CStreamReaderBase::kDefaultTimeoutMs;

    explicit CRawDataReaderTesmar(uint32_t fileFormat) : CRawDataReaderTesmar(fileFormat, kDefaultTimeoutMs) {}
    // `timeoutMs`: how long a synchronous run waits for the next stream message (tests
    // shorten it).
    CRawDataReaderTesmar(uint32_t fileFormat, int64_t timeoutMs);
    // Removes the listener while the session still exists; never touches a session that
    // is gone. An open probe or Zarn file is closed and removed.
    ~CRawDataReaderTesmar() override;
    CRawDataReaderTesmar(const CRawDataReaderTesmar&) = delete;
    CRawDataReaderTesmar& operator=(const CRawDataReaderTesmar&) = delete;

    void setCSVParameters(const CsvParameters& parameters) override;
    void setZarnParameters(const ZarnParameters& parameters) override;

    Result start(IKiv* kiv, IRawDataTesmarListener* dataListener, IErrorListener* errorListener,
                 IWaiter* waiter) override;
    Result start(IKiv* kiv, const std::string& fileName, uint64_t numSamples, IWaiter* waiter) override;
    Result start(IKiv* kiv, const std::string& fileName, IErrorListener* errorListener, IWaiter* waiter) override;
    Result start(IKiv* kiv, RawDataTesmarFunction dataFunction, ErrorFunction errorFunction = ErrorFunction(),
                 WaitFunction waitFunction = WaitFunction()) override;
    Result start(IKiv* kiv, const std::string& fileName, ErrorFunction errorFunction,
                 WaitFunction waitFunction = WaitFunction()) override;
    Result start(IKiv* kiv, const std::string& fileName, uint64_t numSamples,
                 WaitFunction waitFunction = WaitFunction()) override;

    uint64_t numReceivedSamples() override { return receivedCount(); }
    bool isStarted() override { return running(); }

    Result stop(IWaiter* waiter) override;
    Result stop(WaitFunction waitFunction = WaitFunction()) override;

    uint32_t fileFormat() override { return fileFormat_; }
    void channelValues(int& position, const nKIV::TesmarRawPayload& payload, std::vector<float>& values) override;

    // One stream message's payload and its true length: the data size it announces is
    // held to the bytes that came (and the record's 1600), with a trace when cut.
    void onRxMonitoring(int16_t index, const uint8_t* payload, size_t length);
    using CStreamReaderBase::streamListener;

    // The frames collected by the last run.
    const TesmarRun& collected() const { return collected_; }

private:
    struct Callbacks {
        RawDataTesmarFunction data;
        ErrorFunction error;
    };

    Result startStream(IKiv* kiv, const std::string& fileName, uint64_t numSamples, Callbacks callbacks,
                       const WaitFunction& waitFunction);
    void onStreamPayload(int16_t index, const uint8_t* payload, size_t length) override {
        onRxMonitoring(index, payload, length);
    }
    Result prepareOutput(const std::string& fileName) override;
    std::shared_ptr<CAbstractKivCmd> startCommand(CKiv& session) override;
    std::shared_ptr<CAbstractKivCmd> stopCommand(CKiv& session) override;
    void discardOutput() override;
    Result writeOutput() override;
    // Closes the probe file and removes what stands at `path` in its place.
    void dropProbe(const std::string& path);
    void deliver(const TesmarChannels& message, uint32_t frames, int64_t firstTimestampUs);

    Callbacks run_;
    TesmarRun collected_;
    TesmarChannels message_;  // the values of the message being taken apart
    uint32_t frameCount = 0;  // of the message being taken apart
    std::string pendingPath_;

    CTesmarZarnOutput zarn;
    std::ofstream probeFile;
};

// The factory that the library installs in ICore's createKivRawDataTesmar slot.
IRawDataTesmar* newRawDataReaderTesmar(int32_t fileFormat);

}  // namespace kivUtilities
