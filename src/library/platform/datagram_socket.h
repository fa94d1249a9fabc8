// CDatagramSocket: one close-on-exec IPv4 UDP socket bound to a local port, with a
// receive that a stop event interrupts and that reports the sender and oversize datagrams.
// Not locked: its owner serialises set-up and tear-down against the other calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ipv4_endpoint.h"

namespace kivUtilities {
namespace platform {

class CWakeEvent;

class CDatagramSocket {
public:
    CDatagramSocket() = default;
    ~CDatagramSocket();
    CDatagramSocket(const CDatagramSocket&) = delete;
    CDatagramSocket& operator=(const CDatagramSocket&) = delete;

    bool open(int& error);
    bool isOpen() const { return fd_ >= 0; }

    enum class BindStatus { ok, addressInUse, failed };
    // Binds the wildcard address and `port` (0: a port the system chooses).
    BindStatus bind(uint16_t port, int& error);
    // 0 when it cannot be read.
    uint16_t localPort(int& error) const;
    bool enableBroadcast(int& error);
    bool sendTo(const Ipv4Endpoint& to, const uint8_t* data, size_t length, int& error);

    enum class ReceiveStatus { datagram, truncated, timeout, stopped, failed };
    struct ReceiveResult {
        ReceiveStatus status = ReceiveStatus::failed;
        size_t count = 0;  // for a truncated datagram its real length
        Ipv4Endpoint sender;
        int error = 0;
    };
    // Waits at most `timeoutMs` (negative: without limit) for one datagram.
    ReceiveResult receive(uint8_t* buffer, size_t capacity, int timeoutMs, const CWakeEvent* stop);

    // 0, or -1 with the reason in `error` (an unconnected datagram socket gives ENOTCONN).
    int shutdownBoth(int& error);
    int close();
    // Whether the descriptor is closed on exec (always, once open).
    bool closeOnExec() const;

private:
    int fd_ = -1;
};

}  // namespace platform
}  // namespace kivUtilities
