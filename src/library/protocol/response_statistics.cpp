#include "protocol/response_statistics.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"

namespace kivUtilities {

CResponseStatistics::CResponseStatistics() { reset(); }

void CResponseStatistics::reset() {
    const auto now = platform::steadyNow().time_since_epoch();
    std::lock_guard<std::recursive_mutex> lock(mutex);
    current = Values();
    current.resetTime = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

void CResponseStatistics::addSample(int64_t responseTimeUs) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int32_t countBefore = current.requestCount;
    if (countBefore == 0) {
        current.minimum = responseTimeUs;
        current.maximum = responseTimeUs;
        current.mean = responseTimeUs;
        current.movingAverage = responseTimeUs;
        current.requestCount = 1;
    } else {
        current.minimum = std::min(current.minimum, responseTimeUs);
        current.maximum = std::max(current.maximum, responseTimeUs);
        current.mean = (int64_t{countBefore} * current.mean + responseTimeUs) / (int64_t{countBefore} + 1);
        current.requestCount = countBefore + 1;
    }
    if (countBefore > 10)
        current.movingAverage = (9 * current.movingAverage + responseTimeUs) / 10;
    else
        current.movingAverage = current.mean;
    current.maxAttempts = std::max(current.maxAttempts, 1);
}

void CResponseStatistics::countRetriedRequest(int32_t attempts) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ++current.requestCount;
    ++current.retriedCount;
    current.maxAttempts = std::max(current.maxAttempts, attempts);
}

void CResponseStatistics::countTimeout() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ++current.requestCount;
    ++current.timeoutCount;
}

void CResponseStatistics::countError() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ++current.requestCount;
    ++current.errorCount;
}

CResponseStatistics::Values CResponseStatistics::values() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return current;
}

int32_t CResponseStatistics::requestCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return current.requestCount;
}

int64_t CResponseStatistics::mean() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return current.mean;
}

int64_t CResponseStatistics::movingAverage() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return current.movingAverage;
}

}  // namespace kivUtilities
