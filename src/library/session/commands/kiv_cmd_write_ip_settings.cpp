#include "session/commands/kiv_cmd_write_ip_settings.h"

#include <algorithm>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "session/commands/setup_mode.h"

namespace kivUtilities {
namespace {

void putU32(ByteArray& payload, uint32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) payload[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t CKivCmdWriteIpSettings::execute() {
    return fieldbusConnection ? execute_fieldbusConnection() : execute_mainConnection();
}

uint32_t CKivCmdWriteIpSettings::execute_mainConnection() {
    namespace rec = communicationRecord;
    static const char* const kLocation = "CKivCmdWriteIpSettings::execute_mainConnection";
    if (settings.name.size() >= rec::kNameField) {
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_STRING_TOO_LONG);
        return ResultCode::ERR_STRING_TOO_LONG;
    }
    uint32_t address = 0;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
    if (!settings.dhcp) {
        // In this order, so that a bad gateway is reported before a bad subnet mask.
        const std::pair<const std::string*, uint32_t*> fields[] = {
            {&settings.address, &address}, {&settings.gateway, &gateway}, {&settings.subnetMask, &subnetMask}};
        for (const auto& field : fields) {
            const uint32_t r = stringToIP(*field.first, *field.second);
            if (r != 0) {
                KIV_TRACE_ERROR_CODE(kLocation, r);
                return r;
            }
        }
    }

    // The device's own record is the base of the write: what the settings do not describe
    // (bytes 14 to 35) must not be overwritten with zeros.
    ExchangeResult current = requestMessage(rec::kGetId, 0);
    uint32_t r = evaluateResult_onlyResponseAccepted(rec::kSetId, 0, current);
    if (r == 0 && current.first.payload.size() != rec::kSize) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    ByteArray payload = current.first.payload;
    putU32(payload, rec::kAddress, address);
    putU32(payload, rec::kSubnetMask, subnetMask);
    putU32(payload, rec::kGateway, gateway);
    payload[rec::kPort] = static_cast<uint8_t>(settings.port & 0xFF);
    payload[rec::kPort + 1] = static_cast<uint8_t>(settings.port >> 8);
    std::fill(payload.begin() + rec::kName, payload.end(), uint8_t{0});
    std::copy(settings.name.begin(), settings.name.end(), payload.begin() + rec::kName);

    r = setSystemMode(kModeSetup);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    KIV_TRACE(trace::kVerbose, kLocation, "KIV successfully switched to Setup mode");
    reportProgress(33u);

    r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(rec::kSetId, 0, payload)));
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return leaveSetupAfterFailure(*this, r);
    }
    writtenRecord = payload;
    KIV_TRACE(trace::kVerbose, kLocation, "New communication settings successfully sent to the device");
    reportProgress(66u);

    r = setSystemMode(kModeSupervise);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    KIV_TRACE(trace::kVerbose, kLocation, "KIV successfully switched to Supervise mode");
    reportProgress(100u);
    return 0;
}

uint32_t CKivCmdWriteIpSettings::execute_fieldbusConnection() {
    KIV_TRACE_ERROR_CODE("CKivCmdWriteIpSettings::execute_fieldbusConnection", ResultCode::ERR_NOT_SUPPORTED);
    return ResultCode::ERR_NOT_SUPPORTED;
}

}  // namespace kivUtilities
