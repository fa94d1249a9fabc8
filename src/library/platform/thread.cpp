#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kivUtilities {
namespace platform {
namespace {
std::atomic<int> gLiveThreads{0};
}

struct CThread::State {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<std::thread::id> id{};
};

CThread::CThread() = default;

CThread::~CThread() {
    if (state_ && state_->thread.joinable()) {
        if (state_->thread.get_id() == std::this_thread::get_id())
            state_->thread.detach();
        else
            state_->thread.join();
    }
}

bool CThread::start(std::function<void()> body) {
    if (state_) return false;
    auto state = std::make_shared<State>();
    // Published before the thread runs, so that the thread itself may ask isCurrent.
    state_ = state;
    gLiveThreads.fetch_add(1);
    try {
        std::thread thread([state, body = std::move(body)]() {
            state->id.store(std::this_thread::get_id());
            try {
                body();
            } catch (...) {
            }
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->finished = true;
            }
            gLiveThreads.fetch_sub(1);
            state->done.notify_all();
        });
        state->id.store(thread.get_id());
        std::lock_guard<std::mutex> lock(state->mutex);
        state->thread = std::move(thread);
    } catch (const std::system_error&) {
        gLiveThreads.fetch_sub(1);
        state_.reset();
        return false;
    }
    return true;
}

bool CThread::started() const { return state_ != nullptr; }

bool CThread::finished() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

bool CThread::waitFor(int timeoutMs) {
    if (!state_) return true;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        if (!state_->done.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                   [this] { return state_->finished; }))
            return false;
    }
    if (state_->thread.joinable()) state_->thread.join();
    return true;
}

void CThread::join() {
    if (state_ && state_->thread.joinable()) state_->thread.join();
}

bool CThread::isCurrent() const {
    return state_ && state_->id.load() == std::this_thread::get_id();
}

int CThread::liveCount() { return gLiveThreads.load(); }

void sleepFor(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
}  // namespace kivUtilities
