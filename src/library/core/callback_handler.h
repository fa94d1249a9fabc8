// CCallBackHandler: the process-wide queue that carries trace lines and progress values
// to the host. Entries run on the owner thread (the one that registered the trace
// function or listener) or on a thread that waits inside the library.
// Guarded by one recursive mutex, which stays held while entries run.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kivUtilities/callbacks.h"

namespace kivUtilities {

class CCallBackHandler {
public:
    class CCallbackQueueEntry {
    public:
        virtual ~CCallbackQueueEntry() = default;
        virtual void execute() = 0;
    };

    // Created on first use (thread-safe), never destroyed.
    static CCallBackHandler& instance();
    // Null until instance() has been called once.
    static CCallBackHandler* existingInstance();

    void trace(uint8_t level, const std::string& first, const std::string& second);
    void progress(int8_t value, ProgressFunction function);
    void processQueue();

    void setTraceFunction(TraceFunction function);
    void setTraceListener(ITraceListener* listener);
    void setNotificationFunction(NotificationFunction function);

    void deliverTrace(uint8_t level, const std::string& text);

    bool isOwnerThread() const;

private:
    class CCallbackQueueTrace;
    class CCallbackQueueProgress;

    CCallBackHandler() = default;

    std::deque<std::unique_ptr<CCallbackQueueEntry>> queue_;
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> ownerThread_{};
    TraceFunction traceFunction_;
    NotificationFunction notificationFunction_;
    ITraceListener* traceListener_ = nullptr;
    std::atomic<bool> hasReceiver_{false};
};

}  // namespace kivUtilities
