#include "session/commands/abstract_kiv_cmd.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "platform/clock.h"
#include "protocol/ack_codes.h"
#include "protocol/message.h"
#include "protocol/message_names.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"

namespace kivUtilities {
namespace {

constexpr int32_t kAckBusy = -12;
constexpr int kBusyPauseMs = 10;
constexpr int kPollMs = 10;

std::string describe(const RawMessage& message) { return nKIV::headerDescription(message.header()); }

// "OK" and "CANCEL" for the plain answers, the ERR_ name otherwise.
std::string codeName(uint32_t code) { return resultCodeName(code); }

// What both evaluations test before they look at the answer: 0 when it is to be judged,
// else the code to return (0x80000001 without a stack, or the exchange's own code).
uint32_t failedBeforeJudging(const char* function, bool hasStack, const std::string& name, uint32_t code,
                             bool markCode) {
    if (!hasStack) {
        KIV_TRACE_ERROR_CODE(function, ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    if (code == 0) return 0;
    KIV_TRACE(trace::kError, function, "while executing " + name + " - got error " + codeName(code));
    if (markCode) KIV_TRACE_ERROR_CODE(function, code);
    return code;
}

}  // namespace

#define KIV_CMD_TRACE(level, function, message)                                  \
    do {                                                                         \
        if (::kivUtilities::trace::isEnabled(level)) traceCommand((level), (function), __LINE__, (message)); \
    } while (0)

CAbstractKivCmd::CAbstractKivCmd(CKivCommStack* stack) : commStack(stack) {}

CAbstractKivCmd::~CAbstractKivCmd() {
    if (isRunning()) terminate();
    joinDeferredCancel();
    dsResultFunction = nullptr;
    cancelQuery = nullptr;
    progressFunction = nullptr;
    asyncRun.reset();
}

std::string CAbstractKivCmd::name() const { return "CAbstractKivCmd"; }

uint32_t CAbstractKivCmd::execute() {
    KIV_TRACE_ERROR_CODE("CAbstractKivCmd::execute", ResultCode::ERR_NOT_IMPLEMENTED);
    return ResultCode::ERR_NOT_IMPLEMENTED;
}

void CAbstractKivCmd::notifyDSResult(uint32_t result) {
    if (!keepRunning.load() || !dsResultFunction) return;
    KIV_CMD_TRACE(trace::kInformation, "CAbstractKivCmd::notifyDSResult", "notifying " + codeName(result));
    dsResultFunction(result, 0);
}

bool CAbstractKivCmd::requiresConnection() const { return true; }

std::string CAbstractKivCmd::hostText() const { return commStack ? commStack->remoteHost() : std::string(); }

void CAbstractKivCmd::traceCommand(uint8_t level, const char* function, int line, const std::string& message) const {
    trace::host(level, hostText(), function, line, "async command '" + name() + "': " + message);
}

// ---- asynchronous run -------------------------------------------------------------

uint32_t CAbstractKivCmd::executeAsync(CompletionFunction completion) {
    if (asyncRun) {
        asyncRun->join();
        asyncRun.reset();
    }
    auto shared = std::make_shared<CompletionFunction>(std::move(completion));
    // Set before the task starts: the task may already ask for it (terminate from its
    // own completion).
    asyncRun = std::make_unique<platform::CPoolTask>();
    if (!asyncRun->start([this, shared] { runBody(*shared); })) {
        asyncRun.reset();
        // No task could be started: the caller still gets its one completion.
        KIV_TRACE_ERROR("CAbstractKivCmd::executeAsync", "the command's task could not be started");
        if (*shared) (*shared)(ResultCode::ERR_INTERNAL_ERROR);
        return 0;
    }
    return 0;
}

void CAbstractKivCmd::runBody(const CompletionFunction& completion) {
    uint32_t r = ResultCode::ERR_INTERNAL_ERROR;
    try {
        r = execute();
    } catch (const std::exception& e) {
        KIV_TRACE_ERROR("CAbstractKivCmd::executeAsync",
                        "while executing " + name() + " - caught exception: " + e.what());
        r = ResultCode::ERR_INTERNAL_ERROR;
    } catch (...) {
        KIV_TRACE_ERROR("CAbstractKivCmd::executeAsync", "while executing " + name() + " - caught unknown exception");
        r = ResultCode::ERR_INTERNAL_ERROR;
    }
    try {
        notifyDSResult(r);
    } catch (...) {
        KIV_TRACE_ERROR("CAbstractKivCmd::executeAsync", "the result function of " + name() + " threw");
    }
    try {
        if (completion) completion(r);
    } catch (...) {
        KIV_TRACE_ERROR("CAbstractKivCmd::executeAsync", "the completion of " + name() + " threw");
    }
}

bool CAbstractKivCmd::isRunning() {
    if (!asyncRun) return false;
    return !asyncRun->waitFor(1);
}

void CAbstractKivCmd::cancelPendingRequest() {
    if (commStack) commStack->tcpSocket().cancelBlockingRequest();
}

void CAbstractKivCmd::terminate() {
    keepRunning.store(false);
    terminated.store(true);
    if (!asyncRun) return;
    if (asyncRun->isCurrent()) return;  // from inside its own run: the flags are all it can do
    if (commStack && commStack->isReceiveThread()) {
        // A listener's thread holds the connection's receive locks, which the pending
        // request needs to end; cancel from a helper and leave the wait to the owner.
        std::lock_guard<std::mutex> lock(deferredMutex_);
        if (!deferredCancel_) {
            deferredCancel_ = std::make_unique<platform::CPoolTask>();
            if (!deferredCancel_->start([this] { cancelPendingRequest(); })) deferredCancel_.reset();
        }
        KIV_CMD_TRACE(trace::kWarning, "CAbstractKivCmd::terminate",
                      "terminated from a receive thread; not waiting for the command to end");
        return;
    }
    cancelPendingRequest();
    asyncRun->join();
    asyncRun.reset();
    joinDeferredCancel();
}

void CAbstractKivCmd::joinDeferredCancel() {
    std::unique_ptr<platform::CPoolTask> helper;
    {
        std::lock_guard<std::mutex> lock(deferredMutex_);
        helper = std::move(deferredCancel_);
    }
    if (helper) helper->join();
}

// ---- progress -------------------------------------------------------------------

void CAbstractKivCmd::reportProgress(uint32_t percent) {
    if (!progressFunction) return;
    int32_t value = static_cast<int32_t>(percent);
    if (progressStart != 0 || progressEnd != 100)
        value = progressStart + ((progressEnd - progressStart) * static_cast<int32_t>(percent)) / 100;
    if (!keepRunning.load() || value == lastProgress) return;
    lastProgress = value;
    progressFunction(static_cast<uint32_t>(value));
}

void CAbstractKivCmd::reportProgress(int32_t done, int32_t total) {
    if (total == 0) {
        reportProgress(100u);
        return;
    }
    reportProgress(static_cast<uint32_t>((done * 100) / total));
}

void CAbstractKivCmd::initializeSubCommand(CAbstractKivCmd& sub, uint32_t start, uint32_t end) {
    sub.responseStatistics = responseStatistics;
    sub.networkTimings = networkTimings;
    sub.cancelQuery = cancelQuery;
    if (start == 0 && end == 100) {
        sub.progressFunction = progressFunction;
        return;
    }
    // The parent outlives the sub-command, which runs inside the parent's execute.
    sub.progressFunction = [this, start, end](uint32_t p) {
        if (progressFunction) progressFunction(start + ((end - start) * p) / 100);
    };
}

// ---- adaptive network timings -------------------------------------------------------

void CAbstractKivCmd::calcAdaptiveNetworkTimings(int64_t timeUs) {
    if (!networkTimings || !responseStatistics) return;
    const NetworkTimings before = *networkTimings;
    const int32_t count = responseStatistics->requestCount();
    if (timeUs == 0) {
        if (count == 0 || count % 10 != 0) return;
        networkTimings->adaptToResponseTimeWithSlowBound(responseStatistics->movingAverage());
    } else if (count > 10) {
        const int64_t boundMs = (responseStatistics->mean() * 100) / 1000;
        networkTimings->adaptToResponseTime(timeUs, boundMs);
    } else {
        networkTimings->adaptToResponseTimeWithSlowBound(timeUs);
    }
    const NetworkTimings& t = *networkTimings;
    if (t == before) return;
    if (trace::isEnabled(trace::kInformation)) {
        const char* f = "CAbstractKivCmd::calcAdaptiveNetworkTimings";
        auto ms = [](int64_t v) { return std::to_string(v) + " msec"; };
        KIV_CMD_TRACE(trace::kInformation, f, "Adaptive network timings have been recalculated:");
        KIV_CMD_TRACE(trace::kInformation, f, "network timings - firstConnectionTimeout: " + ms(t.firstConnectionTimeout));
        KIV_CMD_TRACE(trace::kInformation, f, "network timings - responseTimeout: " + ms(t.responseTimeout));
        KIV_CMD_TRACE(trace::kInformation, f,
                      "network timings - connectionWatchdogInactivityTimeout: " + ms(t.connectionWatchdogInactivityTimeout));
        KIV_CMD_TRACE(trace::kInformation, f,
                      "network timings - connectionWatchdogResponseTimeout: " + ms(t.connectionWatchdogResponseTimeout));
        KIV_CMD_TRACE(trace::kInformation, f,
                      "network timings - disconnectAfterResetTimeout: " + ms(t.disconnectAfterResetTimeout));
        KIV_CMD_TRACE(trace::kInformation, f,
                      "network timings - reconnectAfterResetTimeout: " + ms(t.reconnectAfterResetTimeout));
        KIV_CMD_TRACE(trace::kInformation, f, "network timings - messageRetryCount: " + std::to_string(t.messageRetryCount));
    }
    responseTimeout = t.responseTimeout;
    disconnectAfterResetTimeout = t.disconnectAfterResetTimeout;
    reconnectAfterResetTimeout = t.reconnectAfterResetTimeout;
    messageRetryCount = t.messageRetryCount;
    firstConnectionTimeout = t.firstConnectionTimeout;
}

// ---- request exchange ---------------------------------------------------------------

CAbstractKivCmd::ExchangeResult CAbstractKivCmd::sendAndWaitForMatchingResponse(const RawMessage& request,
                                                                                uint32_t retries,
                                                                                bool collectStatistics,
                                                                                int64_t timeoutMs) {
    if (!commStack) return {RawMessage(), ResultCode::ERR_INTERNAL_ERROR};
    if (request.id == RawMessage::kNoneId) {
        // The registry had no request for the device; a 0xFFFF frame must never go out.
        KIV_TRACE(trace::kError, "CAbstractKivCmd::sendAndWaitForMatchingResponse",
                  "while executing " + name() + " - no request message for this device");
        KIV_TRACE_ERROR_CODE("CAbstractKivCmd::sendAndWaitForMatchingResponse", ResultCode::ERR_INVALID_ARGUMENT);
        return {RawMessage(), ResultCode::ERR_INVALID_ARGUMENT};
    }
    calcAdaptiveNetworkTimings(0);

    const int32_t timeout = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(timeoutMs, 0), INT32_MAX));
    RequestResult attempt{0, RawMessage(), 0};
    uint32_t attempts = 0;
    for (;;) {
        bool busy = false;
        if (attempts > 0)
            KIV_TRACE(trace::kWarning, "CAbstractKivCmd::sendAndWaitForMatchingResponse",
                      " - retry #" + std::to_string(attempts) + " of " + std::to_string(retries) + " for " +
                          describe(request));
        attempt = commStack->blockingTcpSend(request, timeout, &terminated);
        ++attempts;
        if (attempt.resultCode == ResultCode::ERR_TIME_OUT) {
            calcAdaptiveNetworkTimings(timeoutMs * 1000);
        } else if (attempt.resultCode == 0) {
            if (attempt.response.id != 0 || attempt.response.ackCode() != kAckBusy) break;
            busy = true;
            platform::sleepFor(kBusyPauseMs);
        } else {
            break;
        }
        if (terminated.load()) break;  // no retry once the command is being ended
        if (!(attempt.resultCode == ResultCode::ERR_TIME_OUT || busy) || attempts > retries) break;
    }

