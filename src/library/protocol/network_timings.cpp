#include "protocol/network_timings.h"

#include <algorithm>

namespace kivUtilities {

NetworkTimings NetworkTimings::fastPreset() {
    NetworkTimings timings;
    timings.responseTimeout = 1000;
    timings.connectionWatchdogResponseTimeout = 6000;
    return timings;
}

NetworkTimings NetworkTimings::slowPreset() {
    NetworkTimings timings;
    timings.firstConnectionTimeout = 20000;
    timings.responseTimeout = 15000;
    timings.connectionWatchdogInactivityTimeout = 15000;
    timings.connectionWatchdogResponseTimeout = 20000;
    return timings;
}

void NetworkTimings::adaptToResponseTime(int64_t responseTimeUs, int64_t boundMs) {
    const NetworkTimings slow = slowPreset();
    // Written as t <= 500000 rather than 2 * t <= 1000000 so that no time can overflow.
    if (responseTimeUs <= 500000) {
        *this = fastPreset();
        return;
    }
    if (responseTimeUs >= slow.responseTimeout * 1000) {
        *this = slow;
        return;
    }
    *this = NetworkTimings();
    int64_t timeout = 2 * (responseTimeUs / 1000);
    timeout = std::min(timeout, boundMs);
    timeout = std::min<int64_t>(timeout, slow.responseTimeout);
    timeout = std::max<int64_t>(timeout, 1000);
    responseTimeout = timeout;
    connectionWatchdogInactivityTimeout = std::min<int64_t>(5 * timeout, slow.connectionWatchdogInactivityTimeout);
    connectionWatchdogResponseTimeout = std::min<int64_t>(timeout + 5000, slow.connectionWatchdogResponseTimeout);
}

void NetworkTimings::adaptToResponseTimeWithSlowBound(int64_t responseTimeUs) {
    adaptToResponseTime(responseTimeUs, slowPreset().responseTimeout);
}

}  // namespace kivUtilities
