// CUdpSocket: the library's IPv4 datagram endpoint: bound to a local port on every
// interface, broadcasting allowed, one listener thread that hands each datagram to the
// receive function, and single datagrams sent to UDP port 1 of a host.
// connect/disconnect belong to the owner's thread; write and boundPort to any thread.
// The receive function runs on the listener thread, one datagram at a time. A disconnect
// from inside the receive function only stops the listener; the next connect or disconnect
// from another thread joins it and closes the socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/byte_array.h"
#include "link/link_timings.h"
#include "platform/thread.h"
#include "platform/wake_event.h"

namespace kivUtilities {

namespace platform {
class CDatagramSocket;
}

class CUdpSocket {
public:
    using ReceiveFunction = std::function<void(const ByteArray&)>;
    static constexpr int64_t kAnySender = -1;

    explicit CUdpSocket(ReceiveFunction receiveFunction, const LinkTimings& timings = LinkTimings());
    virtual ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    uint32_t connect(uint16_t port);
    void disconnect();
    uint32_t write(std::string host, const ByteArray& data);
    uint16_t boundPort();

    // Datagrams from any other IPv4 address (first octet highest) are dropped before the
    // receive function; kAnySender accepts every sender (the default).
    void setAcceptedSender(int64_t address) { acceptedSender_.store(address); }
    bool isConnected() const { return listenerRunning_.load(); }
    bool isListenerThread() const { return listener_ && listener_->isCurrent(); }

private:
    uint32_t setupSocket(uint16_t port);
    void tearDownSocket();
    void rxListenerThread();

    ReceiveFunction receiveFunction_;
    const LinkTimings timings_;
    std::recursive_mutex sendMutex_;  // serialises write; also guards socket_ against tear-down
    std::unique_ptr<platform::CDatagramSocket> socket_;
    std::unique_ptr<platform::CThread> listener_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> listenerRunning_{false};
    std::atomic<int64_t> acceptedSender_{kAnySender};
    platform::CWakeEvent stopEvent_;
};

}  // namespace kivUtilities
