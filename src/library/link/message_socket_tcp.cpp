#include "link/message_socket_tcp.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/frame_decoder.h"
#include "protocol/frame_header.h"
#include "protocol/message_names.h"

namespace kivUtilities {
namespace {

std::string headerText(uint16_t id, uint16_t index) { return nKIV::headerDescription(nKIV::FrameHeader{id, index}); }

std::string entryText(const CMessageSocketTcp::QueueEntry& entry) {
    return nKIV::messageDescription(nKIV::FrameHeader{entry.id, entry.index});
}

// The socket whose owner's received() this thread is running, if any.
thread_local const CMessageSocketTcp* tDeliveringSocket = nullptr;

class DeliveringScope {
public:
    explicit DeliveringScope(const CMessageSocketTcp* socket) : previous_(tDeliveringSocket) {
        tDeliveringSocket = socket;
    }
    ~DeliveringScope() { tDeliveringSocket = previous_; }
    DeliveringScope(const DeliveringScope&) = delete;
    DeliveringScope& operator=(const DeliveringScope&) = delete;

private:
    const CMessageSocketTcp* previous_;
};

int64_t microsecondsBetween(platform::SteadyClock::time_point from, platform::SteadyClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count() / 1000;
}

}  // namespace

CMessageSocketTcp::CMessageSocketTcp(SocketCallbackInterface& owner, CMessageRegistry& registry,
                                     const LinkTimings& timings)
    : owner_(owner), registry_(registry), timings_(timings) {}

CMessageSocketTcp::~CMessageSocketTcp() {
    bool hasSocket;
    {
        std::lock_guard<std::recursive_mutex> lock(queueMutex_);
        hasSocket = tcpSocket_ != nullptr;
    }
    if (hasSocket) {
        KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::~CMessageSocketTcp", "Missing call to finalize");
        uint32_t r = finalize();
        if (r != 0)
            KIV_TRACE_HOST(trace::kError, remoteHost(), "CMessageSocketTcp::~CMessageSocketTcp",
                           "finalize() failed with " + resultCodeName(r));
    }
    reapRetired();
    // A socket whose worker thread is this very thread cannot be joined here; it is left
    // alive rather than destroyed under its running thread.
    std::lock_guard<std::mutex> lock(retiredMutex_);
    for (auto& socket : retired_) socket.release();
}

uint32_t CMessageSocketTcp::initialize() {
    reapRetired();
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    if (tcpSocket_) return 0;
    try {
        tcpSocket_ = std::make_unique<CTcpSocket>(this, timings_);
    } catch (...) {
        KIV_TRACE_ERROR_CODE("CMessageSocketTcp::initialize", ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    finalized_.store(false);
    return 0;
}

uint32_t CMessageSocketTcp::connectTo(const std::string& host, uint16_t port) {
    uint32_t r = ResultCode::ERR_INTERNAL_ERROR;
    {
        std::lock_guard<std::recursive_mutex> lock(queueMutex_);
        if (tcpSocket_) {
            {
                std::lock_guard<std::mutex> hostLock(hostMutex_);
                host_ = host;
            }
            r = tcpSocket_->connectTo(host, port);
        }
    }
    if (r != 0) KIV_TRACE_ERROR_CODE("CMessageSocketTcp::connectTo", r);
    return r;
}

uint32_t CMessageSocketTcp::finalize() {
    CTcpSocket* socket;
    {
        std::lock_guard<std::recursive_mutex> lock(queueMutex_);
        socket = tcpSocket_.get();
    }
    uint32_t r = 0;
    if (socket) {
        finalized_.store(true);
        // Joins the worker thread; no lock of this object may be held meanwhile, since
        // the worker may be waiting for one of them.
        r = socket->closeConnection();
        std::unique_ptr<CTcpSocket> dead;
        {
            std::lock_guard<std::recursive_mutex> lock(queueMutex_);
            dead = std::move(tcpSocket_);
        }
        if (dead && dead->isWorkerThread()) {
            std::lock_guard<std::mutex> retiredLock(retiredMutex_);
            retired_.push_back(std::move(dead));
        } else {
            receiveBuffer_.clear();
        }
        dead.reset();
    }
    clearQueue();
    {
        std::lock_guard<std::mutex> hostLock(hostMutex_);
        host_.clear();
    }
    // The next socket starts without the old one's loss. No lock: a finalize from inside
    // the owner's received() holds the queue mutex, under which the request mutex is never
    // taken.
    lossError_.store(0);
    return r;
}

void CMessageSocketTcp::reapRetired() {
    std::vector<std::unique_ptr<CTcpSocket>> ended;
    {
        std::lock_guard<std::mutex> lock(retiredMutex_);
        for (auto it = retired_.begin(); it != retired_.end();) {
            if ((*it)->isWorkerThread()) {
                ++it;
                continue;
            }
            ended.push_back(std::move(*it));
            it = retired_.erase(it);
        }
    }
    // Destroying a socket joins its worker thread.
    ended.clear();
}

std::string CMessageSocketTcp::remoteHost() const {
    std::lock_guard<std::mutex> lock(hostMutex_);
    return host_;
}

uint16_t CMessageSocketTcp::remotePort() const {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    return tcpSocket_ ? tcpSocket_->remotePort() : 0;
}

bool CMessageSocketTcp::isActive() const {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    return tcpSocket_ && tcpSocket_->isActive();
}

bool CMessageSocketTcp::isWorkerThread() const {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    return tcpSocket_ && tcpSocket_->isWorkerThread();
}

uint32_t CMessageSocketTcp::peerAddress() const {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    return tcpSocket_ ? tcpSocket_->peerAddress() : 0;
}

void CMessageSocketTcp::clearQueue() {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    queue_.clear();
    awaiting_ = 0;
}

int CMessageSocketTcp::pendingCount() {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    return static_cast<int>(queue_.size());
}

uint64_t CMessageSocketTcp::enqueue(const CKivMessageInstance& message, bool expectsResponse) {
    auto entry = std::make_unique<QueueEntry>();
    entry->frame.reserve(message.payload.size() + 4);
    entry->frame.appendUInt16(message.id);
    entry->frame.appendUInt16(message.index);
    entry->frame.insert(entry->frame.end(), message.payload.begin(), message.payload.end());
    entry->id = message.id;
    entry->index = message.index;
    entry->expectsResponse = expectsResponse;
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    entry->ticket = nextTicket_++;
    uint64_t ticket = entry->ticket;
    send(std::move(entry));
    return ticket;
}

void CMessageSocketTcp::setFrameSink(FrameSink sink) {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    frameSink_ = std::move(sink);
}

uint32_t CMessageSocketTcp::queueMsg(const CKivMessageInstance& message, bool expectsResponse) {
    enqueue(message, expectsResponse);
    return 0;
}

uint32_t CMessageSocketTcp::send(std::unique_ptr<QueueEntry> entry) {
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::send",
                   "Write " + std::to_string(entry->frame.size()) + " bytes to queue");
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    if (entry->ticket == 0) entry->ticket = nextTicket_++;
    queue_.push_back(std::move(entry));
    transmitQueue();
    return 0;
}

uint32_t CMessageSocketTcp::transmitQueue() {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    // Frames that expect no answer go out one after the other in the same run, up to and
    // including the next one that does: a frame left behind would wait for some later
    // traffic that may never come.
    while (!queue_.empty()) {
        if (awaiting_ != 0) {
            KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::transmitQueue",
                           "transmission deferred - waiting for " + entryText(*queue_.front()));
            return 0;
        }
        QueueEntry& front = *queue_.front();
        front.sendTime = platform::steadyNow();
        front.written = true;
        // A frame that cannot be written shows as a missing answer; the request ends by
        // its deadline.
        if (tcpSocket_)
            tcpSocket_->write(reinterpret_cast<const char*>(front.frame.data()), static_cast<int>(front.frame.size()));
        else if (frameSink_)
            frameSink_(front.frame);
        KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::transmitQueue",
                       "Write " + std::to_string(front.frame.size()) + " bytes to TCP");
        if (front.expectsResponse) {
            ++awaiting_;
            return 0;
        }
        queue_.pop_front();
    }
    return 0;
}

