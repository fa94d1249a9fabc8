#include "platform/task_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kivUtilities {
namespace platform {

struct CPoolTask::State {
    std::function<void()> body;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<std::thread::id> runner{};

    void run() {
        runner.store(std::this_thread::get_id());
        try {
            body();
        } catch (...) {
        }
        // Destroyed before the task counts as finished: a waiter may free what the
        // captures refer to as soon as it returns.
        body = nullptr;
        runner.store(std::thread::id());
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_all();
    }
};

namespace {

using Task = std::shared_ptr<CPoolTask::State>;

// Every worker has its own wake-up, so handing over a task wakes exactly one thread.
// Guarded by the pool mutex: the idle list, each worker's job and the worker lists.
class CTaskPool {
public:
    bool submit(Task task) {
        std::vector<std::unique_ptr<Worker>> ended;
        bool accepted = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended.swap(retired_);
            if (!stopping_) accepted = handOver(std::move(task));
        }
        joinAll(ended);
        return accepted;
    }

    // Ends idle workers at once, lets busy ones finish their task, and joins them all.
    void shutdown() {
        std::vector<std::unique_ptr<Worker>> all;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            idle_.clear();
            for (auto& worker : workers_) {
                worker->wake.notify_one();
                all.push_back(std::move(worker));
            }
            workers_.clear();
            for (auto& worker : retired_) all.push_back(std::move(worker));
            retired_.clear();
        }
        joinAll(all);
    }

    // A forked child has none of the workers: it forgets them (never joins them) and
    // starts afresh. The mutex is held across the fork so that the child's copy is sane.
    void beforeFork() { mutex_.lock(); }
    void afterForkInParent() { mutex_.unlock(); }
    void afterForkInChild() {
        idle_.clear();
        for (auto& worker : workers_) forgotten_.push_back(std::move(worker));
        workers_.clear();
        for (auto& worker : retired_) forgotten_.push_back(std::move(worker));
        retired_.clear();
        mutex_.unlock();
    }

    TaskPoolCounts counts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return TaskPoolCounts{static_cast<int>(workers_.size()), static_cast<int>(idle_.size())};
    }

    void setIdleLimit(int milliseconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        idleLimitMs_ = std::max(milliseconds, 0);
    }

private:
    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        Task job;
        Task running;
    };

    // Under the mutex.
    bool handOver(Task task) {
        if (!idle_.empty()) {
            Worker* worker = idle_.back();
            idle_.pop_back();
            worker->job = std::move(task);
            worker->wake.notify_one();
            return true;
        }
        workers_.push_back(std::make_unique<Worker>());
        Worker* worker = workers_.back().get();
        worker->job = std::move(task);
        try {
            // The new thread blocks on the mutex until this hand-over is complete.
            worker->thread = std::thread([this, worker] { work(worker); });
        } catch (const std::system_error&) {
            workers_.pop_back();
            return false;
        }
        return true;
    }

    void work(Worker* self) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (self->job) {
                // Held by the worker rather than on its stack: a forked child, which keeps
                // the pool but not the thread, still reaches it.
                self->running = std::move(self->job);
                lock.unlock();
                self->running->run();
                lock.lock();
                self->running.reset();
                continue;
            }
            if (stopping_) return;  // shutdown joins this thread
            // The most recently idle worker is handed the next task, so the others age out.
            idle_.push_back(self);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleLimitMs_);
            if (!self->wake.wait_until(lock, deadline, [&] { return self->job || stopping_; })) break;
        }
        // Idle too long: leave the pool; whoever next takes the retired list joins us.
        idle_.erase(std::remove(idle_.begin(), idle_.end(), self), idle_.end());
        std::vector<std::unique_ptr<Worker>> ended;
        ended.swap(retired_);
        auto it = std::find_if(workers_.begin(), workers_.end(), [self](const auto& w) { return w.get() == self; });
        retired_.push_back(std::move(*it));
        workers_.erase(it);
        lock.unlock();
        joinAll(ended);
    }

    static void joinAll(std::vector<std::unique_ptr<Worker>>& workers) {
        for (auto& worker : workers) {
            if (!worker->thread.joinable()) continue;
            // Only when the process ends from inside a task: that thread never returns here.
            if (worker->thread.get_id() == std::this_thread::get_id())
                worker->thread.detach();
            else
                worker->thread.join();
        }
        workers.clear();
    }

    std::mutex mutex_;
    bool stopping_ = false;
    int idleLimitMs_ = kTaskPoolIdleLimitMs;
    std::list<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
    std::vector<std::unique_ptr<Worker>> retired_;
    std::vector<std::unique_ptr<Worker>> forgotten_;  // threads of the parent process
};

// Joins the workers when the library's statics are destroyed (process exit or dlclose).
// Made on first use, it is destroyed before every static the library built at load, which
// a finishing task may still use. The pool itself is never freed, so that a late start
// from another thread finds a pool that refuses instead of a destroyed object.
class CShutdownAtUnload {
public:
    explicit CShutdownAtUnload(CTaskPool* pool) : pool_(pool) {}
    ~CShutdownAtUnload() { pool_->shutdown(); }
    CShutdownAtUnload(const CShutdownAtUnload&) = delete;
    CShutdownAtUnload& operator=(const CShutdownAtUnload&) = delete;

private:
    CTaskPool* pool_;
};

CTaskPool* makePool() {
    static CTaskPool* const made = new CTaskPool();
    pthread_atfork([] { made->beforeFork(); }, [] { made->afterForkInParent(); }, [] { made->afterForkInChild(); });
    return made;
}

CTaskPool& pool() {
    static CTaskPool* const instance = makePool();
    static const CShutdownAtUnload guard(instance);
    return *instance;
}

}  // namespace

CPoolTask::CPoolTask() = default;

CPoolTask::~CPoolTask() {
    if (!isCurrent()) join();
}

bool CPoolTask::start(std::function<void()> body) {
    if (state_) return false;
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    // Published before the task runs, so that the task itself may ask isCurrent.
    state_ = state;
    if (!pool().submit(std::move(state))) {
        state_.reset();
        return false;
    }
    return true;
}

bool CPoolTask::waitFor(int timeoutMs) {
    if (!state_) return true;
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->done.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                 [this] { return state_->finished; });
}

void CPoolTask::join() {
    if (!state_ || isCurrent()) return;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->done.wait(lock, [this] { return state_->finished; });
}

bool CPoolTask::isCurrent() const { return state_ && state_->runner.load() == std::this_thread::get_id(); }

TaskPoolCounts taskPoolCounts() { return pool().counts(); }

void setTaskPoolIdleLimit(int milliseconds) { pool().setIdleLimit(milliseconds); }

}  // namespace platform
}  // namespace kivUtilities
