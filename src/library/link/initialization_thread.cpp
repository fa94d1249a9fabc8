#include "link/initialization_thread.h"

#include <algorithm>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "protocol/ack_codes.h"
#include "protocol/frame_header.h"
#include "protocol/message_names.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kGetVersion = 3;
constexpr uint16_t kGetFieldbus = 74;
constexpr uint16_t kIeStatePage = 5000;
constexpr size_t kVersionRecordSize = 48;
constexpr size_t kFieldbusPageSize = 256;

std::string versionTriple(uint8_t high, uint8_t middle, uint8_t low) {
    return std::to_string(high) + "." + std::to_string(middle) + "." + std::to_string(low);
}

}  // namespace

CInitializationThread::CInitializationThread(CKivCommStack* stack) : stack_(stack) {}

CInitializationThread::~CInitializationThread() { cancel(); }

std::string CInitializationThread::remoteHost() const { return stack_->remoteHost(); }

void CInitializationThread::execAsync() {
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execAsync",
                   "Starting asynchronous initialization method.");
    std::lock_guard<std::mutex> lock(taskMutex_);
    if (task_) task_->join();
    cancel_.exchange(false);
    ++runs_;
    task_ = std::make_unique<platform::CThread>();
    task_->start([this] {
        execute();
        KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execAsync",
                       "Finished asynchronous initialization method.");
    });
}

void CInitializationThread::cancel() {
    uint64_t run;
    {
        // Set under the task mutex, which execAsync holds while it clears the flag for its
        // new run: otherwise a run started just after the flag was set would lose it, and
        // the join below would wait on a silent device for good.
        std::lock_guard<std::mutex> lock(taskMutex_);
        cancel_.exchange(true);
        if (!task_) return;
        run = runs_;
    }
    // Also when the task has ended: a command's request that still waits must not outlive
    // the finalize or reconnect that cancels here (a request that a lost connection has
    // already ended keeps its error). Not under the task mutex: a listener that finalises
    // waits for that mutex while holding the queue mutex, which a registering sender
    // waits for while holding the request mutex.
    stack_->tcpSocket().cancelBlockingRequest();
    std::lock_guard<std::mutex> lock(taskMutex_);
    // A run that a connect started meanwhile came after this cancel; the caller's next
    // cancel ends it (finalize cancels again once the worker thread has stopped).
    if (!task_ || runs_ != run || task_->isCurrent()) return;
    task_->join();
    task_.reset();
}

void CInitializationThread::execute() {
    stack_->tcpSocket().clearQueue();
    stack_->registry().clear();
    stack_->registry().registerBasicMessages();

    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute", "Querying KIV firmware version...");
    auto r = blockingRequest(kGetVersion, 0, 1);
    while (r.first == ResultCode::ERR_TIME_OUT) r = blockingRequest(kGetVersion, 0, 1);
    if (r.first == 0 && r.second.payload.size() != kVersionRecordSize) r.first = ResultCode::ERR_INVALID_DATA;
    if (r.first != 0) {
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CInitializationThread::execute",
                       "Querying KIV firmware version failed with result " + resultCodeName(r.first));
        stack_->setStatus(r.first);
        return;
    }
    CKivCommStack::VersionRecord record;
    std::copy(r.second.payload.begin(), r.second.payload.end(), record.begin());
    stack_->setVersionRecord(record);
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute",
                   "Found KIV firmware version: " + versionTriple(record[2], record[1], record[0]));
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute",
                   "Found KIV firmware protocol version: " + versionTriple(record[6], record[5], record[4]));
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute",
                   "Found KIV firmware type: " + std::to_string(record[7]));

    if (record[7] == 6) {
        KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute", "Querying IE state...");
        auto ie = blockingRequest(kGetFieldbus, kIeStatePage, stack_->timings().fieldbusStateTries);
        if (ie.first == 0 && ie.second.payload.size() != kFieldbusPageSize) ie.first = ResultCode::ERR_INVALID_DATA;
        if (ie.first != 0) {
            KIV_TRACE_HOST(trace::kError, remoteHost(), "CInitializationThread::execute",
                           "Querying IE state failed with result " + resultCodeName(ie.first));
            stack_->setStatus(ie.first);
            return;
        }
        const ByteArray& page = ie.second.payload;
        const uint32_t ieVersion =
            (uint32_t(page[0]) << 24) | (uint32_t(page[1]) << 16) | (uint32_t(page[2]) << 8) | page[3];
        stack_->setIeProtocolVersion(ieVersion);
        KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute",
                       "Found IE firmware protocol version: " + std::to_string((ieVersion >> 8) & 0xFF) + "." +
                           std::to_string(ieVersion & 0xFF));
        std::string text;
        for (size_t i = 70; i < 86 && page[i] != 0; ++i) text += static_cast<char>(page[i]);
        KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::execute",
                       "Found IE firmware version: " + text);
        if (ieVersion != 0x100 && ieVersion != 0x200 && ieVersion != 0x300) {
            KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CInitializationThread::execute",
                           "Found IE protocol version is not supported. Connection refused.");
            stack_->setStatus(ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION);
            return;
        }
    }
    stack_->setInitialized(true);
    stack_->selectParser();
    stack_->setStatus(0);
}

