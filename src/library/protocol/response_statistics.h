// CResponseStatistics: the response times and outcome counters of one device connection's
// requests, read by the command layer to adapt the connection's NetworkTimings.
// Thread-safe: one recursive mutex guards every field; each update and read takes it.
#pragma once

#include <cstdint>
#include <mutex>

namespace kivUtilities {

class CResponseStatistics {
public:
    // Every number of the record, as one consistent copy.
    struct Values {
        int64_t minimum = 0;        // us
        int64_t maximum = 0;        // us
        int64_t mean = 0;           // us, over every counted request (see addSample)
        int64_t movingAverage = 0;  // us, the mean up to the eleventh request, then 9:1
        int32_t requestCount = 0;   // requests counted, sampled or not
        int32_t maxAttempts = 0;
        int32_t retriedCount = 0;
        int32_t timeoutCount = 0;
        int32_t errorCount = 0;
        int64_t resetTime = 0;      // ns of the monotonic clock
    };

    // A new record is reset.
    CResponseStatistics();

    // Zeroes every number and notes the current time as resetTime.
    void reset();

    // One request answered at its first attempt. requestCount also counts requests without
    // a sample, so the mean divides the sampled times by every counted request.
    void addSample(int64_t responseTimeUs);
    // One request that succeeded only after `attempts` attempts; adds no sample.
    void countRetriedRequest(int32_t attempts);
    // One request whose last attempt timed out.
    void countTimeout();
    // One request that failed otherwise.
    void countError();

    Values values() const;
    int32_t requestCount() const;
    int64_t mean() const;
    int64_t movingAverage() const;

private:
    mutable std::recursive_mutex mutex;
    Values current;
};

}  // namespace kivUtilities
