// CPoolTask: one run of a function on a worker of the process-wide task pool, with a
// handle that is waited for like a thread. The pool hands a task straight to an idle
// worker or starts a new one, so a task never waits behind another (a task may start
// and wait for a further task); workers idle for a while end, and the pool joins all of
// them when the library is unloaded or the process exits.
// start/waitFor/join belong to the handle's owner; isCurrent may be asked from any thread.
#pragma once

#include <functional>
#include <memory>

namespace kivUtilities {
namespace platform {

class CPoolTask {
public:
    CPoolTask();
    // Waits for a task that still runs, except on the task itself.
    ~CPoolTask();
    CPoolTask(const CPoolTask&) = delete;
    CPoolTask& operator=(const CPoolTask&) = delete;

    // Runs the function on a pool worker; false when this handle already holds a task,
    // the pool has shut down or the system refuses a thread.
    bool start(std::function<void()> body);
    // Waits at most `timeoutMs` for the function to return and its captures to be
    // destroyed; true then (also when nothing was started).
    bool waitFor(int timeoutMs);
    // Waits without limit; returns at once on the task itself.
    void join();
    // True only on the worker while it runs this task's function.
    bool isCurrent() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// What the pool holds: worker threads alive, and how many of them are idle.
struct TaskPoolCounts {
    int workers = 0;
    int idle = 0;
};
TaskPoolCounts taskPoolCounts();

// How long a worker stays idle before it ends; for workers going idle from now on.
constexpr int kTaskPoolIdleLimitMs = 5000;
void setTaskPoolIdleLimit(int milliseconds);

}  // namespace platform
}  // namespace kivUtilities
