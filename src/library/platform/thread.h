// CThread: one platform thread that runs a function once, can be waited for with a time
// limit and is joined before it is destroyed. start/waitFor/join belong to the owner's
// thread; isCurrent may be asked from any thread.
#pragma once

#include <functional>
#include <memory>

namespace kivUtilities {
namespace platform {

class CThread {
public:
    CThread();
    // Joins a thread that still runs.
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the function on a new thread; false when this object already runs one or
    // the system refuses a thread.
    bool start(std::function<void()> body);
    bool started() const;
    // True when the started function has returned.
    bool finished() const;
    // Waits at most `timeoutMs` for the function to return, then joins; true when joined
    // (also when nothing was started).
    bool waitFor(int timeoutMs);
    // Waits without limit. Not from the thread itself.
    void join();
    bool isCurrent() const;

    // Number of threads started through this class that have not yet returned.
    static int liveCount();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Sleeps the calling thread.
void sleepFor(int milliseconds);

}  // namespace platform
}  // namespace kivUtilities