std::unique_ptr<CMessageSocketTcp::QueueEntry> CMessageSocketTcp::tryPopMatchingResponse(
    const CKivMessageInstance& message) {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    if (awaiting_ == 0 || queue_.empty()) return nullptr;
    const QueueEntry& front = *queue_.front();
    if (!front.written || !registry_.isMatchingResponse(nKIV::FrameHeader{front.id, front.index}, message))
        return nullptr;
    std::unique_ptr<QueueEntry> entry = std::move(queue_.front());
    queue_.pop_front();
    --awaiting_;
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::tryPopMatchingResponse",
                   "pop'd because of rx (pending=" + std::to_string(pendingCount()) + ")");
    return entry;
}

void CMessageSocketTcp::removeEntry(uint64_t ticket) {
    std::lock_guard<std::recursive_mutex> lock(queueMutex_);
    auto found = std::find_if(queue_.begin(), queue_.end(),
                              [ticket](const std::unique_ptr<QueueEntry>& e) { return e->ticket == ticket; });
    if (found == queue_.end()) return;
    // Only a written entry that awaits its answer holds the queue (and it is the front).
    if ((*found)->written && (*found)->expectsResponse && awaiting_ > 0) --awaiting_;
    queue_.erase(found);
}

void CMessageSocketTcp::dropStaleLeftover() {
    const auto before = dropLeftoverBefore_.exchange(platform::SteadyClock::time_point::min());
    if (receiveBuffer_.empty() || !(lastDelivery_ < before)) return;
    // A header whose payload never came whole would otherwise take the next answers'
    // bytes into its record, and every later request would miss its answer.
    KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::onReceived",
                   "dropped " + std::to_string(receiveBuffer_.size()) +
                       " received bytes that formed no frame when a request timed out");
    receiveBuffer_.clear();
}

