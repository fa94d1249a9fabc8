#include "session/device_scanner.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/icore.h"
#include "link/udp_socket.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "protocol/network_utils.h"
#include "session/discovery_records.h"
#include "session/waiter.h"

namespace kivUtilities {
namespace {

constexpr const char* kScanFunction = "kivUtilities::CDeviceScanner::scan";
// Steps of a scan besides one per address: two before the sends, up to twenty during
// the wait, the close and the split.
constexpr int64_t kFixedSteps = 25;
constexpr int64_t kReportsPerWait = 20;
constexpr int kPollSleepMs = 10;

// The datagrams of one scan, each kept whole, up to a bound on their bytes. Filled on
// the socket's listener thread, read on the scanning thread after the listener ended.
class ReplyCollector {
public:
    explicit ReplyCollector(size_t limitBytes) : limitBytes_(limitBytes) {}

    void add(const ByteArray& datagram) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (datagram.size() > limitBytes_ - bytes_) {
            dropped_ = true;
            return;
        }
        bytes_ += datagram.size();
        datagrams_.push_back(datagram);
    }
    std::vector<ByteArray> take(size_t& bytes, bool& dropped) {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes = bytes_;
        dropped = dropped_;
        return std::move(datagrams_);
    }

private:
    std::mutex mutex_;
    const size_t limitBytes_;
    size_t bytes_ = 0;
    bool dropped_ = false;
    std::vector<ByteArray> datagrams_;
};

}  // namespace

IDeviceScanner* newDeviceScanner() { return new CDeviceScanner(); }

IDeviceScanner* IDeviceScanner::create() {
    ICore* core = ICore::instance();
    return core ? core->createDeviceScanner() : nullptr;
}

int8_t CDeviceScanner::stepPercent(int64_t step, int64_t total) {
    if (total <= 0) return 0;
    return static_cast<int8_t>(std::clamp<int64_t>(step * 100 / total, 0, 100));
}

void CDeviceScanner::reportProgress(int8_t percent) const {
    if (progressFunction_) progressFunction_(percent);
}

IDeviceScanner::PairResultKivInfoVector CDeviceScanner::scan(IWaiter* waiter) { return scan(waitFunctionOf(waiter)); }

IDeviceScanner::PairResultKivInfoVector CDeviceScanner::scan(const std::vector<std::string>& broadcastAddresses,
                                                             uint16_t port, IWaiter* waiter) {
    return scan(broadcastAddresses, port, waitFunctionOf(waiter));
}

IDeviceScanner::PairResultKivInfoVector CDeviceScanner::scan(const std::vector<std::string>& broadcastAddresses,
                                                             IWaiter* waiter) {
    return scan(broadcastAddresses, waitFunctionOf(waiter));
}

IDeviceScanner::PairResultKivInfoVector CDeviceScanner::scan(WaitFunction waitFunction) {
    return scan(CNetworkUtils::broadcastAddressesOfNetworkInterfaces(), 0, std::move(waitFunction));
}

IDeviceScanner::PairResultKivInfoVector CDeviceScanner::scan(const std::vector<std::string>& broadcastAddresses,
                                                             WaitFunction waitFunction) {
    return scan(broadcastAddresses, 0, std::move(waitFunction));
}

IDeviceScanner::PairResultKivInfoVector CDeviceScanner::scan(const std::vector<std::string>& broadcastAddresses,
                                                             uint16_t port, WaitFunction waitFunction) {
    for (const std::string& address : broadcastAddresses) {
        uint32_t value = 0;
        const uint32_t code = CNetworkUtils::parseIPAddress(address, value);
        if (code != 0) return {Result(code), KivInfoVector()};
    }
    cancelRequested_.store(false);
    const std::vector<std::string> addresses =
        broadcastAddresses.empty() ? CNetworkUtils::broadcastAddressesOfNetworkInterfaces() : broadcastAddresses;
    const int64_t total = static_cast<int64_t>(addresses.size()) + kFixedSteps;
    int64_t step = 0;

    KIV_TRACE(trace::kInformation, kScanFunction, "Sending scan request");
    ReplyCollector replies(replyLimitBytes_);
    CUdpSocket socket([&replies](const ByteArray& datagram) { replies.add(datagram); });
    const uint32_t connectCode = socket.connect(port);
    if (connectCode != 0) {
        KIV_TRACE(trace::kError, kScanFunction, "UDP connection failed.");
        return {Result(connectCode), KivInfoVector()};
    }

    reportStep(++step, total);
    const ByteArray request = discovery::encodeRequest(socket.boundPort());
    reportStep(++step, total);
    for (const std::string& address : addresses) {
        KIV_TRACE(trace::kInformation, kScanFunction, "Broadcasting to " + address);
        if (!cancelRequested_.load()) {
            const uint32_t code = socket.write(address, request);
            if (code != 0) {
                reportProgress(100);
                return {Result(code), KivInfoVector()};
            }
        }
        reportStep(++step, total);
    }

    const int64_t waitTime = waitTimeForScanResult_;
    const int64_t reportInterval = waitTime / kReportsPerWait;
    int64_t nextReport = reportInterval;
    const auto start = platform::steadyNow();
    while (platform::millisecondsSince(start) < waitTime) {
        if (cancelRequested_.load()) break;
        waitOnce(waitFunction, kPollSleepMs, kScanFunction);
        if (reportInterval > 0 && platform::millisecondsSince(start) >= nextReport) {
            reportStep(++step, total);
            nextReport += reportInterval;
        }
    }

    socket.disconnect();
    reportStep(++step, total);

    size_t receivedBytes = 0;
    bool dropped = false;
    const std::vector<ByteArray> datagrams = replies.take(receivedBytes, dropped);
    KIV_TRACE(trace::kInformation, kScanFunction,
              "Received " + std::to_string(receivedBytes) + " bytes of broadcast replies");
    if (dropped)
        KIV_TRACE(trace::kWarning, kScanFunction,
                  "Reply buffer full - later broadcast replies dropped.");

    // Each datagram on its own: an unknown one is skipped and costs no other reply.
    std::vector<discovery::Record> records;
    for (const ByteArray& datagram : datagrams) {
        if (!discovery::splitDatagram(datagram, records))
            KIV_TRACE(trace::kWarning, kScanFunction, "Unknown message - clearing receive buffer.");
    }
    reportStep(step + 1, total);

    KivInfoVector devices;
    devices.reserve(records.size());
    for (const discovery::Record& record : records) devices.push_back(discovery::decodeRecord(record));
    reportProgress(100);
    return {Result(cancelRequested_.load() ? ResultCode::CANCEL : ResultCode::OK), std::move(devices)};
}

void CDeviceScanner::cancel() { cancelRequested_.store(true); }

void CDeviceScanner::setWaitTimeForScanResult(const std::chrono::seconds& waitTime) {
    // Saturated, so that no number of seconds overflows the milliseconds.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    waitTimeForScanResult_ = std::clamp<int64_t>(waitTime.count(), -kLimit, kLimit) * 1000;
}

void CDeviceScanner::setProgressFunction(ProgressFunction function) { progressFunction_ = std::move(function); }

void CDeviceScanner::setProgressListener(IProgressListener* listener) {
    progressListener_ = listener;
    setProgressFunction([this](int8_t percent) {
        if (progressListener_) progressListener_->progress(percent);
    });
}

}  // namespace kivUtilities