    if (collectStatistics && responseStatistics) {
        if (attempt.resultCode == 0 && attempts == 1)
            responseStatistics->addSample(attempt.responseTime);
        else if (attempt.resultCode == 0)
            responseStatistics->countRetriedRequest(static_cast<int32_t>(attempts));
        else if (attempt.resultCode == ResultCode::ERR_TIME_OUT)
            responseStatistics->countTimeout();
        else
            responseStatistics->countError();
    }
    return {attempt.response, attempt.resultCode};
}

CAbstractKivCmd::ExchangeResult CAbstractKivCmd::sendAndWaitForMatchingResponse(const RawMessage& request) {
    return sendAndWaitForMatchingResponse(request, messageRetryCount, true, responseTimeout);
}

CAbstractKivCmd::ExchangeResult CAbstractKivCmd::sendAndWaitForMatchingResponse(uint16_t id, uint16_t index,
                                                                                const nKIV::Message& message) {
    return sendAndWaitForMatchingResponse(RawMessage(id, index, message));
}

CAbstractKivCmd::ExchangeResult CAbstractKivCmd::requestMessage(uint16_t id, uint16_t index) {
    if (!commStack) return {RawMessage(), ResultCode::ERR_INTERNAL_ERROR};
    return sendAndWaitForMatchingResponse(commStack->registry().createRequest(id, index));
}

uint32_t CAbstractKivCmd::setSystemMode(uint16_t mode) {
    ByteArray payload;
    payload.push_back(static_cast<uint8_t>(mode & 0xFF));
    payload.push_back(static_cast<uint8_t>(mode >> 8));
    payload.push_back(0);
    payload.push_back(0);
    return evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(34, 0, std::move(payload))));
}