void CMessageSocketTcp::onReceived(const std::string& bytes) {
    const auto receiveTime = platform::steadyNow();
    try {
        dropStaleLeftover();
        lastDelivery_ = receiveTime;
        receiveBuffer_.insert(receiveBuffer_.end(), bytes.begin(), bytes.end());
        CFrameDecoder decoder(registry_, receiveBuffer_);
        while (!finalized_.load()) {
            CKivMessageInstance message = decoder.decodeNext();
            if (message.isNone()) break;
            handleReceivedMessage(message, receiveTime);
            cancelIfDeferred();
            transmitQueue();
        }
    } catch (...) {
        cancelIfDeferred();
        receiveBuffer_.clear();
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CMessageSocketTcp::onReceived", "caught unexpected exception");
    }
}

void CMessageSocketTcp::handleReceivedMessage(const CKivMessageInstance& message,
                                              platform::SteadyClock::time_point receiveTime) {
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::handleReceivedMessage",
                   "Read " + std::to_string(message.payload.size()) + " bytes from TCP; decoded to " +
                       nKIV::rawMessageDescription(message));
    CTrafficListeners::processWide().onRx(message);
    trafficListeners_.onRx(message);

    std::unique_lock<std::mutex> requestLock(requestMutex_);
    std::unique_lock<std::recursive_mutex> queueLock(queueMutex_);
    std::unique_ptr<QueueEntry> entry = tryPopMatchingResponse(message);
    int64_t responseTime = 0;
    if (entry) {
        responseTime = microsecondsBetween(entry->sendTime, receiveTime);
        KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::handleReceivedMessage",
                       entryText(*entry) + " responded by " + headerText(message.id, message.index) +
                           " - pending fulfilled. Response time: " + std::to_string(responseTime) + " usec");
    } else if (message.id == 0) {
        KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::handleReceivedMessage",
                       nKIV::rawMessageDescription(message) + " not expected (may be an outdated response).");
    }
    bool handled = false;
    if (pendingId_ != 0xFFFF &&
        registry_.isMatchingResponse(nKIV::FrameHeader{pendingId_, pendingIndex_}, message)) {
        // An answer can only be the pending request's once its frame has gone out.
        bool unwritten = std::any_of(queue_.begin(), queue_.end(), [this](const std::unique_ptr<QueueEntry>& e) {
            return e->ticket == pendingTicket_ && !e->written;
        });
        if (!unwritten) {
            pendingResponse_ = message;
            responseTime_ = responseTime;
            responseReceived_ = true;
            handled = true;
        }
    }
    if (handled) {
        // Wake the sender only once both locks are free: it takes them both on its way out,
        // and waking it earlier only makes it block again.
        queueLock.unlock();
        requestLock.unlock();
        requestCondition_.notify_all();
        return;
    }
    requestLock.unlock();
    DeliveringScope delivering(this);
    owner_.received(message);
}

