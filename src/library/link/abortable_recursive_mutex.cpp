#include "link/abortable_recursive_mutex.h"

namespace kivUtilities {

bool CAbortableRecursiveMutex::acquire(bool abortable) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    if (depth_ > 0 && owner_ == me) {
        ++depth_;
        return true;
    }
    released_.wait(lock, [&] { return depth_ == 0 || (abortable && aborts_ > 0); });
    if (depth_ != 0) return false;
    owner_ = me;
    depth_ = 1;
    return true;
}

void CAbortableRecursiveMutex::lock() { acquire(false); }

bool CAbortableRecursiveMutex::lockUnlessAborted() { return acquire(true); }

void CAbortableRecursiveMutex::unlock() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (depth_ == 0 || --depth_ > 0) return;
    owner_ = std::thread::id();
    released_.notify_all();
}

void CAbortableRecursiveMutex::beginAbort() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++aborts_;
    released_.notify_all();
}

void CAbortableRecursiveMutex::endAbort() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborts_ > 0) --aborts_;
}

}  // namespace kivUtilities
