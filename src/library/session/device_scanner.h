// CDeviceScanner: the library's IDeviceScanner. A scan broadcasts the discovery request
// to each address, collects the replies for the wait time and lists one KivInfo per reply
// record. The scan, its waits and its progress run on the calling thread; only the
// receiving runs on the UDP socket's listener thread. cancel is callable from any thread;
// the settings are read by a running scan without a lock and are changed between scans.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kivUtilities/idevice_scanner.h"

namespace kivUtilities {

class CDeviceScanner : public IDeviceScanner {
public:
    static constexpr int64_t kDefaultWaitTimeMs = 2000;
    // Replies kept per scan; more would only let a flood of datagrams exhaust memory
    // (about 18000 records).
    static constexpr size_t kDefaultReplyLimitBytes = 1u << 20;

    CDeviceScanner() = default;
    ~CDeviceScanner() override = default;

    PairResultKivInfoVector scan(IWaiter* waiter) override;
    PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses, uint16_t port,
                                 IWaiter* waiter) override;
    PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses, IWaiter* waiter) override;
    PairResultKivInfoVector scan(WaitFunction waitFunction) override;
    PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses,
                                 WaitFunction waitFunction) override;
    PairResultKivInfoVector scan(const std::vector<std::string>& broadcastAddresses, uint16_t port,
                                 WaitFunction waitFunction) override;
    void cancel() override;
    void setWaitTimeForScanResult(const std::chrono::seconds& waitTime) override;
    void setProgressFunction(ProgressFunction function) override;
    void setProgressListener(IProgressListener* listener) override;

    int64_t waitTimeForScanResultMs() const { return waitTimeForScanResult_; }
    // Tests shorten the wait below whole seconds and lower the reply bound.
    void setWaitTimeForScanResultMs(int64_t milliseconds) { waitTimeForScanResult_ = milliseconds; }
    void setReplyLimitBytes(size_t bytes) { replyLimitBytes_ = bytes; }

    // Step s of `total` as a percentage: s * 100 / total, truncated, kept within 0..100.
    // Plain int arithmetic, so that no number of addresses wraps a step or divides by 0.
    static int8_t stepPercent(int64_t step, int64_t total);

private:
    void reportProgress(int8_t percent) const;
    void reportStep(int64_t step, int64_t total) const { reportProgress(stepPercent(step, total)); }

    ProgressFunction progressFunction_;
    IProgressListener* progressListener_ = nullptr;
    int64_t waitTimeForScanResult_ = kDefaultWaitTimeMs;
    std::atomic<bool> cancelRequested_{false};
    size_t replyLimitBytes_ = kDefaultReplyLimitBytes;
};

// The factory that the library installs in ICore's createDeviceScanner slot.
IDeviceScanner* newDeviceScanner();

}  // namespace kivUtilities
