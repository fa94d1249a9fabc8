// RecordingOwner: a SocketCallbackInterface that records what the message sockets report,
// for the message-socket tests. Thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "link/socket_callback_interface.h"
#include "link_test_util.h"

namespace kivtest {

// Hooks are copied under the lock and called without it, so a hook may block or call back into
// this object while the test thread goes on polling.
class RecordingOwner : public kivUtilities::SocketCallbackInterface {
public:
    struct State {
        uint32_t state;
        uint32_t error;
    };

    // The state is recorded before the hook runs, so a test can see the change even while the hook
    // holds the calling thread.
    void stateChanged(uint32_t state, uint32_t error) override {
        std::function<void(uint32_t, uint32_t)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            recordedStates.push_back({state, error});
            hook = onStateChanged;
        }
        if (hook) hook(state, error);
    }
    // Here the order is reversed: the message is recorded after the hook. A message whose hook
    // throws is thus never recorded, and once waitForMessages sees a message, its hook has
    // returned.
    void received(const kivUtilities::CKivMessageInstance& message) override {
        std::function<void(const kivUtilities::CKivMessageInstance&)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            hook = onReceived;
        }
        if (hook) hook(message);
        std::lock_guard<std::mutex> lock(mutex);
        recordedMessages.push_back(message);
    }
    // Runs on the worker thread after the change is recorded; it may hold the thread there.
    void setOnStateChanged(std::function<void(uint32_t state, uint32_t error)> hook) {
        std::lock_guard<std::mutex> lock(mutex);
        onStateChanged = std::move(hook);
    }
    // Passing nullptr removes the hook, but a call that has already copied it still runs to its
    // end.
    void setOnReceived(std::function<void(const kivUtilities::CKivMessageInstance&)> hook) {
        std::lock_guard<std::mutex> lock(mutex);
        onReceived = std::move(hook);
    }

    std::vector<State> states() const {
        std::lock_guard<std::mutex> lock(mutex);
        return recordedStates;
    }
    std::vector<kivUtilities::CKivMessageInstance> messages() const {
        std::lock_guard<std::mutex> lock(mutex);
        return recordedMessages;
    }
    // Counts every connected report since construction, so the first reconnect brings it to 2.
    size_t connects() const {
        size_t n = 0;
        for (const State& s : states()) n += s.state == kConnected;
        return n;
    }
    bool waitForConnects(size_t count, int timeoutMs) const {
        return eventually([&] { return connects() >= count; }, timeoutMs);
    }
    bool waitForMessages(size_t count, int timeoutMs) const {
        return eventually([&] { return messages().size() >= count; }, timeoutMs);
    }

private:
    std::function<void(const kivUtilities::CKivMessageInstance&)> onReceived;
    std::function<void(uint32_t, uint32_t)> onStateChanged;
    mutable std::mutex mutex;
    std::vector<State> recordedStates;
    std::vector<kivUtilities::CKivMessageInstance> recordedMessages;
};

}  // namespace kivtest
