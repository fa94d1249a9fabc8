// CAbstractKivCmd: the base of every device command. One object carries out one device
// operation as request/answer exchanges on one connection, on a pool task of its own,
// with retries and time-outs that adapt to the link, progress within a range, and an end
// that can be forced with terminate.
// Threads: the owner (session or runner) builds, starts, asks isRunning, terminates and
// destroys it; execute, notifyDSResult, the completion and every progress call run on
// the pool task. keepRunning/terminated are the only fields both sides touch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "parameters/message_pair.h"
#include "platform/task_pool.h"
#include "platform/thread.h"
#include "protocol/kiv_message_instance.h"

namespace nKIV {
class Message;
}

namespace kivUtilities {

class CKivCommStack;
class CResponseStatistics;
struct NetworkTimings;

class CAbstractKivCmd {
public:
    using CompletionFunction = std::function<void(uint32_t)>;
    using ProgressFunction = std::function<void(uint32_t)>;
    using CancelQuery = std::function<bool()>;
    using DsResultFunction = std::function<void(uint32_t, int32_t)>;
    // The answer ("none" when there is none) and the exchange's result code.
    using ExchangeResult = RequestOutcome;
    using AckCodes = std::set<int32_t>;

    // System modes sent with setSystemMode.
    static constexpr uint16_t kModeSupervise = 1;
    static constexpr uint16_t kModeSetup = 2;

    explicit CAbstractKivCmd(CKivCommStack* commStack);
    // Terminates a run that still goes on.
    virtual ~CAbstractKivCmd();
    CAbstractKivCmd(const CAbstractKivCmd&) = delete;
    CAbstractKivCmd& operator=(const CAbstractKivCmd&) = delete;

    // The virtual slots, in order after the destructor.
    virtual std::string name() const;
    virtual uint32_t execute();
    virtual void notifyDSResult(uint32_t result);
    // False only for commands that bring the connection up themselves.
    virtual bool requiresConnection() const;
    // t = 0: the periodic check; t > 0: a request has just timed out after t microseconds.
    virtual void calcAdaptiveNetworkTimings(int64_t timeUs);

    // Runs execute, notifyDSResult and then the completion (exactly once, also when
    // execute throws) on a pool task. Waits for an earlier run first. Always 0.
    uint32_t executeAsync(CompletionFunction completion);
    bool isRunning();
    // Ends a pending request as cancelled and waits for the pool task. Called on a
    // receive thread of the command's own connection (a listener), it only marks the
    // command terminated and cancels the pending request from a helper, without waiting:
    // waiting there would hold the very locks the pool task needs to finish.
    void terminate();
    bool isTerminated() const { return terminated.load(); }

    void reportProgress(uint32_t percent);
    void reportProgress(int32_t done, int32_t total);
    void initializeSubCommand(CAbstractKivCmd& sub, uint32_t start, uint32_t end);

    // Request exchange, for use inside execute.
    ExchangeResult sendAndWaitForMatchingResponse(const RawMessage& request, uint32_t retries,
                                                  bool collectStatistics, int64_t timeoutMs);
    ExchangeResult sendAndWaitForMatchingResponse(const RawMessage& request);
    ExchangeResult sendAndWaitForMatchingResponse(uint16_t id, uint16_t index, const nKIV::Message& message);
    ExchangeResult requestMessage(uint16_t id, uint16_t index);
    uint32_t setSystemMode(uint16_t mode);
    uint32_t sendWithoutWaiting(const RawMessage& request);

    // Answer evaluation.
    uint32_t evaluateResult_onlyAckAccepted(const ExchangeResult& result);
    uint32_t evaluateResult_onlyAckAccepted(const AckCodes& accepted, const ExchangeResult& result);
    uint32_t evaluateResult_onlyResponseAccepted(uint16_t expectedId, uint16_t expectedIndex,
                                                 const ExchangeResult& result);

    // Connection waits.
    uint32_t waitUntilConnected(int64_t limitMs, bool withProgress);
    uint32_t waitUntilUnconnected(int64_t limitMs);
    int64_t reconnectTimeout() const;

    // Fields; the session wires statistics, timings, progress and the cancel query
    // before the run (the three objects are borrowed and outlive the command).
    CKivCommStack* commStack;
    std::atomic<bool> keepRunning{true};
    std::atomic<bool> terminated{false};
    int64_t responseTimeout = 10000;              // ms, one request attempt
    uint32_t messageRetryCount = 5;               // retries after the first attempt
    int64_t disconnectAfterResetTimeout = 5000;   // ms
    int64_t reconnectAfterResetTimeout = 10000;   // ms
    int64_t firstConnectionTimeout = 10000;       // ms
    CResponseStatistics* responseStatistics = nullptr;
    NetworkTimings* networkTimings = nullptr;
    int32_t progressStart = 0;
    int32_t progressEnd = 100;
    int32_t lastProgress = -1;
    ProgressFunction progressFunction;
    CancelQuery cancelQuery;
    DsResultFunction dsResultFunction;

protected:
    // The stack's remote host text for host lines; empty without a stack.
    std::string hostText() const;
    // A host line whose message starts with "async command '<name>': ".
    void traceCommand(uint8_t level, const char* function, int line, const std::string& message) const;

private:
    void runBody(const CompletionFunction& completion);
    void cancelPendingRequest();
    void joinDeferredCancel();

    std::unique_ptr<platform::CPoolTask> asyncRun;
    // A terminate deferred from a receive thread cancels the pending request from here.
    std::mutex deferredMutex_;
    std::unique_ptr<platform::CPoolTask> deferredCancel_;
};

}  // namespace kivUtilities
