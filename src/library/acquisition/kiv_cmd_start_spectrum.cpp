#include "acquisition/kiv_cmd_start_spectrum.h"

#include <cstring>

#include "acquisition/kiv_cmd_write_measurement_fir_filter.h"
#include "acquisition/stream_command_steps.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"

namespace kivUtilities {

namespace {
const char* const kLocation = "CKivCmdStartSpectrum::execute";
}  // namespace

ByteArray SpectrumMeasureSettings::payload() const {
    ByteArray bytes(20, 0);
    std::memcpy(bytes.data() + 0, &mode, 2);
    std::memcpy(bytes.data() + 2, &flags, 2);
    std::memcpy(bytes.data() + 8, &startFrequency, 4);
    std::memcpy(bytes.data() + 12, &resolutionLow, 4);
    std::memcpy(bytes.data() + 16, &resolutionHigh, 2);
    return bytes;
}

uint32_t CKivCmdStartSpectrum::failed(uint32_t code) const {
    KIV_TRACE_ERROR_CODE(kLocation, code);
    return code;
}

uint32_t CKivCmdStartSpectrum::execute() {
    reportProgress(0u);
    if (channelIndex > 3) return failed(ResultCode::ERR_INVALID_ARGUMENT);
    uint32_t r = setSystemMode(kSpectrumMode);
    if (r != 0) return failed(r);
    reportProgress(20u);

    const ExchangeResult off = sendAndWaitForMatchingResponse(RawMessage(kDoMeasure, channelIndex, ByteArray(20, 0)));
    reportProgress(40u);
    r = evaluateResult_onlyAckAccepted(off);
    if (r != 0) return failed(r);

    CKivCmdWriteMeasurementFirFilter fir(commStack);
    initializeSubCommand(fir, 0, 100);
    fir.responseTimeout = responseTimeout;
    fir.messageRetryCount = messageRetryCount;
    fir.progressStart = 45;
    fir.progressEnd = 55;
    r = fir.setFilterCoefficients(firFilter);
    if (r == 0) r = fir.execute();
    if (r != 0) return failed(r);
    reportProgress(60u);

    if (commStack != nullptr && commStack->isUdpMonitoring()) {
        r = streamSteps::announceMonitoringPort(*this);
        if (r != 0) return failed(r);
        reportProgress(80u);
    }

    r = evaluateResult_onlyAckAccepted(
        sendAndWaitForMatchingResponse(RawMessage(kDoMeasure, channelIndex, measureSettings.payload())));
    if (r != 0) return failed(r);
    reportProgress(100u);
    return 0;
}

uint32_t CKivCmdStopSpectrum::execute() {
    const uint32_t r = setSystemMode(kModeSupervise);
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCmdStopSpectrum::execute", r);
    return r;
}

}  // namespace kivUtilities
