// Helpers of the communication-stack tests: a dispatcher listener that records what it
// is handed, and a stack connected to a simulated device.
#pragma once

#include <mutex>
#include <set>
#include <vector>

#include "link/kiv_comm_stack.h"
#include "link_test_util.h"

namespace kivtest {

// Handles run on the stack's side while the test polls, so the list is locked and handed out as a
// copy.
class RecordingDispatchListener : public kivUtilities::CKivMessageDispatcher::AbstractListener {
public:
    // An empty set means no filter: the listener then accepts every message.
    explicit RecordingDispatchListener(std::set<uint16_t> ids = {}) : ids(std::move(ids)) {}

    // Needs no lock because the set of ids does not change after construction.
    bool accepts(const kivUtilities::CKivMessageInstance& message) override {
        return ids.empty() || ids.count(message.id) != 0;
    }
    void handle(const kivUtilities::CKivMessageInstance& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(message);
    }
    std::vector<kivUtilities::CKivMessageInstance> messages() const {
        std::lock_guard<std::mutex> lock(mutex);
        return recorded;
    }
    // The count is the total since construction, not the number of new messages since the call.
    bool waitFor(size_t count, int timeoutMs) const {
        return eventually([&] { return messages().size() >= count; }, timeoutMs);
    }

private:
    std::set<uint16_t> ids;
    mutable std::mutex mutex;
    std::vector<kivUtilities::CKivMessageInstance> recorded;
};

inline bool waitReady(const kivUtilities::CKivCommStack& stack, int timeoutMs) {
    return eventually([&] { return stack.isReady(); }, timeoutMs);
}

// False means that no failure was reported within the time; it does not say that the
// initialisation succeeded.
inline bool waitFailed(const kivUtilities::CKivCommStack& stack, int timeoutMs) {
    return eventually([&] { return stack.initializationFailed(); }, timeoutMs);
}

}  // namespace kivtest
