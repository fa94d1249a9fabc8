// Helpers of the session tests: short session time constants, a simulated device that
// answers the connect probes and the mode query, and a recorder of the host's progress.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "link/link_test_util.h"
#include "session/kiv.h"
#include "support/simulated_device.h"

namespace kivtest {

constexpr uint16_t kGetSystem = 19;
constexpr uint16_t kSystem = 18;
constexpr uint16_t kGetMode = 35;
constexpr uint16_t kMode = 34;
constexpr uint16_t kGetCommunication = 13;
constexpr uint16_t kCommunication = 12;
constexpr uint16_t kReset = 49;

inline kivUtilities::CKiv::Timings fastSessionTimings() {
    kivUtilities::CKiv::Timings t;
    t.link = fastTimings();
    t.firstConnectionTimeoutMs = 1500;
    t.probeTimeoutMs = 300;
    t.disconnectAfterResetTimeoutMs = 1000;
    t.reconnectAfterResetTimeoutMs = 1500;
    t.pauseAfterReconnectMs = 50;
    return t;
}

// Answers the two connect probes with the 108-byte system record.
inline void answerProbes(SimulatedDevice& device) {
    device.always(kGetSystem, 0, Action::record(kSystem, 0, Bytes(108, 0)));
}

inline void answerMode(SimulatedDevice& device, uint16_t mode) {
    Bytes payload;
    frames::putU16(payload, mode);
    frames::putU16(payload, 0);
    device.always(kGetMode, 0, Action::record(kMode, 0, payload));
}

// The progress values the host receives, on the thread that waits in the session.
struct ProgressRecorder {
    std::mutex mutex;
    std::vector<int> values;

    kivUtilities::ProgressFunction function() {
        return [this](int8_t v) {
            std::lock_guard<std::mutex> lock(mutex);
            values.push_back(v);
        };
    }
    std::vector<int> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        values.clear();
    }
};

}  // namespace kivtest