std::pair<uint32_t, CKivMessageInstance> CInitializationThread::blockingRequest(uint16_t requestId, uint16_t index,
                                                                                int maxTries) {
    const CKivMessageInstance request = stack_->registry().createRequest(requestId, index);
    const std::string description = nKIV::rawMessageDescription(request);
    if (request.isNone()) {
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CInitializationThread::blockingRequest",
                       "Querying " + std::to_string(requestId) + " failed with error " +
                           resultCodeName(ResultCode::ERR_INTERNAL_ERROR));
        return {ResultCode::ERR_INTERNAL_ERROR, CKivMessageInstance()};
    }
    for (int attempt = 0;;) {
        if (cancel_.load()) {
            KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::blockingRequest",
                           "Querying " + description + " was cancelled");
            return {ResultCode::CANCEL, CKivMessageInstance()};
        }
        ++attempt;
        KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CInitializationThread::blockingRequest",
                       "Querying " + description + "...");
        RequestResult a = stack_->tcpSocket().blockingSend(request, stack_->timings().initAttemptTimeoutMs, &cancel_);
        uint32_t code = a.resultCode;
        if (code == 0) {
            if (!stack_->registry().isMatchingResponse(nKIV::FrameHeader{request.id, request.index}, a.response)) {
                // Success with an answer to something else would pass a foreign record on.
                code = ResultCode::ERR_INVALID_DATA;
            } else if (a.response.id == 0) {
                // An acknowledgement answers the request but carries no record: the
                // device refused it (or said OK without data, which is no better).
                code = nKIV::ackCodeToResult(a.response.ackCode());
                if (code == 0) code = ResultCode::ERR_INVALID_DATA;
            } else {
                KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CInitializationThread::blockingRequest",
                               "Querying " + description + " succeeded.");
                return {0, a.response};
            }
        }
        if (code == ResultCode::ERR_TIME_OUT) {
            if (attempt >= maxTries) {
                KIV_TRACE_HOST(trace::kError, remoteHost(), "CInitializationThread::blockingRequest",
                               "Querying " + description + " failed (time out).");
                return {ResultCode::ERR_TIME_OUT, CKivMessageInstance()};
            }
            KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::blockingRequest",
                           "Querying " + description + " timed out. Next try...");
            continue;
        }
        if (code == ResultCode::CANCEL) {
            KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CInitializationThread::blockingRequest",
                           "Querying " + description + " was cancelled");
            return {ResultCode::CANCEL, CKivMessageInstance()};
        }
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CInitializationThread::blockingRequest",
                       "Querying " + description + " failed with error " + resultCodeName(code));
        return {code, CKivMessageInstance()};
    }
}

}  // namespace kivUtilities
