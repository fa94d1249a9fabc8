// kivUtilities::ISpectrum: makes one measurement channel of a connected device deliver
// spectra, and hands each spectrum to the host's function or listener. The settings live
// in the reader and may change while it runs (the measurement is then restarted).
// Created through ICore::createSpectrum (or ISpectrum::create), destroyed through this
// interface. Control operations come from one host thread at a time; spectra arrive on
// the connection's receive thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

class IKiv;

class ISpectrumListener {
public:
    virtual ~ISpectrumListener() = default;
    virtual void onSpectrum(float header1, float header2, const std::vector<float>& lines) = 0;
};

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API ISpectrum {
public:
    // The two header values, the lines (valid only during the call) and their count.
    using SpectrumFunction = std::function<void(float, float, const float* lines, uint16_t count)>;

    virtual ~ISpectrum() = default;
    virtual Result setFirFilter(const std::vector<int16_t>& coefficients, WaitFunction waitFunction = WaitFunction()) = 0;
    virtual Result setFrequencyResolution(int index, WaitFunction waitFunction = WaitFunction()) = 0;
    virtual Result setStartFrequency(float frequency, WaitFunction waitFunction = WaitFunction()) = 0;
    virtual Result setFftMode(int mode, WaitFunction waitFunction = WaitFunction()) = 0;
    virtual Result setIntegration(uint8_t integration, WaitFunction waitFunction = WaitFunction()) = 0;
    // Hertz; 0.0 for an index outside the table (0..8).
    virtual float frequencyResolution(int index) = 0;
    virtual float bandWidth(int index) = 0;
    virtual Result start(IKiv* kiv, uint8_t channel, ISpectrumListener* dataListener, IErrorListener* errorListener,
                         IWaiter* waiter) = 0;
    virtual Result start(IKiv* kiv, uint8_t channel, SpectrumFunction dataFunction,
                         ErrorFunction errorFunction = ErrorFunction(), WaitFunction waitFunction = WaitFunction()) = 0;
    virtual uint64_t numReceivedSamples() = 0;
    virtual bool isStarted() = 0;
    virtual Result stop(IWaiter* waiter) = 0;
    virtual Result stop(WaitFunction waitFunction = WaitFunction()) = 0;

    // Null when the library's core cannot be obtained.
    static ISpectrum* create();
};

}  // namespace kivUtilities