RequestResult CMessageSocketTcp::blockingSend(const CKivMessageInstance& request, int32_t timeoutMs,
                                              const std::atomic<bool>* abandon) {
    const std::string requestText = headerText(request.id, request.index);
    std::unique_lock<std::mutex> requestLock(requestMutex_);
    uint64_t ticket = 0;
    {
        std::lock_guard<std::recursive_mutex> queueLock(queueMutex_);
        if (!queue_.empty())
            KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "called for " + requestText + " while waiting for pending response on " +
                               entryText(*queue_.front()) + " (pending=" + std::to_string(pendingCount()) + ")");
        if (pendingId_ != 0xFFFF) {
            KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "called for " + requestText + " not possible (request is active)");
            return RequestResult{0, CKivMessageInstance(), ResultCode::ERR_NOT_POSSIBLE};
        }
        // Between a loss and the next connect no frame can be written.
        if (const uint32_t lost = lossError_.load()) {
            KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "called for " + requestText + " while the connection is lost (" +
                               resultCodeName(lost) + ")");
            return RequestResult{0, CKivMessageInstance(), lost};
        }
        pendingId_ = request.id;
        pendingIndex_ = request.index;
        pendingResponse_ = CKivMessageInstance();
        responseReceived_ = false;
        cancelled_ = false;
        connectionError_ = 0;
        responseTime_ = 0;
        if (abandon && abandon->load()) {
            pendingId_ = 0xFFFF;
            pendingIndex_ = 0xFFFF;
            return RequestResult{0, CKivMessageInstance(), ResultCode::CANCEL};
        }
        KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::blockingSend", "queue'ing " + requestText);
        // The ticket is known before the frame can be written, so that an answer arriving
        // at once is matched.
        pendingTicket_ = nextTicket_;
        ticket = enqueue(request, true);
    }

    RequestResult result{0, CKivMessageInstance(), 0};
    try {
        const auto deadline = platform::steadyNow() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
        auto ended = [&] {
            return responseReceived_ || cancelled_ || connectionError_ != 0 || (abandon && abandon->load());
        };
        bool done = requestCondition_.wait_until(requestLock, deadline, ended);
        if (!done) {
            KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "Response on " + requestText + " timed out. Timeout is " + std::to_string(timeoutMs) +
                               " msec.");
            result.resultCode = ResultCode::ERR_TIME_OUT;
            // Bytes still short of a frame after a quiet half of the wait are not a frame
            // on its way but a broken one.
            const auto quietFor = std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs / 2 : 0);
            dropLeftoverBefore_.store(platform::steadyNow() - quietFor);
        } else if (responseReceived_) {
            KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "received response on " + requestText + ". Response is " +
                               headerText(pendingResponse_.id, pendingResponse_.index));
            result = RequestResult{responseTime_, pendingResponse_, 0};
        } else if (cancelled_ || (abandon && abandon->load())) {
            KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "received CANCEL while waiting for response on " + requestText);
            result.resultCode = ResultCode::CANCEL;
        } else {
            KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CMessageSocketTcp::blockingSend",
                           "received connection state error " + resultCodeName(connectionError_) +
                               " while waiting for response on " + requestText);
            result.resultCode = connectionError_;
        }
    } catch (...) {
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CMessageSocketTcp::blockingSend",
                       "caught unexpected exception while waiting for response on " + requestText);
        result = RequestResult{0, CKivMessageInstance(), ResultCode::ERR_INTERNAL_ERROR};
    }

    // Whatever ended the request, its own entry leaves the queue (never another one), and
    // the queue runs again, so that a lost or cancelled request cannot hold it for good.
    pendingId_ = 0xFFFF;
    pendingIndex_ = 0xFFFF;
    pendingTicket_ = 0;
    responseReceived_ = false;
    cancelled_ = false;
    connectionError_ = 0;
    {
        std::lock_guard<std::recursive_mutex> queueLock(queueMutex_);
        bool stillQueued = std::any_of(queue_.begin(), queue_.end(),
                                       [ticket](const std::unique_ptr<QueueEntry>& e) { return e->ticket == ticket; });
        if (stillQueued) {
            removeEntry(ticket);
            if (result.resultCode == ResultCode::ERR_TIME_OUT)
                KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::blockingSend",
                               "called for " + requestText + ": pop'd because of timeout (pending=" +
                                   std::to_string(pendingCount()) + ")");
        }
        // A frame queued with queueMsg that expects an answer and never got one would hold
        // the queue until the connection ends; a request that timed out behind it frees it.
        if (result.resultCode == ResultCode::ERR_TIME_OUT && awaiting_ > 0 && !queue_.empty() &&
            queue_.front()->written &&
            platform::millisecondsSince(queue_.front()->sendTime) >= static_cast<long long>(timeoutMs)) {
            KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CMessageSocketTcp::blockingSend",
                           entryText(*queue_.front()) + ": pop'd because of timeout (pending=" +
                               std::to_string(pendingCount()) + ")");
            queue_.pop_front();
            --awaiting_;
        }
        transmitQueue();
    }
    return result;
}

