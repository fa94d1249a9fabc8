// kivUtilities::IRawDataTesmar: streams the raw monitoring frames of a device running the
// Tesmar program: per frame up to four sensor values and two auxiliary-input bytes, the
// channels being those the device sends. Created by ICore::createKivRawDataTesmar with
// its output format (0 CSV, 1 Zarn) and destroyed by the host through its virtual
// destructor. The same three ways of use as IRawData: callback, collecting and
// synchronous mode; frames are timed at 100000 Hz and counted as samples.
// Data and error callbacks run on the thread that receives the stream, under the
// connection's receive locks: they must return quickly and must not start or stop a
// reader of the same connection. Every other operation runs on the calling host thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kivUtilities/acquisition_constants.h"
#include "kivUtilities/callbacks.h"
#include "kivUtilities/csv_parameters.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"
#include "kivUtilities/zarn_parameters.h"

namespace nKIV {
struct TesmarRawPayload;
}

namespace kivUtilities {

class IKiv;

// A channel that the frame does not carry is passed as 0.0 or 0.
class IRawDataTesmarListener {
public:
    virtual ~IRawDataTesmarListener() = default;
    virtual void onRawData(int64_t timestampUs, float sensor1, float sensor2, float sensor3, float sensor4,
                           uint8_t input1, uint8_t input2) = 0;
};

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API IRawDataTesmar {
public:
    using RawDataTesmarFunction = std::function<void(int64_t timestampUs, float sensor1, float sensor2, float sensor3,
                                                     float sensor4, uint8_t input1, uint8_t input2)>;
    // As a frame count: collect until stop.
    static constexpr uint64_t UnlimitedSamples = kivUtilities::UnlimitedSamples;

    // A reader through ICore::instance; null when the library cannot be reached.
    static IRawDataTesmar* create(uint32_t fileFormat = 0);

    // A reader destroyed while started leaves its connection's stream unread but harmless.
    virtual ~IRawDataTesmar() = default;

    virtual void setCSVParameters(const CsvParameters& parameters) = 0;
    virtual void setZarnParameters(const ZarnParameters& parameters) = 0;

    // Callback mode with listeners (not owned; they must outlive the run).
    virtual Result start(IKiv* kiv, IRawDataTesmarListener* dataListener, IErrorListener* errorListener,
                         IWaiter* waiter) = 0;
    // Synchronous mode for a positive `numSamples`, collecting mode for UnlimitedSamples.
    virtual Result start(IKiv* kiv, const std::string& fileName, uint64_t numSamples, IWaiter* waiter) = 0;
    // Collecting mode: stop writes `fileName`.
    virtual Result start(IKiv* kiv, const std::string& fileName, IErrorListener* errorListener, IWaiter* waiter) = 0;
    // Callback mode.
    virtual Result start(IKiv* kiv, RawDataTesmarFunction dataFunction, ErrorFunction errorFunction = ErrorFunction(),
                         WaitFunction waitFunction = WaitFunction()) = 0;
    // Collecting mode.
    virtual Result start(IKiv* kiv, const std::string& fileName, ErrorFunction errorFunction,
                         WaitFunction waitFunction = WaitFunction()) = 0;
    // Synchronous mode for a positive `numSamples`, collecting mode for UnlimitedSamples.
    virtual Result start(IKiv* kiv, const std::string& fileName, uint64_t numSamples,
                         WaitFunction waitFunction = WaitFunction()) = 0;

    // Frames taken since the last start; any thread.
    virtual uint64_t numReceivedSamples() = 0;
    virtual bool isStarted() = 0;

    virtual Result stop(IWaiter* waiter) = 0;
    virtual Result stop(WaitFunction waitFunction = WaitFunction()) = 0;

    virtual uint32_t fileFormat() = 0;

    // Appends the current message's values of one sensor block read at byte `position` of
    // its data area, and advances `position`. For the reader's own use.
    virtual void channelValues(int& position, const nKIV::TesmarRawPayload& payload, std::vector<float>& values) = 0;
};

}  // namespace kivUtilities
