#include "session/commands/kiv_cmd_connect_zj.h"

#include <algorithm>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kGetSystem = 19;
constexpr int kSettleSleepMs = 5;
constexpr int kSettleReportMs = 50;

}  // namespace

CKivCmdConnectZJ::CKivCmdConnectZJ(CKivCommStack* stack, const std::string& host, uint16_t port, bool udpMonitoring,
                                   uint16_t udpPort)
    : CAbstractKivCmd(stack), host(host), port(port), udpMonitoring(udpMonitoring ? 1 : 0), udpPort(udpPort) {}

uint32_t CKivCmdConnectZJ::execute() {
    const char* f = "CKivCmdConnectZJ::execute";
    reportProgress(0u);
    if (!commStack) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    if (commStack->isInitialized()) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_ALREADY_CONNECTED);
        return ResultCode::ERR_ALREADY_CONNECTED;
    }
    if (uint32_t r = commStack->initialize(udpMonitoring != 0)) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    reportProgress(2u);
    if (uint32_t r = commStack->connectTo(host, port, udpPort)) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    reportProgress(5u);

    progressStart = 7;
    progressEnd = 60;
    if (uint32_t r = waitUntilConnected(firstConnectionTimeout, true)) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }

    progressStart = 61;
    progressEnd = 90;
    if (uint32_t r = settle()) {
        KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }

    progressStart = 0;
    progressEnd = 100;
    if (responseStatistics) responseStatistics->reset();
    const RawMessage probe(kGetSystem, 0, ByteArray());
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(probeTimeoutMs, 0), INT32_MAX));
    const RequestResult first = commStack->blockingTcpSend(probe, limit, &terminated);
    reportProgress(93u);
    RequestResult second{0, RawMessage(), ResultCode::ERR_INTERNAL_ERROR};
    if (first.resultCode == 0) {
        second = commStack->blockingTcpSend(probe, limit, &terminated);
        reportProgress(95u);
    }
    // A disconnect meanwhile must not end as a successful connect.
    if (terminated.load()) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::CANCEL);
        return ResultCode::CANCEL;
    }
    const bool measured = first.resultCode == 0 && second.resultCode == 0;
    if (networkTimings) {
        if (measured)
            networkTimings->adaptToResponseTimeWithSlowBound((first.responseTime + second.responseTime) / 2);
        else
            *networkTimings = NetworkTimings::slowPreset();
    }
    if (!measured) {
        const uint32_t failed = first.resultCode != 0 ? first.resultCode : second.resultCode;
        // A probe that went unanswered on a live link only costs the fast timings; one
        // that found the link gone leaves nothing connected to report success for.
        const bool linkGone = failed == ResultCode::ERR_CONNECTION_LOST || failed == ResultCode::ERR_NOT_CONNECTED ||
                              !commStack->isReady();
        if (linkGone) {
            traceCommand(trace::kError, f, __LINE__,
                         "connection lost during the probe requests (" + resultCodeName(failed) + ")");
            KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_CONNECTION_LOST);
            return ResultCode::ERR_CONNECTION_LOST;
        }
        if (trace::isEnabled(trace::kWarning))
            traceCommand(trace::kWarning, f, __LINE__,
                         "probe request failed with " + resultCodeName(failed) + "; using the maximum network timings");
    }
    traceTimings(f);
    reportProgress(100u);
    return 0;
}

uint32_t CKivCmdConnectZJ::settle() {
    const auto start = platform::steadyNow();
    long long reportAt = kSettleReportMs;
    for (;;) {
        const long long elapsed = platform::millisecondsSince(start);
        if (elapsed >= kSettleMs) return 0;
        if (terminated.load()) return ResultCode::CANCEL;
        platform::sleepFor(kSettleSleepMs);
        const long long now = platform::millisecondsSince(start);
        if (now >= reportAt) {
            reportProgress(static_cast<int32_t>(std::min<long long>(now, kSettleMs)), kSettleMs);
            reportAt += kSettleReportMs;
        }
    }
}

void CKivCmdConnectZJ::traceTimings(const char* f) const {
    if (!networkTimings || !trace::isEnabled(trace::kInformation)) return;
    const NetworkTimings& t = *networkTimings;
    auto line = [&](int at, const std::string& text) { traceCommand(trace::kInformation, f, at, "network timings - " + text); };
    auto ms = [](int64_t v) { return std::to_string(v) + " msec"; };
    line(__LINE__, "firstConnectionTimeout: " + ms(t.firstConnectionTimeout));
    line(__LINE__, "responseTimeout: " + ms(t.responseTimeout));
    line(__LINE__, "connectionWatchdogInactivityTimeout: " + ms(t.connectionWatchdogInactivityTimeout));
    line(__LINE__, "connectionWatchdogResponseTimeout: " + ms(t.connectionWatchdogResponseTimeout));
    line(__LINE__, "disconnectAfterResetTimeout: " + ms(t.disconnectAfterResetTimeout));
    line(__LINE__, "reconnectAfterResetTimeout: " + ms(t.reconnectAfterResetTimeout));
    line(__LINE__, "messageRetryCount: " + std::to_string(t.messageRetryCount));
}

}  // namespace kivUtilities
