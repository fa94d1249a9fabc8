// MessagePair: one read request together with the device's answer to it, as a parameter
// set stores it (and as a .mirl block of type 1 carries it). A plain value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

struct MessagePair {
    CKivMessageInstance request;
    CKivMessageInstance response;

    friend bool operator==(const MessagePair& a, const MessagePair& b) {
        return a.request == b.request && a.response == b.response;
    }
    friend bool operator!=(const MessagePair& a, const MessagePair& b) { return !(a == b); }
};

using MessagePairs = std::vector<MessagePair>;

// What the commands' request operation returns for one request: the answer and a result
// code (0: the device answered; otherwise the answer is not looked at).
using RequestOutcome = std::pair<CKivMessageInstance, uint32_t>;

}  // namespace kivUtilities
