// CCallBackHandler: the process-wide queue that carries trace lines and progress values
// to the host. Entries run on the owner thread (the one that registered the trace
// function or listener) or on a thread that waits inside the library.
// Callable from any thread; one recursive mutex guards the queue and the registrations
// and stays held while entries run, so host callbacks must not wait for a tracing thread.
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
        // Swallows whatever host code throws.
        virtual void execute() = 0;
    };
    class CCallbackQueueTrace;
    class CCallbackQueueProgress;

    // Created on first use (thread-safe) and never destroyed.
    static CCallBackHandler& instance();
    // Null until instance() has run once; lines traced before then are dropped.
    static CCallBackHandler* existingInstance();

    CCallBackHandler(const CCallBackHandler&) = delete;
    CCallBackHandler& operator=(const CCallBackHandler&) = delete;

    // Queues first + " " + second when a trace function or listener is registered; the
    // owner thread then drains the queue.
    void trace(uint8_t level, const std::string& first, const std::string& second);
    // Queues the value when `function` is set; the owner thread then drains the queue.
    void progress(int8_t value, ProgressFunction function);
    // Runs every queued entry, oldest first, on the calling thread.
    void processQueue();

    // Each makes the calling thread the owner thread and clears the other registration.
    void setTraceFunction(TraceFunction function);
    void setTraceListener(ITraceListener* listener);
    void setNotificationFunction(NotificationFunction function);

    // What a queued trace entry runs: tests the level's switch, then calls the host.
    void deliverTrace(uint8_t level, const std::string& text);

    bool isOwnerThread() const;

private:
    CCallBackHandler() = default;

    std::deque<std::unique_ptr<CCallbackQueueEntry>> queue;
    // The queue's length, read without the lock so that a waiting loop that drains an
    // empty queue again and again does not contend with the threads that fill it.
    std::atomic<size_t> queued{0};
    std::recursive_mutex mutex;
    // Read without the lock by every tracing thread; no thread until the first registration.
    std::atomic<std::thread::id> ownerThread{};
    // Held through a shared pointer so that a host function that re-registers from inside
    // its own call does not destroy itself while it runs.
    std::shared_ptr<const TraceFunction> traceFunction;
    NotificationFunction notificationFunction;
    ITraceListener* traceListener = nullptr;
    // Lets trace() skip the lock while nothing is registered.
    std::atomic<bool> hasReceiver{false};
};

}  // namespace kivUtilities
