#include "core/callback_handler.h"

#include "core/trace.h"

namespace kivUtilities {
namespace {
std::atomic<CCallBackHandler*> gInstance{nullptr};
}

class CCallBackHandler::CCallbackQueueTrace : public CCallbackQueueEntry {
public:
    CCallbackQueueTrace(CCallBackHandler& handler, uint8_t level, std::string text)
        : handler_(handler), level_(level), text_(std::move(text)) {}
    void execute() override {
        try {
            handler_.deliverTrace(level_, text_);
        } catch (...) {
        }
    }

private:
    CCallBackHandler& handler_;
    uint8_t level_;
    std::string text_;
};

class CCallBackHandler::CCallbackQueueProgress : public CCallbackQueueEntry {
public:
    CCallbackQueueProgress(int8_t value, ProgressFunction function)
        : value_(value), function_(std::move(function)) {}
    void execute() override {
        try {
            function_(value_);
        } catch (...) {
        }
    }

private:
    int8_t value_;
    ProgressFunction function_;
};

CCallBackHandler& CCallBackHandler::instance() {
    static CCallBackHandler* handler = [] {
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
    return ownerThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CCallBackHandler::trace(uint8_t level, const std::string& first, const std::string& second) {
    if (hasReceiver_.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (traceFunction_ || traceListener_)
            queue_.push_back(std::make_unique<CCallbackQueueTrace>(*this, level, first + " " + second));
    }
    if (isOwnerThread()) processQueue();
}

void CCallBackHandler::progress(int8_t value, ProgressFunction function) {
    if (function) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        queue_.push_back(std::make_unique<CCallbackQueueProgress>(value, std::move(function)));
    }
    if (isOwnerThread()) processQueue();
}

void CCallBackHandler::processQueue() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!queue_.empty()) {
        // Taken out before it runs, so that a nested drain from inside a callback sees a
        // consistent queue.
        std::unique_ptr<CCallbackQueueEntry> entry = std::move(queue_.front());
        queue_.pop_front();
        entry->execute();
    }
}

void CCallBackHandler::setTraceFunction(TraceFunction function) {
    bool registered = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        traceListener_ = nullptr;
        traceFunction_ = std::move(function);
        registered = static_cast<bool>(traceFunction_);
        hasReceiver_.store(registered, std::memory_order_release);
        ownerThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    if (registered) trace(trace::kInformation, "CCallBackHandler::setTraceFunction", ": Registered trace function");
}

void CCallBackHandler::setTraceListener(ITraceListener* listener) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        traceFunction_ = nullptr;
        traceListener_ = listener;
        hasReceiver_.store(listener != nullptr, std::memory_order_release);
        ownerThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    if (listener) trace(trace::kInformation, "CCallBackHandler::setTraceListener", ": Registered trace listener");
}

void CCallBackHandler::setNotificationFunction(NotificationFunction function) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    notificationFunction_ = std::move(function);
}

void CCallBackHandler::deliverTrace(uint8_t level, const std::string& text) {
    if (!trace::isEnabled(level)) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    try {
        if (traceFunction_)
            traceFunction_(level, text);
        else if (traceListener_)
            traceListener_->trace(level, text);
    } catch (...) {
    }
}

}  // namespace kivUtilities
