// CMessageSocketUDPMonitoring: turns the datagrams that the connected device sends to the
// library's monitoring port into device messages for the communication stack. No queue,
// no matching, no lock of its own; only datagrams from the connected device's address
// are taken. onReceived runs on the UDP listener thread, which alone owns the buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/byte_array.h"
#include "link/link_timings.h"
#include "link/socket_callback_interface.h"
#include "link/udp_socket.h"
#include "protocol/message_registry.h"
#include "protocol/traffic_listeners.h"

namespace kivUtilities {

class CMessageSocketUDPMonitoring {
public:
    CMessageSocketUDPMonitoring(SocketCallbackInterface& owner, CMessageRegistry& registry,
                                const LinkTimings& timings = LinkTimings());
    // Stops the listener before the members it uses go away.
    ~CMessageSocketUDPMonitoring();
    CMessageSocketUDPMonitoring(const CMessageSocketUDPMonitoring&) = delete;
    CMessageSocketUDPMonitoring& operator=(const CMessageSocketUDPMonitoring&) = delete;

    uint32_t connectTo(uint16_t localPort);
    // Stops the listener and drops any half frame kept from the last datagrams.
    void disconnect();
    void onReceived(const ByteArray& datagram);

    // The address (first octet highest) whose datagrams are taken; 0 takes none. The
    // stack sets it to the TCP peer on every connect.
    void setDeviceAddress(uint32_t address) { udpSocket_.setAcceptedSender(address); }
    // Asks the listener thread to drop its half frame before the next datagram.
    void discardPartialFrame() { discard_.store(true); }

    CUdpSocket& udpSocket() { return udpSocket_; }
    const CUdpSocket& udpSocket() const { return udpSocket_; }
    CTrafficListeners& trafficListeners() { return trafficListeners_; }

private:
    CUdpSocket udpSocket_;
    ByteArray receiveBuffer_;
    std::atomic<bool> discard_{false};
    SocketCallbackInterface& owner_;
    CMessageRegistry& registry_;
    CTrafficListeners trafficListeners_;
};

}  // namespace kivUtilities
