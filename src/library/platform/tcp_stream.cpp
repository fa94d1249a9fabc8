#include "platform/tcp_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/wake_event.h"

namespace kivUtilities {
namespace platform {
namespace {

sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

// Polls the socket for `events` and the stop event; -1 failed, 0 timeout, 1 socket
// ready, 2 stopped.
int pollWithStop(int fd, short events, int timeoutMs, const CWakeEvent* stop, int& error,
                 short* revents) {
    pollfd entries[2] = {{fd, events, 0}, {stop ? stop->pollHandle() : -1, POLLIN, 0}};
    for (;;) {
        int r = ::poll(entries, stop ? 2 : 1, timeoutMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return -1;
        }
        if (r == 0) return 0;
        if (stop && (entries[1].revents & POLLIN)) return 2;
        if (revents) *revents = entries[0].revents;
        return 1;
    }
}

}  // namespace

CTcpStream::~CTcpStream() { close(); }

bool CTcpStream::open(int& error) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    // One frame answers one request; Nagle's wait for the previous frame's ACK only
    // adds latency here.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

CTcpStream::ConnectStart CTcpStream::startConnect(const Ipv4Endpoint& peer, int& error) {
    peer_ = peer;
    sockaddr_in address = toSockaddr(peer);
    int r;
    do {
        r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return ConnectStart::connected;
    error = errno;
    return error == EINPROGRESS ? ConnectStart::inProgress : ConnectStart::failed;
}

CTcpStream::WaitResult CTcpStream::wait(bool connecting, int timeoutMs, const CWakeEvent* stop,
                                        int& error) {
    if (fd_ < 0) {
        error = EBADF;
        return WaitResult::failed;
    }
    short revents = 0;
    int r = pollWithStop(fd_, connecting ? POLLOUT : static_cast<short>(POLLIN | POLLRDHUP),
                         timeoutMs, stop, error, &revents);
    if (r < 0) return WaitResult::failed;
    if (r == 0) return WaitResult::timeout;
    if (r == 2) return WaitResult::stopped;
    if (revents & POLLNVAL) {
        error = EBADF;
        return WaitResult::failed;
    }
    return WaitResult::ready;
}

int CTcpStream::pendingError() {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &value, &length) < 0) return errno;
    return value;
}

CTcpStream::ReceiveResult CTcpStream::receive(char* buffer, size_t capacity) {
    ReceiveResult result;
    ssize_t n;
    do {
        n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        result.status = ReceiveStatus::data;
        result.count = static_cast<size_t>(n);
    } else if (n == 0) {
        result.status = ReceiveStatus::closed;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        result.status = ReceiveStatus::nothing;
    } else if (errno == ECONNRESET || errno == EPIPE || errno == ETIMEDOUT || errno == ENOTCONN) {
        result.status = ReceiveStatus::closed;
        result.error = errno;
    } else {
        result.status = ReceiveStatus::failed;
        result.error = errno;
    }
    return result;
}

CTcpStream::SendResult CTcpStream::sendAll(const char* data, size_t length, int timeoutMs,
                                           const CWakeEvent* stop) {
    SendResult result;
    if (fd_ < 0) {
        result.error = EBADF;
        return result;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (result.sent < length) {
        ssize_t n = ::send(fd_, data + result.sent, length - result.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            result.sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left > 0) {
                int waitError = 0;
                int r = pollWithStop(fd_, POLLOUT, static_cast<int>(left), stop, waitError, nullptr);
                if (r == 1) continue;
                result.error = r < 0 ? waitError : (r == 0 ? ETIMEDOUT : ECANCELED);
            } else {
                result.error = ETIMEDOUT;
            }
        } else {
            result.error = n < 0 ? errno : EIO;
        }
        break;
    }
    if (result.sent == length)
        result.status = SendStatus::complete;
    else
        result.status = result.sent == 0 ? SendStatus::nothingSent : SendStatus::partial;
    return result;
}

int CTcpStream::shutdownBoth() {
    if (fd_ < 0) return -1;
    return ::shutdown(fd_, SHUT_RDWR);
}

int CTcpStream::close() {
    if (fd_ < 0) return 0;
    int r = ::close(fd_);
    fd_ = -1;
    return r;
}

std::string CTcpStream::errorText(int error) { return std::strerror(error); }

bool CTcpStream::closeOnExec() const {
    if (fd_ < 0) return false;
    int flags = ::fcntl(fd_, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

}  // namespace platform
}  // namespace kivUtilities
