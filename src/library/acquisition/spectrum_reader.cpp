#include "acquisition/spectrum_reader.h"

#include <algorithm>
#include <string>

#include "acquisition/kiv_cmd_start_spectrum.h"
#include "acquisition/kiv_cmd_write_measurement_fir_filter.h"
#include "core/trace.h"
#include "kivUtilities/icore.h"
#include "session/kiv.h"

namespace kivUtilities {

namespace {

constexpr uint16_t kAssembledSpectrum = 1024;
const char* const kStart = "kivUtilities::CSpectrumReader::start";
const char* const kListenerFailed = "The spectrum listener caused an exception";

bool isErrorCode(uint32_t code) { return code >= 0x80000000u && code <= 0x8FFFFFFFu; }

uint32_t traced(const char* location, uint32_t code) {
    if (code != 0) KIV_TRACE_ERROR_CODE(location, code);
    return code;
}

}  // namespace

ISpectrum* newSpectrumReader() { return new CSpectrumReader(); }

ISpectrum* ISpectrum::create() {
    ICore* core = ICore::instance();
    return core ? core->createSpectrum() : nullptr;
}

CSpectrumReader::CSpectrumReader()
    : streamListener(std::make_unique<StreamListener>(
          kAssembledSpectrum,
          [this](int16_t index, const nKIV::AssembledSpectrumPayload& spectrum) { onRxSpectrum(index, spectrum); })),
      resolutionTable{{0, {0x20002, 20752.0f, 24.414f}},   {1, {0x20004, 10376.0f, 12.207f}},
                      {2, {0x20008, 5187.99f, 6.104f}},    {3, {0x20010, 2593.994f, 3.052f}},
                      {4, {0x20020, 1297.0f, 1.526f}},     {5, {0x20040, 648.498f, 0.763f}},
                      {6, {0x20080, 324.249f, 0.381f}},    {7, {0x30080, 216.166f, 0.254f}},
                      {8, {0x40080, 162.125f, 0.191f}}} {}

CSpectrumReader::~CSpectrumReader() {
    // A reader destroyed while started must not stay on the dispatcher.
    registration_.remove();
}

uint16_t CSpectrumReader::measureFlags() const {
    uint16_t flags = 0;
    if (fftMode == 1) flags |= 0x0002;
    if (integration != 0) flags |= 0x0001;
    if (integration > 1) flags |= 0x0040;
    return flags;
}

float CSpectrumReader::frequencyResolution(int index) {
    const auto row = resolutionTable.find(index);
    return row == resolutionTable.end() ? 0.0f : row->second.frequencyResolution;
}

float CSpectrumReader::bandWidth(int index) {
    const auto row = resolutionTable.find(index);
    return row == resolutionTable.end() ? 0.0f : row->second.bandWidth;
}

// ---- settings ---------------------------------------------------------------------------

Result CSpectrumReader::applyWhileStarted(const char* location, const char* message, const WaitFunction& waitFunction) {
    if (!started.load()) return Result(0u);
    KIV_TRACE(trace::kInformation, location, message);
    const uint32_t r = restart(waitFunction);
    if (isErrorCode(r)) return Result(traced(location, r));
    return Result(0u);
}

Result CSpectrumReader::setFirFilter(const std::vector<int16_t>& coefficients, WaitFunction waitFunction) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::setFirFilter";
    if (coefficients.size() > CKivCmdWriteMeasurementFirFilter::kMaxCoefficients)
        return Result(traced(kLocation, ResultCode::ERR_INVALID_ARGUMENT));
    firFilter = coefficients;
    if (!started.load()) return Result(0u);
    KIV_TRACE(trace::kInformation, kLocation, "Setting FIR filter while spectrum measurement already running");
    const uint32_t r = writeFirFilter(waitFunction);
    if (isErrorCode(r)) return Result(traced(kLocation, r));
    return Result(0u);
}

