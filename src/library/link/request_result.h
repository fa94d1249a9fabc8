// RequestResult: the outcome of one blocking request. A plain value.
#pragma once

#include <cstdint>

#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

struct RequestResult {
    // Microseconds from the writing of the request to the bytes that completed its
    // answer; 0 without an answer.
    int64_t responseTime = 0;
    // The answer; "none" without one.
    CKivMessageInstance response;
    uint32_t resultCode = 0;
};

}  // namespace kivUtilities
