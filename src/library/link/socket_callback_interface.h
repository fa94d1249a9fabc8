// SocketCallbackInterface: the owner of the message sockets (the communication stack)
// as they see it: connection changes and every decoded message that answered no blocking
// request. Called on the TCP worker thread and on the UDP listener thread.
#pragma once

#include <cstdint>

#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

class SocketCallbackInterface {
public:
    static constexpr uint32_t kUnconnected = 0;
    static constexpr uint32_t kConnected = 1;

    virtual ~SocketCallbackInterface() = default;
    // `error`: the result code that ended the connection, 0 when there is none.
    virtual void stateChanged(uint32_t state, uint32_t error) = 0;
    virtual void received(const CKivMessageInstance& message) = 0;
};

}  // namespace kivUtilities