Result CSpectrumReader::setFrequencyResolution(int index, WaitFunction waitFunction) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::setFrequencyResolution";
    // Only a row of the table can be sent.
    if (resolutionTable.find(index) == resolutionTable.end())
        return Result(traced(kLocation, ResultCode::ERR_INVALID_ARGUMENT));
    resolutionIndex = index;
    return applyWhileStarted(kLocation, "Setting frequency resolution while spectrum measurement already running",
                             waitFunction);
}

Result CSpectrumReader::setStartFrequency(float frequency, WaitFunction waitFunction) {
    startFrequency = frequency;
    return applyWhileStarted("kivUtilities::CSpectrumReader::setStartFrequency",
                             "Setting start frequency while spectrum measurement already running", waitFunction);
}

Result CSpectrumReader::setFftMode(int mode, WaitFunction waitFunction) {
    fftMode = mode;
    return applyWhileStarted("kivUtilities::CSpectrumReader::setFftMode",
                             "Setting FFT mode while spectrum measurement already running", waitFunction);
}

Result CSpectrumReader::setIntegration(uint8_t value, WaitFunction waitFunction) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::setIntegration";
    if (value > 2) return Result(traced(kLocation, ResultCode::ERR_INVALID_ARGUMENT));
    integration = value;
    return applyWhileStarted(kLocation, "Setting integration while spectrum measurement already running",
                             waitFunction);
}

// ---- start and stop ---------------------------------------------------------------------

uint32_t CSpectrumReader::check(IKiv* kiv, uint8_t requestedChannel, CKiv*& session) {
    if (requestedChannel == 0 || requestedChannel > 4 || kiv == nullptr) return ResultCode::ERR_INVALID_ARGUMENT;
    if (!kiv->isConnected()) return ResultCode::ERR_NOT_CONNECTED;
    if (started.load()) return ResultCode::ERR_NOT_POSSIBLE;
    session = dynamic_cast<CKiv*>(kiv);
    if (session == nullptr) return ResultCode::ERR_INTERNAL_ERROR;
    return 0;
}

Result CSpectrumReader::start(IKiv* kiv, uint8_t requestedChannel, ISpectrumListener* listener,
                              IErrorListener* errors, IWaiter* waiter) {
    // The adapters hold the pointers of this call: a later run never calls them.
    SpectrumFunction data = [listener](float h1, float h2, const float* lines, uint16_t count) {
        if (listener != nullptr) listener->onSpectrum(h1, h2, std::vector<float>(lines, lines + count));
    };
    return start(kiv, requestedChannel, std::move(data), errorAdapter(errors), waiterAdapter(waiter));
}

Result CSpectrumReader::start(IKiv* kiv, uint8_t requestedChannel, SpectrumFunction data, ErrorFunction error,
                              WaitFunction waitFunction) {
    KIV_TRACE(trace::kInformation, kStart, "entered");
    CKiv* cast = nullptr;
    if (const uint32_t r = check(kiv, requestedChannel, cast)) return Result(traced(kStart, r));
    SessionUse use(cast->lifetime());
    if (use.get() == nullptr) return Result(traced(kStart, ResultCode::ERR_NOT_CONNECTED));
    // Only a start that passed every check replaces the functions of the last run.
    currentKiv = use.get();
    channel = requestedChannel;
    errorFunction = std::move(error);
    dataFunction = std::move(data);
    return Result(traced(kStart, startSequence(*use.get(), waitFunction)));
}

uint32_t CSpectrumReader::startSequence(CKiv& session, const WaitFunction& waitFunction) {
    const auto row = resolutionTable.find(resolutionIndex);
    if (row == resolutionTable.end()) return traced(kStart, ResultCode::ERR_INVALID_ARGUMENT);
    auto command = std::make_shared<CKivCmdStartSpectrum>(&session.commStack());
    command->channelIndex = static_cast<uint16_t>(channel - 1);
    command->firFilter = firFilter;
    command->measureSettings.mode = 1;
    command->measureSettings.flags = measureFlags();
    command->measureSettings.startFrequency = startFrequency;
    command->measureSettings.resolutionLow = row->second.deviceCode & 0xFFFF;
    command->measureSettings.resolutionHigh = static_cast<uint16_t>(row->second.deviceCode >> 16);
    const uint32_t r = runStreamCommand(session, command, waitFunction);
    if (r != 0) return traced(kStart, r);
    receivedSamples.store(0);
    started.store(true);
    registration_.add(session, streamListener.get());
    return 0;
}

