#include "platform/datagram_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/wake_event.h"

namespace kivUtilities {
namespace platform {

CDatagramSocket::~CDatagramSocket() { close(); }

bool CDatagramSocket::open(int& error) {
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    return true;
}

CDatagramSocket::BindStatus CDatagramSocket::bind(uint16_t port, int& error) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return BindStatus::ok;
    error = errno;
    return error == EADDRINUSE ? BindStatus::addressInUse : BindStatus::failed;
}

uint16_t CDatagramSocket::localPort(int& error) const {
    sockaddr_in address;
    socklen_t length = sizeof address;
    std::memset(&address, 0, sizeof address);
    if (fd_ < 0) {
        error = EBADF;
        return 0;
    }
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = errno;
        return 0;
    }
    return ntohs(address.sin_port);
}

bool CDatagramSocket::enableBroadcast(int& error) {
    int one = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) == 0) return true;
    error = errno;
    return false;
}

bool CDatagramSocket::sendTo(const Ipv4Endpoint& to, const uint8_t* data, size_t length, int& error) {
    if (fd_ < 0) {
        error = EBADF;
        return false;
    }
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(to.port);
    address.sin_addr.s_addr = htonl(to.address);
    ssize_t n;
    do {
        n = ::sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = errno;
        return false;
    }
    return true;
}

CDatagramSocket::ReceiveResult CDatagramSocket::receive(uint8_t* buffer, size_t capacity, int timeoutMs,
                                                        const CWakeEvent* stop) {
    ReceiveResult result;
    if (fd_ < 0) {
        result.error = EBADF;
        return result;
    }
    pollfd entries[2] = {{fd_, POLLIN, 0}, {stop ? stop->pollHandle() : -1, POLLIN, 0}};
    for (;;) {
        int r = ::poll(entries, stop ? 2 : 1, timeoutMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            return result;
        }
        if (r == 0) {
            result.status = ReceiveStatus::timeout;
            return result;
        }
        if (stop && (entries[1].revents & POLLIN)) {
            result.status = ReceiveStatus::stopped;
            return result;
        }
        break;
    }
    sockaddr_in from;
    socklen_t fromLength = sizeof from;
    std::memset(&from, 0, sizeof from);
    ssize_t n;
    do {
        // MSG_TRUNC makes the call report the datagram's real length.
        n = ::recvfrom(fd_, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                       &fromLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            result.status = ReceiveStatus::timeout;
            return result;
        }
        result.error = errno;
        return result;
    }
    result.count = static_cast<size_t>(n);
    result.sender.address = ntohl(from.sin_addr.s_addr);
    result.sender.port = ntohs(from.sin_port);
    result.status = result.count > capacity ? ReceiveStatus::truncated : ReceiveStatus::datagram;
    return result;
}

int CDatagramSocket::shutdownBoth(int& error) {
    if (fd_ < 0) {
        error = EBADF;
        return -1;
    }
    int r = ::shutdown(fd_, SHUT_RDWR);
    if (r != 0) error = errno;
    return r;
}

int CDatagramSocket::close() {
    if (fd_ < 0) return 0;
    int r = ::close(fd_);
    fd_ = -1;
    return r;
}

bool CDatagramSocket::closeOnExec() const {
    if (fd_ < 0) return false;
    int flags = ::fcntl(fd_, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

}  // namespace platform
}  // namespace kivUtilities
