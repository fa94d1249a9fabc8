// CMessageSocketTcp: the message layer over the TCP connection to one device: frames
// messages, keeps at most one answered request in flight through its transmit queue,
// matches answers, and serves one blocking request at a time.
// Locks: the request mutex (plain, with the condition variable) is taken before the
// recursive queue mutex wherever both are held; the owner's received() runs with the
// queue mutex held, its stateChanged() and the traffic listeners with no lock held.
// The receive buffer belongs to the TCP worker thread; a request that times out only asks
// it, through an atomic, to drop bytes that have waited there without forming a frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/byte_array.h"
#include "link/link_timings.h"
#include "link/request_result.h"
#include "link/socket_callback_interface.h"
#include "link/tcp_socket.h"
#include "platform/clock.h"
#include "protocol/kiv_message_instance.h"
#include "protocol/message_registry.h"
#include "protocol/traffic_listeners.h"

namespace kivUtilities {

class CMessageSocketTcp : public CTcpSocket::IListener {
public:
    struct QueueEntry {
        ByteArray frame;
        uint16_t id = 0;
        uint16_t index = 0;
        bool expectsResponse = false;
        bool written = false;
        platform::SteadyClock::time_point sendTime{};
        uint64_t ticket = 0;  // tells the entries apart; a blocking request removes its own
    };

    CMessageSocketTcp(SocketCallbackInterface& owner, CMessageRegistry& registry,
                      const LinkTimings& timings = LinkTimings());
    ~CMessageSocketTcp() override;
    CMessageSocketTcp(const CMessageSocketTcp&) = delete;
    CMessageSocketTcp& operator=(const CMessageSocketTcp&) = delete;

    uint32_t initialize();
    uint32_t connectTo(const std::string& host, uint16_t port);
    // Stops the connection (joining its worker thread) and empties the queue. From the
    // worker thread itself the stop is deferred and the join happens at the next
    // initialize or at destruction.
    uint32_t finalize();
    std::string remoteHost() const;
    // The port of the last connect or change of parameters; 0 without a socket.
    uint16_t remotePort() const;
    bool isActive() const;
    // True on the connection's worker thread, where every received message is delivered.
    bool isWorkerThread() const;
    // The connected device's IPv4 address, 0 when not connected.
    uint32_t peerAddress() const;

    void clearQueue();
    uint32_t queueMsg(const CKivMessageInstance& message, bool expectsResponse);
    uint32_t send(std::unique_ptr<QueueEntry> entry);
    uint32_t transmitQueue();

    // One request and its answer within `timeoutMs`. `abandon`, when given, is a flag
    // whose setting (followed by cancelBlockingRequest) ends the wait like a cancel, also
    // when it was set before the request was registered.
    // Between a connection's loss and the next connect it ends at once with the loss's error.
    RequestResult blockingSend(const CKivMessageInstance& request, int32_t timeoutMs,
                               const std::atomic<bool>* abandon = nullptr);
    // Ends a waiting blocking request with CANCEL; a request that a lost connection has
    // already ended keeps its error. Called from inside the owner's received(), it takes
    // effect when that call returns.
    void cancelBlockingRequest();
    int pendingCount();

    CTrafficListeners& trafficListeners() { return trafficListeners_; }

    // Where the frames go while no TCP socket is set up (before initialize): to a program
    // that plays the device itself, as a fuzz target does. It is called with the queue
    // mutex held (and, for a blocking request, the request mutex), so it may only take
    // the bytes; the answers come through onReceived, from one thread of the device's.
    using FrameSink = std::function<void(const ByteArray& frame)>;
    void setFrameSink(FrameSink sink);

    // CTcpSocket::IListener, on the worker thread.
    void stateChanged(bool connected, uint32_t error) override;
    void onReceived(const std::string& bytes) override;

private:
    void dropStaleLeftover();
    void cancelIfDeferred();
    void handleReceivedMessage(const CKivMessageInstance& message, platform::SteadyClock::time_point receiveTime);
    std::unique_ptr<QueueEntry> tryPopMatchingResponse(const CKivMessageInstance& message);
    uint64_t enqueue(const CKivMessageInstance& message, bool expectsResponse);
    // Removes the entry with `ticket`, if it still stands in the queue; under the queue mutex.
    void removeEntry(uint64_t ticket);
    void reapRetired();

    SocketCallbackInterface& owner_;
    CMessageRegistry& registry_;
    const LinkTimings timings_;

    std::unique_ptr<CTcpSocket> tcpSocket_;  // replaced only under the queue mutex
    // Sockets finalised from their own worker thread, destroyed once that thread is gone.
    std::mutex retiredMutex_;  // guards retired_ only; never held while joining
    std::vector<std::unique_ptr<CTcpSocket>> retired_;
    std::atomic<bool> finalized_{false};
    mutable std::mutex hostMutex_;
    std::string host_;

    ByteArray receiveBuffer_;
    bool cancelDeferred_ = false;  // worker thread only: a cancel made inside the owner's received()
    platform::SteadyClock::time_point lastDelivery_{};  // worker thread only
    // Set by a request that timed out: bytes left in the buffer by deliveries before this
    // moment form no frame and are dropped before the next delivery joins them.
    std::atomic<platform::SteadyClock::time_point> dropLeftoverBefore_{platform::SteadyClock::time_point::min()};

    mutable std::recursive_mutex queueMutex_;
    std::deque<std::unique_ptr<QueueEntry>> queue_;
    uint16_t awaiting_ = 0;
    uint64_t nextTicket_ = 1;

    CTrafficListeners trafficListeners_;
    FrameSink frameSink_;  // under the queue mutex

    std::mutex requestMutex_;
    std::condition_variable requestCondition_;
    uint16_t pendingId_ = 0xFFFF;
    uint16_t pendingIndex_ = 0xFFFF;
    uint64_t pendingTicket_ = 0;
    CKivMessageInstance pendingResponse_;
    bool responseReceived_ = false;
    bool cancelled_ = false;
    uint32_t connectionError_ = 0;
    // The error of the last loss until the next connect: a request registered after the
    // loss was reported would otherwise wait out its whole time-out for a frame that
    // cannot be written. Set and read under the request mutex; atomic for finalize.
    std::atomic<uint32_t> lossError_{0};
    int64_t responseTime_ = 0;
};

}  // namespace kivUtilities
