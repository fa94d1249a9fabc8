#include "acquisition/kiv_cmd_start_raw_data.h"

#include "core/byte_array.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kDoMeasure = 50;
constexpr uint16_t kSelectProtocol = 63;
constexpr size_t kDoMeasureSize = 20;
constexpr size_t kDividerOffset = 16;
constexpr uint16_t kStreamingMode = 3;
constexpr uint16_t kConfigureWord = 0;
constexpr uint16_t kStartWord = 4;
constexpr uint16_t kProtocolTag = 0xB9FE;
constexpr uint16_t kMaxDivider = 100;

}  // namespace

uint32_t CKivCmdStartRawData::checkArguments(uint8_t channel, uint32_t sampleRate) {
    const uint8_t index = static_cast<uint8_t>(channel - 1);
    if (index > 3 || sampleRate == 0 || sampleRate > kBaseRate || kBaseRate % sampleRate != 0 ||
        sampleRate < kLowestRate)
        return ResultCode::ERR_INVALID_ARGUMENT;
    return 0;
}

uint16_t CKivCmdStartRawData::rateDivider(uint32_t sampleRate) {
    const uint32_t divider = sampleRate == 0 ? 0 : kBaseRate / sampleRate;
    return divider < 1 || divider > kMaxDivider ? 1 : static_cast<uint16_t>(divider);
}

uint32_t CKivCmdStartRawData::sendMeasure(uint16_t mode, uint16_t divider) {
    ByteArray payload(kDoMeasureSize, 0);
    payload[0] = static_cast<uint8_t>(mode & 0xFF);
    payload[1] = static_cast<uint8_t>(mode >> 8);
    payload[kDividerOffset] = static_cast<uint8_t>(divider & 0xFF);
    payload[kDividerOffset + 1] = static_cast<uint8_t>(divider >> 8);
    return evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(
        RawMessage(kDoMeasure, static_cast<uint16_t>(channel - 1), std::move(payload))));
}

uint32_t CKivCmdStartRawData::execute() {
    static const char* const kLocation = "CKivCmdStartRawData::execute";
    uint32_t code = checkArguments(channel, sampleRate);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, code);
        return code;
    }
    // The port is read before anything is sent: announcing port 0 would leave the device
    // in streaming mode with nowhere to stream.
    const bool announce = commStack->isUdpMonitoring();
    const uint16_t port = announce ? commStack->monitoringSocket().udpSocket().boundPort() : 0;
    if (announce && port == 0) {
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_APICALL_FAILED);
        return ResultCode::ERR_APICALL_FAILED;
    }
    code = setSystemMode(kStreamingMode);
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, code);
        return code;
    }
    code = sendMeasure(kConfigureWord, 0);
    if (code == 0 && announce) {
        ByteArray select;
        select.appendUInt16(kProtocolTag);
        select.appendUInt16(port);
        code = evaluateResult_onlyAckAccepted(
            sendAndWaitForMatchingResponse(RawMessage(kSelectProtocol, 0, std::move(select))));
    }
    if (code == 0) code = sendMeasure(kStartWord, rateDivider(sampleRate));
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, code);
        // The device took the mode change: give it back its monitoring, best effort, and
        // report the first failure, not this one's.
        setSystemMode(kModeSupervise);
        return code;
    }
    return 0;
}

uint32_t CKivCmdStopRawData::execute() {
    const uint32_t code = setSystemMode(kModeSupervise);
    if (code != 0) KIV_TRACE_ERROR_CODE("CKivCmdStopRawData::execute", code);
    return code;
}

}  // namespace kivUtilities
