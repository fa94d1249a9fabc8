// CInitializationThread: brings a freshly connected device into service on a task of its
// own: reads the version record (repeating while it times out), for Fieldbus firmware
// the fieldbus module's state, then registers the device's message set and makes the
// stack ready, or stores the failure code in the stack's status.
// execAsync and cancel may come from the TCP worker thread and from host threads; they
// serialise on the task mutex, except that cancel wakes a waiting request outside it.
// cancel waits for the task, so never call it from the task.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/thread.h"
#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

class CKivCommStack;

class CInitializationThread {
public:
    explicit CInitializationThread(CKivCommStack* stack);
    // Cancels and waits for a task that still runs.
    ~CInitializationThread();
    CInitializationThread(const CInitializationThread&) = delete;
    CInitializationThread& operator=(const CInitializationThread&) = delete;

    void execAsync();
    void cancel();
    void execute();
    std::pair<uint32_t, CKivMessageInstance> blockingRequest(uint16_t requestId, uint16_t index, int maxTries);
    std::string remoteHost() const;

private:
    std::atomic<bool> cancel_{false};
    CKivCommStack* stack_;
    std::mutex taskMutex_;
    std::unique_ptr<platform::CThread> task_;
    uint64_t runs_ = 0;  // runs started; guarded by the task mutex
};

}  // namespace kivUtilities
