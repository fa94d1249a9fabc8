#include "session/commands/kiv_cmd_read_ip_settings.h"

#include <algorithm>

#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

uint32_t CKivCmdReadIpSettings::execute() {
    return fieldbusConnection ? execute_fieldbusConnection() : execute_mainConnection();
}

uint32_t CKivCmdReadIpSettings::execute_mainConnection() {
    namespace rec = communicationRecord;
    ExchangeResult answer = requestMessage(rec::kGetId, 0);
    if (answer.second != 0) {
        if (trace::isEnabled(trace::kWarning))
            traceCommand(trace::kWarning, "CKivCmdReadIpSettings::execute_mainConnection", __LINE__,
                         "Could not request the current communication parameters");
        return answer.second;
    }
    reportProgress(50u);
    uint32_t r = evaluateResult_onlyResponseAccepted(rec::kSetId, 0, answer);
    if (r == 0 && answer.first.payload.size() < rec::kSize) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE("CKivCmdReadIpSettings::execute_mainConnection", r);
        return r;
    }
    const ByteArray& payload = answer.first.payload;
    uint32_t offset = rec::kAddress;
    const uint32_t address = ByteArray::readUInt32(payload, offset);
    const uint32_t subnetMask = ByteArray::readUInt32(payload, offset);
    const uint32_t gateway = ByteArray::readUInt32(payload, offset);
    const uint16_t port = ByteArray::readUInt16(payload, offset);

    IpSettings read;
    const auto nameBegin = payload.begin() + rec::kName;
    const auto nameEnd = nameBegin + static_cast<long>(rec::kNameField);
    read.name.assign(nameBegin, std::find(nameBegin, nameEnd, uint8_t{0}));
    read.port = port;
    read.dhcp = address == 0;
    if (!read.dhcp) {
        read.address = ipToString(address);
        read.subnetMask = ipToString(subnetMask);
        read.gateway = ipToString(gateway);
    }
    settings = read;
    reportProgress(100u);
    return 0;
}

uint32_t CKivCmdReadIpSettings::execute_fieldbusConnection() {
    KIV_TRACE_ERROR_CODE("CKivCmdReadIpSettings::execute_fieldbusConnection", ResultCode::ERR_NOT_SUPPORTED);
    return ResultCode::ERR_NOT_SUPPORTED;
}

}  // namespace kivUtilities
