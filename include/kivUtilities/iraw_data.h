// kivUtilities::IRawData: streams the raw samples of one channel of a connected device,
// created by ICore::createKivRawData with its output format (0 CSV, 1 Zarn) and destroyed
// by the host through its virtual destructor. Three ways of use: every sample to a data
// function or listener (callback mode), samples collected until stop writes the file
// (collecting mode), or start itself collecting a number of samples and writing the file
// (synchronous mode).
// Data and error callbacks run on the thread that receives the stream, under the
// connection's receive locks: they must return quickly and must not start or stop a
// reader of the same connection. Every other operation runs on the calling host thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kivUtilities/acquisition_constants.h"
#include "kivUtilities/callbacks.h"
#include "kivUtilities/csv_parameters.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"
#include "kivUtilities/zarn_parameters.h"

namespace kivUtilities {

class IKiv;

class IRawDataListener {
public:
    virtual ~IRawDataListener() = default;
    virtual void onRawData(int64_t timestampUs, float value) = 0;
};

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API IRawData {
public:
    // Microseconds since 1970-01-01 UTC and the value in the channel's unit.
    using RawDataFunction = std::function<void(int64_t timestampUs, float value)>;
    // As a sample count: collect until stop.
    static constexpr uint64_t UnlimitedSamples = kivUtilities::UnlimitedSamples;

    // A reader through ICore::instance; null when the library cannot be reached.
    static IRawData* create(uint32_t fileFormat = 0);

    // The host stops a started reader before destroying it; a reader destroyed while
    // started leaves its connection's stream unread but harmless.
    virtual ~IRawData() = default;

    // Used for the next file written.
    virtual void setCSVParameters(const CsvParameters& parameters) = 0;
    // Used when the next Zarn file is created, at start.
    virtual void setZarnParameters(const ZarnParameters& parameters) = 0;

    // Callback mode with listeners (not owned; they must outlive the run).
    virtual Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, IRawDataListener* dataListener,
                         IErrorListener* errorListener, IWaiter* waiter) = 0;
    // Collecting mode: stop writes `fileName`.
    virtual Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                         IErrorListener* errorListener, IWaiter* waiter) = 0;
    // Synchronous mode for a positive `numSamples`, collecting mode for UnlimitedSamples.
    virtual Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                         uint64_t numSamples, IWaiter* waiter) = 0;
    // Callback mode.
    virtual Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, RawDataFunction dataFunction,
                         ErrorFunction errorFunction = ErrorFunction(), WaitFunction waitFunction = WaitFunction()) = 0;
    // Collecting mode.
    virtual Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                         ErrorFunction errorFunction, WaitFunction waitFunction = WaitFunction()) = 0;
    // Synchronous mode for a positive `numSamples`, collecting mode for UnlimitedSamples.
    virtual Result start(IKiv* kiv, uint8_t channel, uint32_t sampleRate, const std::string& fileName,
                         uint64_t numSamples, WaitFunction waitFunction = WaitFunction()) = 0;

    // Samples taken since the last start; any thread.
    virtual uint64_t numReceivedSamples() = 0;
    virtual bool isStarted() = 0;

    virtual Result stop(IWaiter* waiter) = 0;
    virtual Result stop(WaitFunction waitFunction = WaitFunction()) = 0;

    virtual uint32_t fileFormat() = 0;
};

}  // namespace kivUtilities
