/*
 * Turns monitoring datagrams into decoded messages. onReceived, the callback handed to the UDP
 * socket, appends each datagram to a buffer, decodes what is complete there and passes each
 * message to the process-wide listeners, this socket's own listeners and the owner, in that order.
 * A frame may thus be spread over several datagrams. disconnect empties the buffer itself once the
 * listener has ended, or sets discard_ to leave that to the next datagram.
 */
#include "link/message_socket_udp_monitoring.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/frame_decoder.h"
#include "protocol/message_names.h"

namespace kivUtilities {

CMessageSocketUDPMonitoring::CMessageSocketUDPMonitoring(SocketCallbackInterface& owner, CMessageRegistry& registry,
                                                         const LinkTimings& timings)
    : udpSocket_([this](const ByteArray& datagram) { onReceived(datagram); }, timings),
      owner_(owner),
      registry_(registry) {
    // Until a device is connected no sender is trusted.
    udpSocket_.setAcceptedSender(0);
}

CMessageSocketUDPMonitoring::~CMessageSocketUDPMonitoring() { udpSocket_.disconnect(); }

uint32_t CMessageSocketUDPMonitoring::connectTo(uint16_t localPort) {
    uint32_t r = udpSocket_.connect(localPort);
    if (r != 0) KIV_TRACE_ERROR_CODE("CMessageSocketUDPMonitoring::connectTo", r);
    return r;
}

void CMessageSocketUDPMonitoring::disconnect() {
    udpSocket_.disconnect();
    if (udpSocket_.isListenerThread()) {
        // Called from inside onReceived, whose decoder still walks the buffer.
        discard_.store(true);
        return;
    }
    // The listener has ended: the buffer is free to touch here.
    receiveBuffer_.clear();
    discard_.store(false);
}

void CMessageSocketUDPMonitoring::onReceived(const ByteArray& datagram) {
    // exchange reads and resets the flag in one step, so one request empties the buffer once,
    // before the new bytes are appended.
    if (discard_.exchange(false)) receiveBuffer_.clear();
    try {
        receiveBuffer_.insert(receiveBuffer_.end(), datagram.begin(), datagram.end());
        CFrameDecoder decoder(registry_, receiveBuffer_);
        for (;;) {
            CKivMessageInstance message = decoder.decodeNext();
            if (message.isNone()) break;
            KIV_TRACE(trace::kVerbose, "CMessageSocketUDPMonitoring::onReceived",
                      "Read " + std::to_string(message.payload.size()) + " bytes from UDP; decoded to " +
                          nKIV::rawMessageDescription(message));
            CTrafficListeners::processWide().onRx(message);
            trafficListeners_.onRx(message);
            owner_.received(message);
        }
    } catch (...) {
        // The buffered bytes go with the failed pass; if kept, they would be decoded again
        // together with the next datagram.
        receiveBuffer_.clear();
        KIV_TRACE(trace::kError, "CMessageSocketUDPMonitoring::onReceived", "Caught unexpected exception");
    }
}

}  // namespace kivUtilities
