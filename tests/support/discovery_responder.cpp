#include "support/discovery_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kivtest {

Bytes DiscoveryRecord::encode() const {
    Bytes out;
    auto dotted = [&out](const std::array<uint8_t, 4>& octets) {
        frames::putU32(out, static_cast<uint32_t>(octets[0]) << 24 | static_cast<uint32_t>(octets[1]) << 16 |
                                static_cast<uint32_t>(octets[2]) << 8 | octets[3]);
    };
    frames::putU32(out, magic);
    dotted(ip);
    dotted(gateway);
    dotted(mask);
    frames::putU16(out, port);
    out.push_back(0x5A);  // reserved bytes, not evaluated
    out.push_back(0xA5);
    out.insert(out.end(), firmware.begin(), firmware.end());
    out.push_back(programType);
    out.insert(out.end(), productionCode.begin(), productionCode.end());
    out.push_back(boardRevision);
    out.push_back(deviceType);
    frames::putU32(out, serialNumber);
    out.insert(out.end(), mac.begin(), mac.end());
    frames::putU16(out, flags);
    Bytes name(16, 0);
    std::copy_n(hostname.begin(), std::min<size_t>(hostname.size(), 16), name.begin());
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

DiscoveryResponder::DiscoveryResponder(const std::string& address, std::vector<Answer> answers)
    : address_(address), answers_(std::move(answers)) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(1);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        (ntohl(local.sin_addr.s_addr) >> 24) != 127 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    thread_ = std::thread([this] { run(); });
}

DiscoveryResponder::~DiscoveryResponder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

void DiscoveryResponder::setAnswers(std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_ = std::move(answers);
}

std::vector<Bytes> DiscoveryResponder::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool DiscoveryResponder::waitForReceived(size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void DiscoveryResponder::run() {
    std::vector<Pending> pending;
    uint8_t buffer[9000];
    while (!stop_) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            sockaddr_in to;
            std::memset(&to, 0, sizeof to);
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = it->toAddress;
            to.sin_port = htons(it->toPort);
            // Only ever back into loopback.
            if ((ntohl(it->toAddress) >> 24) == 127)
                ::sendto(fd_, it->datagram.data(), it->datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            it = pending.erase(it);
        }
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, 2) <= 0) continue;
        sockaddr_in from;
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        const Bytes datagram(buffer, buffer + n);
        std::vector<Answer> answers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(datagram);
            answers = answers_;
        }
        if (datagram.size() < 6) continue;
        const uint16_t replyPort = static_cast<uint16_t>(datagram[4] | (datagram[5] << 8));
        for (const Answer& answer : answers)
            pending.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delayMs),
                               from.sin_addr.s_addr, replyPort, answer.datagram});
    }
}

}  // namespace kivtest