void CMessageSocketTcp::cancelBlockingRequest() {
    // Inside the owner's received() (a listener that finalises the stack) this thread holds
    // the queue mutex, under which the request mutex must not be taken: a sender that
    // registers holds them the other way round. The cancel follows once that call returns.
    if (tDeliveringSocket == this) {
        cancelDeferred_ = true;
        return;
    }
    std::lock_guard<std::mutex> lock(requestMutex_);
    // The connection's loss has already ended the request; its caller learns why.
    if (connectionError_ != 0) return;
    responseReceived_ = false;
    cancelled_ = true;
    connectionError_ = 0;
    requestCondition_.notify_all();
}

void CMessageSocketTcp::cancelIfDeferred() {
    if (!cancelDeferred_) return;
    cancelDeferred_ = false;
    cancelBlockingRequest();
}

void CMessageSocketTcp::stateChanged(bool connected, uint32_t error) {
    // A half frame of the previous session must never join the next session's bytes.
    receiveBuffer_.clear();
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        // Set in the same hold as the pending request is ended, so that a request
        // registers either before (and is ended here) or after (and sees the loss).
        lossError_.store(connected ? 0 : error);
        if (error != 0 && pendingId_ != 0xFFFF) {
            responseReceived_ = false;
            cancelled_ = false;
            connectionError_ = error;
            requestCondition_.notify_all();
        }
    }
    owner_.stateChanged(connected ? SocketCallbackInterface::kConnected : SocketCallbackInterface::kUnconnected,
                        error);
}

}  // namespace kivUtilities