uint32_t CAbstractKivCmd::sendWithoutWaiting(const RawMessage& request) {
    if (!commStack) {
        KIV_TRACE_ERROR_CODE("CAbstractKivCmd::sendWithoutWaiting", ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    if (request.id == RawMessage::kNoneId) {
        KIV_TRACE_ERROR_CODE("CAbstractKivCmd::sendWithoutWaiting", ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    return commStack->tcpSocket().queueMsg(request, false);
}

// ---- answer evaluation --------------------------------------------------------------

uint32_t CAbstractKivCmd::evaluateResult_onlyAckAccepted(const ExchangeResult& result) {
    return evaluateResult_onlyAckAccepted(AckCodes{0}, result);
}

uint32_t CAbstractKivCmd::evaluateResult_onlyAckAccepted(const AckCodes& accepted, const ExchangeResult& result) {
    const char* f = "CAbstractKivCmd::evaluateResult_onlyAckAccepted";
    const RawMessage& answer = result.first;
    if (uint32_t failed = failedBeforeJudging(f, commStack != nullptr, name(), result.second, true)) return failed;
    if (answer.id == 0) {
        const int32_t ack = answer.ackCode();
        if (accepted.count(ack) != 0) return 0;
        const uint32_t r = nKIV::ackCodeToResult(ack);
        KIV_TRACE(trace::kError, f, "while executing " + name() + " - ACK error " + codeName(r));
        if (r != 0) KIV_TRACE_ERROR_CODE(f, r);
        return r;
    }
    KIV_TRACE(trace::kError, f,
              "while executing " + name() + " - received unexpected response " + describe(answer) + " instead of ACK");
    KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INVALID_DATA);
    return ResultCode::ERR_INVALID_DATA;
}

uint32_t CAbstractKivCmd::evaluateResult_onlyResponseAccepted(uint16_t expectedId, uint16_t expectedIndex,
                                                              const ExchangeResult& result) {
    const char* f = "CAbstractKivCmd::evaluateResult_onlyResponseAccepted";
    const RawMessage& answer = result.first;
    if (uint32_t failed = failedBeforeJudging(f, commStack != nullptr, name(), result.second, false)) return failed;
    if (answer.id != 0 || expectedId == 0) {
        if (answer.id == expectedId && answer.index == expectedIndex) return 0;
        KIV_TRACE(trace::kError, f,
                  "while executing " + name() + " - received unexpected response " + describe(answer) + "instead of " +
                      nKIV::headerDescription(nKIV::FrameHeader{expectedId, expectedIndex}));
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    const int32_t ack = answer.ackCode();
    if (ack == 0) {
        KIV_TRACE(trace::kError, f,
                  "while executing " + name() + " - received unexpected ACK " + describe(answer) +
                      " (code = ok) instead of response");
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    const uint32_t r = nKIV::ackCodeToResult(ack);
    KIV_TRACE(trace::kError, f, "while executing " + name() + " - ACK error " + codeName(r));
    return r;
}

// ---- connection waits ---------------------------------------------------------------

uint32_t CAbstractKivCmd::waitUntilConnected(int64_t limitMs, bool withProgress) {
    const char* f = "CAbstractKivCmd::waitUntilConnected";
    KIV_CMD_TRACE(trace::kInformation, f, "waiting until connected...");
    if (!commStack) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    const auto start = platform::steadyNow();
    const long long step = firstConnectionTimeout / 20;
    uint32_t progress = 0;
    auto lastStep = start;
    if (withProgress) reportProgress(0u);
    auto limitPassed = [&] { return platform::millisecondsSince(start) > limitMs; };
    for (;;) {
        if (commStack->isReady() || terminated.load() || limitPassed() || commStack->initializationFailed()) break;
        platform::sleepFor(kPollMs);
        if (withProgress && platform::millisecondsSince(lastStep) > step) {
            progress = std::min<uint32_t>(progress + 5, 100);
            lastStep = platform::steadyNow();
            reportProgress(progress);
        }
    }
    uint32_t r = 0;
    if (terminated.load()) {
        r = ResultCode::CANCEL;
    } else if (limitPassed()) {
        r = ResultCode::ERR_TIME_OUT;
        KIV_CMD_TRACE(trace::kError, f,
                      "'waiting for connected' timed out (current timeout is " + std::to_string(limitMs) + " msecs)");
    } else if (commStack->initializationFailed()) {
        r = commStack->status();
    }
    KIV_CMD_TRACE(trace::kInformation, f, "'waiting for connected' finished with " + codeName(r));
    return r;
}

uint32_t CAbstractKivCmd::waitUntilUnconnected(int64_t limitMs) {
    const char* f = "CAbstractKivCmd::waitUntilUnconnected";
    KIV_CMD_TRACE(trace::kInformation, f, "waiting until unconnected...");
    if (!commStack) return 0;
    const auto start = platform::steadyNow();
    auto unconnected = [&] {
        return !commStack->isInitialized() && commStack->status() == ConnectionStatus::kNotConnected;
    };
    auto limitPassed = [&] { return platform::millisecondsSince(start) > limitMs; };
    while (!unconnected() && !terminated.load() && !limitPassed()) platform::sleepFor(kPollMs);
    uint32_t r = 0;
    if (terminated.load()) {
        r = ResultCode::CANCEL;
    } else if (limitPassed()) {
        r = ResultCode::ERR_TIME_OUT;
        KIV_CMD_TRACE(trace::kError, f,
                      "'waiting for unconnected' timed out (current timeout is " + std::to_string(limitMs) +
                          " msecs). Access rights might be insufficient.");
    }
    KIV_CMD_TRACE(trace::kInformation, f, "'waiting for unconnected' finished with " + codeName(r));
    if (r != 0) KIV_TRACE_ERROR_CODE(f, r);
    return r;
}

int64_t CAbstractKivCmd::reconnectTimeout() const {
    constexpr uint8_t kFieldbus = 6;
    int64_t limit = reconnectAfterResetTimeout;
    if (commStack) {
        if (commStack->storedVersion()[7] == kFieldbus) limit += 10000;
    }
    return limit;
}

}  // namespace kivUtilities
