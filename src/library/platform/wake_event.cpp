#include "platform/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace kivUtilities {
namespace platform {

CWakeEvent::CWakeEvent() {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("eventfd failed");
}

CWakeEvent::~CWakeEvent() {
    if (fd_ >= 0) ::close(fd_);
}

void CWakeEvent::signal() {
    uint64_t one = 1;
    // A full counter (EAGAIN) is already signalled.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CWakeEvent::reset() {
    uint64_t value = 0;
    while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool CWakeEvent::isSignalled() const { return waitFor(0); }

bool CWakeEvent::waitFor(int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int slice = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            slice = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd entry{fd_, POLLIN, 0};
        int r = ::poll(&entry, 1, slice);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace platform
}  // namespace kivUtilities
