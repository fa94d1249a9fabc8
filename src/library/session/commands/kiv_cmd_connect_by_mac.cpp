#include "session/commands/kiv_cmd_connect_by_mac.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "link/udp_socket.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "protocol/network_utils.h"
#include "protocol/special_telegrams.h"
#include "session/discovery_records.h"

namespace kivUtilities {
namespace {

constexpr const char* kExecute = "CKivCmdConnectByMAC::execute";
constexpr int kPollSleepMs = 10;
constexpr size_t kVersionMacOffset = 40;

bool beginsWithTelegramMagic(const ByteArray& telegram) {
    return telegram.size() >= 4 && (telegram[0] | telegram[1] << 8 | telegram[2] << 16 |
                                    static_cast<uint32_t>(telegram[3]) << 24) == nKIV::kBroadcastTelegramMagic;
}

}  // namespace

CKivCmdConnectByMAC::CKivCmdConnectByMAC(CKivCommStack* commStack, std::string macAddress, std::string ipAddress,
                                         uint16_t port, uint16_t udpPort, std::set<std::string> broadcastAddresses)
    : CAbstractKivCmd(commStack),
      macAddress(std::move(macAddress)),
      ipAddress(std::move(ipAddress)),
      port(port),
      udpPort(udpPort),
      broadcastAddresses(std::move(broadcastAddresses)) {}

uint32_t CKivCmdConnectByMAC::execute() {
    if (!commStack) {
        KIV_TRACE_ERROR_CODE(kExecute, ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    if (commStack->isInitialized()) {
        KIV_TRACE_ERROR_CODE(kExecute, ResultCode::ERR_ALREADY_CONNECTED);
        return ResultCode::ERR_ALREADY_CONNECTED;
    }
    CNetworkUtils::MacAddress mac{};
    const uint32_t parsed = CNetworkUtils::parseMacAddress(macAddress, mac);
    if (parsed != 0) {
        KIV_TRACE_ERROR_CODE(kExecute, parsed);
        return parsed;
    }

    // Only the device's own record counts as its answer: a datagram of another kind or
    // of another device is passed over, so nothing needs to be kept.
    std::atomic<bool> replied{false};
    const discovery::MacAddress wanted = mac;
    CUdpSocket socket([&replied, wanted](const ByteArray& datagram) {
        if (discovery::holdsRecordOf(datagram, wanted)) replied.store(true);
    });
    const uint32_t opened = socket.connect(udpPort);
    if (opened != 0) {
        KIV_TRACE_ERROR_CODE(kExecute, opened);
        return opened;
    }
    reportProgress(5u);

    const ByteArray telegram = nKIV::createBroadcastTelegram(macAddress, ipAddress, port, socket.boundPort());
    if (!beginsWithTelegramMagic(telegram)) {
        KIV_TRACE_ERROR_CODE(kExecute, ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    for (const std::string& address : broadcastAddresses) {
        if (trace::isEnabled(trace::kInformation))
            traceCommand(trace::kInformation, kExecute, __LINE__, "Broadcasting to " + address);
        const uint32_t sent = socket.write(address, telegram);
        if (sent != 0) {
            KIV_TRACE_ERROR_CODE(kExecute, sent);
            return sent;
        }
    }

    reportProgress(10u);
    if (trace::isEnabled(trace::kInformation))
        traceCommand(trace::kInformation, kExecute, __LINE__,
                     "Waiting for max. " + std::to_string(replyWaitMs) + "ms for broadcast reply");
    progressStart = 10;
    progressEnd = 50;
    const auto start = platform::steadyNow();
    int64_t nextReport = kReplyReportIntervalMs;
    for (int64_t elapsed = 0; elapsed < replyWaitMs; elapsed = platform::millisecondsSince(start)) {
        if (replied.load()) break;
        if (elapsed >= nextReport) {
            reportProgress(static_cast<uint32_t>(std::clamp<int64_t>(elapsed * 100 / replyWaitMs, 0, 100)));
            nextReport += kReplyReportIntervalMs;
        }
        platform::sleepFor(kPollSleepMs);
    }
    socket.disconnect();
    if (!replied.load()) {
        if (trace::isEnabled(trace::kWarning))
            traceCommand(trace::kWarning, kExecute, __LINE__,
                         "Received no broadcast reply - may be due to firewall rules");
    } else if (trace::isEnabled(trace::kInformation)) {
        traceCommand(trace::kInformation, kExecute, __LINE__, "Received broadcast reply");
    }

    if (trace::isEnabled(trace::kInformation))
        traceCommand(trace::kInformation, kExecute, __LINE__,
                     "Trying to connect to the device; waiting for max. " + std::to_string(firstConnectionTimeout) +
                         "ms for successful connection");
    CKivCmdConnectZJ connect(commStack, ipAddress, port, false, 0);
    initializeSubCommand(connect, 51, 90);
    connect.firstConnectionTimeout = firstConnectionTimeout;
    connect.probeTimeoutMs = probeTimeoutMs;
    const uint32_t connected = runConnect ? runConnect(connect) : connect.execute();
    // The sub-command keeps flags of its own: a disconnect meanwhile shows only here, and
    // ends the connect as it ends a plain one.
    if (terminated.load()) {
        KIV_TRACE_ERROR_CODE(kExecute, ResultCode::CANCEL);
        return ResultCode::CANCEL;
    }
    if (connected != 0) {
        KIV_TRACE_ERROR_CODE(kExecute, connected);
        return connected;
    }

    // A connect that came back without a ready stack has not connected, whatever the
    // sub-command said.
    if (!commStack->isReady()) {
        KIV_TRACE_ERROR_CODE(kExecute, ResultCode::ERR_NOT_CONNECTED);
        return ResultCode::ERR_NOT_CONNECTED;
    }
    const CKivCommStack::VersionRecord version = commStack->version();
    if (!std::equal(mac.begin(), mac.end(), version.begin() + kVersionMacOffset)) {
        commStack->finalize();
        KIV_TRACE_ERROR_CODE(kExecute, ResultCode::ERR_ADDRESS_ALREADY_IN_USE);
        return ResultCode::ERR_ADDRESS_ALREADY_IN_USE;
    }

    progressStart = 0;
    progressEnd = 100;
    reportProgress(100u);
    return 0;
}

}  // namespace kivUtilities
