/*
 * Moves trace lines and progress values from any thread to host functions through one queue.
 * Producers append an entry under the lock, then drain the queue themselves if they are the owner
 * thread; otherwise the entry waits for the next processQueue() call. A trace entry looks up its
 * receiver on delivery, while a progress entry carries its own function, so changing the trace
 * registration redirects only trace lines.
 */
#include "core/callback_handler.h"

#include <functional>

#include "core/trace.h"

namespace kivUtilities {
namespace {
// Written once by instance(). The release store pairs with the acquire load, so a thread that sees
// the pointer also sees the finished object.
std::atomic<CCallBackHandler*> gInstance{nullptr};
}

// Holds the handler's delivery, not the host function: the registration and the level
// switch in force when the entry runs decide where, and whether, the line goes.
class CCallBackHandler::CCallbackQueueTrace : public CCallbackQueueEntry {
public:
    CCallbackQueueTrace(CCallBackHandler& handler, uint8_t level, std::string text)
        : level(level),
          text(std::move(text)),
          deliver(std::bind(&CCallBackHandler::deliverTrace, &handler, std::placeholders::_1,
                            std::placeholders::_2)) {}

    void execute() override {
        try {
            deliver(level, text);
        } catch (...) {
        }
    }

private:
    uint8_t level;
    std::string text;
    std::function<void(uint8_t, const std::string&)> deliver;
};

// Owns its function and tests no level switch, so it runs whatever is registered for tracing.
class CCallBackHandler::CCallbackQueueProgress : public CCallbackQueueEntry {
public:
    CCallbackQueueProgress(int8_t value, ProgressFunction function)
        : value(value), function(std::move(function)) {}

    void execute() override {
        try {
            function(value);
        } catch (...) {
        }
    }

private:
    int8_t value;
    ProgressFunction function;
};

CCallBackHandler& CCallBackHandler::instance() {
    static CCallBackHandler* const handler = [] {
        auto* created = new CCallBackHandler();
        gInstance.store(created, std::memory_order_release);
        return created;
    }();
    return *handler;
}

CCallBackHandler* CCallBackHandler::existingInstance() {
    return gInstance.load(std::memory_order_acquire);
}

bool CCallBackHandler::isOwnerThread() const {
    // Before the first registration the stored id matches no running thread, so this is false
    // everywhere and trace() and progress() only queue.
    return ownerThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void CCallBackHandler::trace(uint8_t level, const std::string& first, const std::string& second) {
    if (hasReceiver.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // Tested again under the lock, because the receiver may have been cleared since the
        // unlocked test.
        if (traceFunction || traceListener)
        {
            // The level is not tested here: a line of a disabled level is queued too and dropped
            // on delivery if still disabled.
            queue.push_back(std::make_unique<CCallbackQueueTrace>(*this, level, first + " " + second));
            queued.fetch_add(1, std::memory_order_release);
        }
    }
    // Runs even when nothing was queued, so any trace call on the owner thread also delivers what
    // other threads left waiting.
    if (isOwnerThread()) processQueue();
}

void CCallBackHandler::progress(int8_t value, ProgressFunction function) {
    if (function) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        queue.push_back(std::make_unique<CCallbackQueueProgress>(value, std::move(function)));
        queued.fetch_add(1, std::memory_order_release);
    }
    if (isOwnerThread()) processQueue();
}

void CCallBackHandler::processQueue() {
    // An entry added just after this test is not lost; it stays queued for the next drain.
    if (queued.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    while (!queue.empty()) {
        // Taken out before it runs: a callback that traces on the owner thread drains the
        // queue re-entrantly, and the younger entries run inside that nested drain.
        std::unique_ptr<CCallbackQueueEntry> entry = std::move(queue.front());
        queue.pop_front();
        // Counted down before the entry runs, so a nested drain sees the true length: with three
        // entries, the first runs at a count of 2, and a nested drain takes it to 0 and ends the
        // outer loop too.
        queued.fetch_sub(1, std::memory_order_release);
        entry->execute();
    }
}

void CCallBackHandler::setTraceFunction(TraceFunction function) {
    // Read before the move below, which leaves the argument in an unspecified state.
    const bool registered = static_cast<bool>(function);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        traceListener = nullptr;
        traceFunction = registered ? std::make_shared<const TraceFunction>(std::move(function)) : nullptr;
        hasReceiver.store(registered, std::memory_order_release);
        // Clearing the registration also makes the caller the owner thread.
        ownerThread.store(std::this_thread::get_id(), std::memory_order_release);
    }
    // Lines still queued from before are older, so they reach the new function ahead of this one.
    if (registered) trace(trace::kInformation, "CCallBackHandler::setTraceFunction", ": Registered trace function");
}

void CCallBackHandler::setTraceListener(ITraceListener* listener) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        traceFunction = nullptr;
        // Kept as a plain pointer, so the listener must stay alive until another registration
        // replaces it.
        traceListener = listener;
        hasReceiver.store(listener != nullptr, std::memory_order_release);
        ownerThread.store(std::this_thread::get_id(), std::memory_order_release);
    }
    if (listener) trace(trace::kInformation, "CCallBackHandler::setTraceListener", ": Registered trace listener");
}

void CCallBackHandler::setNotificationFunction(NotificationFunction function) {
    // Leaves the owner thread and the trace registration as they are.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    notificationFunction = std::move(function);
}

void CCallBackHandler::deliverTrace(uint8_t level, const std::string& text) {
    if (!trace::isEnabled(level)) return;
    // Already held when processQueue() runs the entry; the recursive mutex lets the same thread
    // take it again.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    try {
        // The local pointer keeps the function alive through the call. If the receiver was cleared
        // after queuing, neither branch applies and the line is dropped.
        if (const std::shared_ptr<const TraceFunction> function = traceFunction)
            (*function)(level, text);
        else if (traceListener)
            traceListener->trace(level, text);
    } catch (...) {
    }
}

}  // namespace kivUtilities
