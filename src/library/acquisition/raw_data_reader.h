// CRawDataReader: the library's IRawData. It runs the stream start command on the
// session handed to start, then takes the device's MSG_MEASURE_STREAM messages through a
// listener of the connection's dispatcher until the run ends; the samples go to the run's
// data function or into memory, and from memory into a CSV or Zarn file.
// The run itself (checks, commands, listener, wait, stop) is CStreamReaderBase's; threads
// and ordering are as told there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/csv_writer.h"
#include "acquisition/stream_reader_base.h"
#include "kivUtilities/iraw_data.h"
#include "protocol/message_dispatcher.h"
#include "session/kiv.h"
#include "zarn/datatrack.h"
#include "zarn/file.h"
#include "zarn/rawdata.h"

namespace kivUtilities {

class CRawDataReader final : public IRawData, private CStreamReaderBase {
public:
    struct Sample {
        int64_t timestampUs;
        float value;
    };
    using Samples = std::vector<Sample>;

    static constexpr uint16_t kMeasureStreamId = 203;
    static constexpr size_t kStreamHeadSize = 8;
    static constexpr size_t kMaxStreamSamples = 700;
    using CStreamReaderBase::kDefaultTimeoutMs;

    explicit CRawDataReader(uint32_t fileFormat) : CRawDataReader(fileFormat, kDefaultTimeoutMs) {}
    // `timeoutMs`: how long a synchronous run waits for the next stream message (tests
    // shorten it).
    CRawDataReader(uint32_t fileFormat, int64_t timeoutMs);
    // Removes the listener while the session still exists; never touches a session that
    // is gone. An open Zarn file is deleted.
    ~CRawDataReader() override;
    CRawDataReader(const CRawDataReader&) = delete;
    CRawDataReader& operator=(const CRawDataReader&) = delete;

    void setCSVParameters(const CsvParameters& parameters) override;
    void setZarnParameters(const ZarnParameters& parameters) override;

    Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, IRawDataListener* dataListener,
                 IErrorListener* errorListener, IWaiter* waiter) override;
    Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                 IErrorListener* errorListener, IWaiter* waiter) override;
    Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName, uint64_t numSamples,
                 IWaiter* waiter) override;
    Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, RawDataFunction dataFunction,
                 ErrorFunction errorFunction = ErrorFunction(), WaitFunction waitFunction = WaitFunction()) override;
    Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                 ErrorFunction errorFunction, WaitFunction waitFunction = WaitFunction()) override;
    Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName, uint64_t numSamples,
                 WaitFunction waitFunction = WaitFunction()) override;

    uint64_t numReceivedSamples() override { return receivedCount(); }
    bool isStarted() override { return running(); }

    Result stop(IWaiter* waiter) override;
    Result stop(WaitFunction waitFunction = WaitFunction()) override;

    uint32_t fileFormat() override { return fileFormat_; }

    // One stream message's payload. Never trusts the count: at most
    // min(count, (length - 8) / 2, 700) samples are read, with a trace when clipped.
    void onRxMeasureStream(int16_t index, const uint8_t* payload, size_t length);
    using CStreamReaderBase::streamListener;

    // The file output; `samples` is the caller's copy.
    Result writeCSV(const Samples& samples);
    Result initZarn(const std::string& fileName, uint8_t channel);
    Result writeZarn(const Samples& samples, bool release);
    Result releaseZarn(int mode);
    // Samples per Zarn block: those of 40 ms, at least 1.
    static size_t zarnBlockSize(uint32_t sampleRate);

private:
    // The callbacks of one run; installed only when its start command has succeeded.
    struct Callbacks {
        RawDataFunction data;
        ErrorFunction error;
        IRawDataListener* dataListener = nullptr;
        IErrorListener* errorListener = nullptr;
        bool storesListeners = false;
    };

    Result startStream(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                    uint64_t numSamples, Callbacks callbacks, const WaitFunction& waitFunction);
    void onStreamPayload(int16_t index, const uint8_t* payload, size_t length) override {
        onRxMeasureStream(index, payload, length);
    }
    uint32_t checkArguments() override;
    Result prepareOutput(const std::string& fileName) override;
    std::shared_ptr<CAbstractKivCmd> startCommand(CKiv& session) override;
    std::shared_ptr<CAbstractKivCmd> stopCommand(CKiv& session) override;
    void discardOutput() override;
    Result writeOutput() override;
    void reportError(const Callbacks& callbacks, const char* text);

    Callbacks run_;
    Samples samples;
    uint32_t sampleRate = 100000;
    // The arguments of the start under way, checked and used before its run begins.
    uint8_t pendingChannel_ = 0;
    uint32_t pendingRate_ = 0;

    ruk::zarn::File zarnFile;
    ruk::zarn::DataTrack<ruk::zarn::RawData> zarnTrack;
};

// The factory that the library installs in ICore's createKivRawData slot.
IRawData* newRawDataReader(int32_t fileFormat);

}  // namespace kivUtilities
