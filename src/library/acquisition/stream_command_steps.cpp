#include "acquisition/stream_command_steps.h"

#include <cstring>
#include <string>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"

namespace kivUtilities {
namespace streamSteps {

namespace {
constexpr int32_t kAckDoesNotExist = -5;
constexpr size_t kTypeOffset = 32;
}  // namespace

uint32_t announceMonitoringPort(CAbstractKivCmd& cmd) {
    if (cmd.commStack == nullptr || !cmd.commStack->isUdpMonitoring()) return 0;
    const uint16_t port = cmd.commStack->monitoringSocket().udpSocket().boundPort();
    ByteArray payload{static_cast<uint8_t>(kSelectProtocolMarker & 0xFF), static_cast<uint8_t>(kSelectProtocolMarker >> 8),
                      static_cast<uint8_t>(port & 0xFF), static_cast<uint8_t>(port >> 8)};
    return cmd.evaluateResult_onlyAckAccepted(
        cmd.sendAndWaitForMatchingResponse(RawMessage(kSelectProtocol, 0, std::move(payload))));
}

uint32_t checkTesmarProgram(CAbstractKivCmd& cmd, const char* location) {
    if (cmd.commStack == nullptr || cmd.commStack->version()[7] != kTesmarProgram) {
        KIV_TRACE(trace::kError, location, "Incompatible firmware detected.");
        return ResultCode::ERR_UNSUPPORTED_DEVICE_TYPE;
    }
    KIV_TRACE(trace::kInformation, location, "Tesmar firmware detected.");
    return 0;
}

uint32_t searchTesmarSubobject(CAbstractKivCmd& cmd, const char* location, SubobjectSearch& search) {
    search = SubobjectSearch();
    for (uint16_t k = 0; k < kSubobjectCount; ++k) {
        const std::string number = std::to_string(k + 1);
        KIV_TRACE(trace::kInformation, location, "Request Subobject" + number + "..");
        const CAbstractKivCmd::ExchangeResult answer = cmd.requestMessage(kSubobject, k);
        if (answer.second == 0 && answer.first.id == 0 && answer.first.ackCode() == kAckDoesNotExist) {
            KIV_TRACE(trace::kInformation, location, "Request Subobject" + number + " DoesNotExist");
            search.lastFree = k;
            continue;
        }
        const ByteArray& payload = answer.first.payload;
        if (answer.second != 0 || answer.first.id != kSubobject || answer.first.index != k ||
            payload.size() < kTypeOffset + 4) {
            // evaluateResult_onlyResponseAccepted traces the failure and names its code.
            uint32_t r = cmd.evaluateResult_onlyResponseAccepted(kSubobject, k, answer);
            if (r == 0) r = ResultCode::ERR_INVALID_DATA;  // the record, but too short for its type
            KIV_TRACE_ERROR_CODE(location, r);
            return r;
        }
        uint32_t type = 0;
        std::memcpy(&type, payload.data() + kTypeOffset, sizeof(type));
        if (type == kTesmarRawSubobjectType) {
            KIV_TRACE(trace::kInformation, location, "Subobject" + number + " has type TesmarRaw.");
            search.found = k;
            return 0;
        }
        KIV_TRACE(trace::kInformation, location, "Subobject" + number + " has type=" + std::to_string(type));
    }
    return 0;
}

}  // namespace streamSteps
}  // namespace kivUtilities
