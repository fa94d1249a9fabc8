// CAbortableRecursiveMutex: the communication stack's receive mutex. Recursive, and while
// an abort is in force a thread that waits through lockUnlessAborted is sent away instead
// of waiting on: a finalize made from one receive path must be able to join the other
// receive path while it holds this mutex. Every operation may be called from any thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kivUtilities {

class CAbortableRecursiveMutex {
public:
    CAbortableRecursiveMutex() = default;
    CAbortableRecursiveMutex(const CAbortableRecursiveMutex&) = delete;
    CAbortableRecursiveMutex& operator=(const CAbortableRecursiveMutex&) = delete;

    // Waits for the mutex whatever the abort state.
    void lock();
    // Waits for the mutex unless an abort is in force while another thread holds it;
    // false then, and nothing is held.
    bool lockUnlessAborted();
    void unlock();

    // Aborts nest: the abort lasts until every beginAbort has had its endAbort.
    void beginAbort();
    void endAbort();

private:
    bool acquire(bool abortable);

    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    unsigned depth_ = 0;
    unsigned aborts_ = 0;
};

}  // namespace kivUtilities
