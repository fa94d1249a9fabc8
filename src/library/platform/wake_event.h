// CWakeEvent: a level-triggered wake-up that a thread blocked in a platform wait (socket
// poll, pause) sees at once. Once signalled it stays signalled until reset.
// Every operation may be called from any thread.
#pragma once

namespace kivUtilities {
namespace platform {

class CWakeEvent {
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    void signal();
    void reset();
    bool isSignalled() const;
    // Waits at most `timeoutMs` (negative: without limit); true when signalled.
    bool waitFor(int timeoutMs) const;

    // The descriptor that becomes readable when signalled; for the platform's own polls.
    int pollHandle() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace platform
}  // namespace kivUtilities
