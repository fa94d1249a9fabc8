#include "session/commands/kiv_cmd_reboot.h"

#include <cctype>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "protocol/program_type.h"
#include "protocol/special_telegrams.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kGetCommunication = 13;
constexpr uint16_t kCommunication = 12;
constexpr uint16_t kReset = 49;
constexpr uint8_t kFieldbusResetCommand = 4;
constexpr size_t kCommunicationSize = 52;
constexpr size_t kNameOffset = 36;
constexpr size_t kNameSize = 16;
constexpr int kPollMs = 10;

// Four decimal numbers of 0 to 255 joined by "." and nothing else.
bool isDottedIpv4(const std::string& text) {
    int parts = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t digits = 0;
        int value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
    return false;
}

}  // namespace

uint32_t CKivCmdReboot::execute() {
    const char* f = "CKivCmdReboot::execute";
    bool changed = false;
    if (reconnect) {
        if (uint32_t r = updateReconnectionParameters(changed)) {
            KIV_TRACE_ERROR_CODE(f, r);
            return r;
        }
    }
    if (uint32_t r = setSystemMode(kModeSetup)) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    if (commStack && commStack->storedVersion()[7] == static_cast<uint8_t>(nKIV::ProgramType::Fieldbus)) {
        const RawMessage telegram = nKIV::createFieldbusTelegram(kFieldbusResetCommand, commStack->ieProtocolVersion());
        if (uint32_t r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(telegram))) {
            KIV_TRACE_ERROR_CODE(f, r);
            return r;
        }
    }
    if (uint32_t r = sendWithoutWaiting(RawMessage(kReset, 0, ByteArray()))) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    if (uint32_t r = waitUntilUnconnected(disconnectAfterResetTimeout)) return r;  // it marks its own failure
    if (!reconnect) return 0;
    uint32_t r = waitUntilConnected(reconnectTimeout(), false);
    if (r == ResultCode::ERR_TIME_OUT && changed) r = ResultCode::ERR_RECONNECT_AFTER_WRITEIP;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    const auto start = platform::steadyNow();
    while (platform::millisecondsSince(start) < pauseAfterReconnectMs && !terminated.load()) platform::sleepFor(kPollMs);
    return terminated.load() ? ResultCode::CANCEL : 0;
}

uint32_t CKivCmdReboot::updateReconnectionParameters(bool& changed) {
    const char* f = "CKivCmdReboot::updateReconnectionParameters";
    changed = false;
    const ExchangeResult answer = requestMessage(kGetCommunication, 0);
    if (answer.second != 0 && trace::isEnabled(trace::kWarning))
        traceCommand(trace::kWarning, f, __LINE__, "Could not request the current communication parameters for the reboot");
    if (uint32_t r = evaluateResult_onlyResponseAccepted(kCommunication, 0, answer)) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    const ByteArray& payload = answer.first.payload;
    if (payload.size() < kCommunicationSize) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    const uint32_t address = static_cast<uint32_t>(payload[0]) | (static_cast<uint32_t>(payload[1]) << 8) |
                             (static_cast<uint32_t>(payload[2]) << 16) | (static_cast<uint32_t>(payload[3]) << 24);
    const uint16_t port = static_cast<uint16_t>(payload[12] | (payload[13] << 8));
    std::string networkName;
    for (size_t i = kNameOffset; i < kNameOffset + kNameSize && payload[i] != 0; ++i)
        networkName.push_back(static_cast<char>(payload[i]));

    const std::string currentHost = commStack->remoteHost();
    const uint16_t currentPort = commStack->remotePort();
    std::string target;
    if (address == 0)
        target = networkName;
    else if (currentHost == networkName)
        target = currentHost;
    else
        target = std::to_string(payload[3]) + "." + std::to_string(payload[2]) + "." + std::to_string(payload[1]) + "." +
                 std::to_string(payload[0]);
    if (target == currentHost && port == currentPort) return 0;

    // The record may come from anything on the link: move the connection only to where
    // this session already is or to an address that the host itself gave the device.
    const bool vouched = target == currentHost || (isDottedIpv4(target) && trustedAddresses.count(target) != 0);
    if (!vouched) {
        if (trace::isEnabled(trace::kWarning))
            traceCommand(trace::kWarning, f, __LINE__,
                         "not following the reported address '" + target + "' port " + std::to_string(port) +
                             "; reconnecting to " + currentHost + " port " + std::to_string(currentPort));
        return 0;
    }
    changed = true;
    if (uint32_t r = commStack->changeConnectParams(target, port)) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    return 0;
}

}  // namespace kivUtilities
