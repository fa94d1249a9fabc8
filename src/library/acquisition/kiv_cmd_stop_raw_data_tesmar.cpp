/*
 * Ends the stream with one mode switch, tracing a nonzero result and returning it unchanged.
 */
#include "acquisition/kiv_cmd_stop_raw_data_tesmar.h"

#include "core/trace.h"

namespace kivUtilities {

uint32_t CKivCmdStopRawDataTesmar::execute() {
    const uint32_t r = setSystemMode(kModeSupervise);
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCmdStopRawDataTesmar::execute", r);
    return r;
}

}  // namespace kivUtilities