uint32_t CSpectrumReader::stopSequence(CKiv& session, const WaitFunction& waitFunction) {
    started.store(false);
    registration_.remove();
    return runStreamCommand(session, std::make_shared<CKivCmdStopSpectrum>(&session.commStack()), waitFunction);
}

Result CSpectrumReader::stop(IWaiter* waiter) {
    WaitFunction wait;
    if (waiter != nullptr) wait = [waiter] { waiter->wait(); };
    return stop(wait);
}

Result CSpectrumReader::stop(WaitFunction waitFunction) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::stop";
    if (!started.load()) return Result(0u);
    SessionUse use(registration_.lifetime());
    if (use.get() == nullptr) {
        // The session went first, and its dispatcher and link with it.
        started.store(false);
        registration_.remove();
        return Result(traced(kLocation, ResultCode::ERR_NOT_CONNECTED));
    }
    return Result(traced(kLocation, stopSequence(*use.get(), waitFunction)));
}

uint32_t CSpectrumReader::restart(const WaitFunction& waitFunction) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::restart";
    if (!started.load()) return 0;
    SessionUse use(registration_.lifetime());
    if (use.get() == nullptr) {
        started.store(false);
        registration_.remove();
        return traced(kLocation, ResultCode::ERR_NOT_CONNECTED);
    }
    uint32_t r = stopSequence(*use.get(), waitFunction);
    if (isErrorCode(r)) return traced(kLocation, traced("kivUtilities::CSpectrumReader::stop", r));
    r = startSequence(*use.get(), waitFunction);
    if (isErrorCode(r)) return traced(kLocation, r);
    return 0;
}

uint32_t CSpectrumReader::writeFirFilter(const WaitFunction& waitFunction) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::writeFirFilter";
    SessionUse use(registration_.lifetime());
    if (use.get() == nullptr) return traced(kLocation, ResultCode::ERR_NOT_CONNECTED);
    auto command = std::make_shared<CKivCmdWriteMeasurementFirFilter>(&use.get()->commStack());
    if (const uint32_t r = command->setFilterCoefficients(firFilter)) return traced(kLocation, r);
    return traced(kLocation, runStreamCommand(*use.get(), command, waitFunction));
}

// ---- receiving --------------------------------------------------------------------------

void CSpectrumReader::onRxSpectrum(int16_t, const nKIV::AssembledSpectrumPayload& spectrum) {
    receivedSamples.fetch_add(1);
    deliver(spectrum, dataFunction, errorFunction);
}

void CSpectrumReader::deliver(const nKIV::AssembledSpectrumPayload& spectrum, const SpectrumFunction& data,
                              const ErrorFunction& error) {
    static const char* const kLocation = "kivUtilities::CSpectrumReader::onRxSpectrum";
    if (!data) return;
    uint16_t count = spectrum.valueCount;
    if (count > nKIV::AssembledSpectrumPayload::kMaxValues) {
        KIV_TRACE(trace::kWarning, kLocation,
                  "Spectrum of " + std::to_string(count) + " lines cut to " +
                      std::to_string(nKIV::AssembledSpectrumPayload::kMaxValues));
        count = static_cast<uint16_t>(nKIV::AssembledSpectrumPayload::kMaxValues);
    }
    try {
        data(spectrum.header[0], spectrum.header[1], spectrum.values, count);
    } catch (...) {
        KIV_TRACE(trace::kError, kLocation, kListenerFailed);
        if (!error) return;
        try {
            error(Result(ResultCode::ERR_UNKNOWN_ERROR, kListenerFailed));
        } catch (...) {
            KIV_TRACE(trace::kError, kLocation, "The error listener caused an exception");
        }
    }
}

}  // namespace kivUtilities
