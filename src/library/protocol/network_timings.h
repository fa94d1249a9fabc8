// NetworkTimings: the time limits and retry count of one device connection, starting at
// the default set and adapted to the link's measured response time.
// A plain value without a lock: only the one command running on a connection touches it.
#pragma once

#include <cstdint>

namespace kivUtilities {

struct NetworkTimings {
    int64_t firstConnectionTimeout = 10000;              // ms
    int64_t responseTimeout = 3000;                      // ms
    int64_t connectionWatchdogInactivityTimeout = 5000;  // ms
    int64_t connectionWatchdogResponseTimeout = 8000;    // ms
    uint32_t messageRetryCount = 5;
    int64_t disconnectAfterResetTimeout = 5000;          // ms
    int64_t reconnectAfterResetTimeout = 10000;          // ms

    // The default set.
    NetworkTimings() = default;

    static NetworkTimings fastPreset();
    // The maximum set.
    static NetworkTimings slowPreset();

    // Replaces every field: the fast set for a response time of at most half a second,
    // the maximum set from 15 s on, else the default set with its response time-out at
    // twice the response time, lowered to `boundMs` and held between 1000 and 15000 ms.
    void adaptToResponseTime(int64_t responseTimeUs, int64_t boundMs);
    // adaptToResponseTime with the maximum set's response time-out as the bound.
    void adaptToResponseTimeWithSlowBound(int64_t responseTimeUs);

    friend bool operator==(const NetworkTimings& a, const NetworkTimings& b) {
        return a.firstConnectionTimeout == b.firstConnectionTimeout &&
               a.responseTimeout == b.responseTimeout &&
               a.connectionWatchdogInactivityTimeout == b.connectionWatchdogInactivityTimeout &&
               a.connectionWatchdogResponseTimeout == b.connectionWatchdogResponseTimeout &&
               a.messageRetryCount == b.messageRetryCount &&
               a.disconnectAfterResetTimeout == b.disconnectAfterResetTimeout &&
               a.reconnectAfterResetTimeout == b.reconnectAfterResetTimeout;
    }
    friend bool operator!=(const NetworkTimings& a, const NetworkTimings& b) { return !(a == b); }
};

}  // namespace kivUtilities
