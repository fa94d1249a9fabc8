#include "session/commands/kiv_cmd_read_counter_values.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace kivUtilities {
namespace {

constexpr uint16_t kCounterConfiguration = 65;  // MSG_SET_COUNTER
constexpr uint16_t kGetCounterConfiguration = 66;
constexpr uint16_t kRequestMonitoring = 55;
constexpr uint16_t kCounterMessage = 115;  // MSG_COUNTER
constexpr size_t kCounterMessageSize = 132;
constexpr uint16_t kNotConfiguredBits = 0x0F00;
constexpr int kPollMs = 10;

// Catches the counter message for one run. handle runs on a receive thread under the
// dispatcher's mutex; the command reads `payload` only after removing the listener.
class Listener : public CKivMessageDispatcher::AbstractListener {
public:
    bool accepts(const CKivMessageInstance& message) override { return message.id == kCounterMessage; }
    void handle(const CKivMessageInstance& message) override {
        payload.fill(0);
        std::memcpy(payload.data(), message.payload.data(), std::min(message.payload.size(), payload.size()));
        received.exchange(true);
    }

    std::atomic<bool> received{false};
    std::array<uint8_t, kCounterMessageSize> payload{};
};

uint32_t readU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

CKivCmdReadCounterValues::~CKivCmdReadCounterValues() { counterValues.clear(); }

uint32_t CKivCmdReadCounterValues::execute() {
    static const char* const kLocation = "CKivCmdReadCounterValues::execute";
    counterValues.clear();
    reportProgress(0u);

    ExchangeResult configuration = requestMessage(kGetCounterConfiguration, 0);
    uint32_t r = evaluateResult_onlyResponseAccepted(kCounterConfiguration, 0, configuration);
    if (r == 0 && configuration.first.payload.size() < 8u * kCounterCount) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    std::vector<uint8_t> configured;
    const ByteArray& entries = configuration.first.payload;
    for (uint8_t n = 0; n < kCounterCount; ++n) {
        const uint16_t word = static_cast<uint16_t>(entries[8u * n] | entries[8u * n + 1] << 8);
        if ((word & kNotConfiguredBits) != kNotConfiguredBits) configured.push_back(n);
    }
    if (configured.empty()) return 0;

    ByteArray monitoring(32, 0);
    monitoring[26] = 0x10;
    // Listening before the request is sent: the counter message may overtake the ACK.
    Listener listener;
    CKivMessageDispatcher& dispatcher = commStack->dispatcher();
    dispatcher.addListener(&listener);
    r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(kRequestMonitoring, 0, monitoring)));
    if (r != 0) {
        dispatcher.removeListener(&listener);
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }

    const auto start = platform::steadyNow();
    while (!listener.received.load() && platform::millisecondsSince(start) <= responseTimeout) {
        platform::sleepFor(kPollMs);
        const long long elapsed = platform::millisecondsSince(start);
        if (elapsed % 100 == 0) {
            const long long percent = responseTimeout > 0 ? elapsed * 100 / responseTimeout : 100;
            reportProgress(static_cast<uint32_t>(std::min<long long>(percent, 100)));
        }
    }
    dispatcher.removeListener(&listener);
    reportProgress(100u);
    if (!listener.received.load()) {
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_TIME_OUT);
        return ResultCode::ERR_TIME_OUT;
    }
    for (uint8_t n : configured) counterValues[n] = readU32(listener.payload.data() + 4 + 4u * n);
    return 0;
}

}  // namespace kivUtilities
