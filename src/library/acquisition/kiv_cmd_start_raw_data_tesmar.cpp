#include "acquisition/kiv_cmd_start_raw_data_tesmar.h"

#include "acquisition/stream_command_steps.h"
#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

uint32_t CKivCmdStartRawDataTesmar::execute() {
    static const char* const kLocation = "CKivCmdStartRawDataTesmar::execute";
    uint32_t r = streamSteps::checkTesmarProgram(*this, kLocation);
    if (r != 0) return r;
    r = streamSteps::announceMonitoringPort(*this);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    streamSteps::SubobjectSearch search;
    r = streamSteps::searchTesmarSubobject(*this, kLocation, search);
    subobjectIndex = search.found;
    if (r != 0) return r;
    if (subobjectIndex == streamSteps::kNoSubobject) {
        KIV_TRACE(trace::kError, kLocation, "Tesmar configuration error: no subobject found.");
        return ResultCode::ERR_INVALID_PARAMETER;
    }
    KIV_TRACE(trace::kInformation, kLocation, "Activate Tesmar monitoring ..");
    ByteArray bits(kMonitoringBytes, 0);
    const uint32_t bit = kFirstSubobjectBit + static_cast<uint32_t>(subobjectIndex);
    bits[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(kSetMonitoring, 0, std::move(bits))));
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    return 0;
}

}  // namespace kivUtilities
