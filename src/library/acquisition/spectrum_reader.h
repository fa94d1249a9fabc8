// CSpectrumReader: the library's ISpectrum. Keeps the spectrum settings, starts the
// device's spectrum measurement with CKivCmdStartSpectrum and stops it with
// CKivCmdStopSpectrum, and receives the spectra that the connection assembles from the
// device's fragments through a listener on the connection's dispatcher.
// Control operations run on one host thread at a time; onRxSpectrum runs on the receive
// thread inside the dispatcher. The stored functions are written only while no listener
// is registered, so the receive thread never sees them change; `started` and
// `receivedSamples` are read from any thread. A session destroyed before its reader is
// never touched again: the reader then counts as stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/stream_reader_base.h"
#include "kivUtilities/ispectrum.h"
#include "protocol/message_catalogue.h"
#include "protocol/message_dispatcher.h"

namespace kivUtilities {

class CKiv;

class CSpectrumReader final : public ISpectrum {
public:
    struct Resolution {
        uint32_t deviceCode;
        float bandWidth;
        float frequencyResolution;
    };
    using StreamListener = CKivMessageDispatcher::Listener<AssembledSpectrum>;

    CSpectrumReader();
    ~CSpectrumReader() override;
    CSpectrumReader(const CSpectrumReader&) = delete;
    CSpectrumReader& operator=(const CSpectrumReader&) = delete;

    Result setFirFilter(const std::vector<int16_t>& coefficients, WaitFunction waitFunction) override;
    Result setFrequencyResolution(int index, WaitFunction waitFunction) override;
    Result setStartFrequency(float frequency, WaitFunction waitFunction) override;
    Result setFftMode(int mode, WaitFunction waitFunction) override;
    Result setIntegration(uint8_t integration, WaitFunction waitFunction) override;
    float frequencyResolution(int index) override;
    float bandWidth(int index) override;
    Result start(IKiv* kiv, uint8_t channel, ISpectrumListener* dataListener, IErrorListener* errorListener,
                 IWaiter* waiter) override;
    Result start(IKiv* kiv, uint8_t channel, SpectrumFunction dataFunction, ErrorFunction errorFunction,
                 WaitFunction waitFunction) override;
    uint64_t numReceivedSamples() override { return receivedSamples.load(); }
    bool isStarted() override { return started.load(); }
    Result stop(IWaiter* waiter) override;
    Result stop(WaitFunction waitFunction) override;

    // One assembled spectrum, as the dispatcher's listener hands it over.
    void onRxSpectrum(int16_t index, const nKIV::AssembledSpectrumPayload& spectrum);
    // Hands one spectrum to the data function, its lines cut to the record; a throwing
    // data function is reported to the error function, and nothing escapes.
    static void deliver(const nKIV::AssembledSpectrumPayload& spectrum, const SpectrumFunction& data,
                        const ErrorFunction& error);
    // The MSG_DO_MEASURE flags of the current settings.
    uint16_t measureFlags() const;

private:
    uint32_t check(IKiv* kiv, uint8_t channel, CKiv*& session);
    // With `session` held in use.
    uint32_t startSequence(CKiv& session, const WaitFunction& waitFunction);
    uint32_t stopSequence(CKiv& session, const WaitFunction& waitFunction);
    uint32_t restart(const WaitFunction& waitFunction);
    uint32_t writeFirFilter(const WaitFunction& waitFunction);
    // While started: the setter's information line and a restart; else 0.
    Result applyWhileStarted(const char* location, const char* message, const WaitFunction& waitFunction);

    uint8_t channel = 1;
    float startFrequency = 0.0f;
    int resolutionIndex = 0;
    int fftMode = 0;
    uint8_t integration = 0;
    std::atomic<uint64_t> receivedSamples{0};
    std::atomic<bool> started{false};
    std::unique_ptr<StreamListener> streamListener;
    CKiv* currentKiv = nullptr;
    SpectrumFunction dataFunction;
    ErrorFunction errorFunction;
    StreamRegistration registration_;
    std::vector<int16_t> firFilter;
    std::map<int, Resolution> resolutionTable;
};

// The factory that the library installs in ICore's createSpectrum slot.
ISpectrum* newSpectrumReader();

}  // namespace kivUtilities
