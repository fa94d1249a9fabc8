// DiscoveryResponder: devices answering the discovery broadcast, played by the tests.
// Each responder binds UDP port 1 of one 127.x address and answers every datagram it
// receives by sending its scripted datagrams, each after its delay, to the sender's
// address at the reply port that the received datagram carries in bytes 4 and 5 (the
// discovery request and the connect-by-MAC telegram both carry it there).
// DiscoveryRecord encodes the 56-byte reply record from the protocol's byte table,
// independently of the library's parser.
// One thread per responder; every public call may come from any test thread. Use only
// inside the test's private network namespace (KIV_TEST_NETNS=1).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/device_frames.h"

namespace kivtest {

// The fields of one reply record, with distinct defaults so that mixed-up fields show.
struct DiscoveryRecord {
    uint32_t magic = 0x1020EFCF;
    std::array<uint8_t, 4> ip = {127, 0, 0, 2};  // dotted order; sent first octet highest
    std::array<uint8_t, 4> gateway = {10, 1, 2, 254};
    std::array<uint8_t, 4> mask = {255, 255, 252, 0};
    uint16_t port = 4711;
    std::array<uint8_t, 3> firmware = {1, 4, 2};  // bytes 20, 21, 22: lowest part first
    uint8_t programType = 4;
    std::array<uint8_t, 2> productionCode = {'Q', 'Z'};
    uint8_t boardRevision = 7;
    uint8_t deviceType = 3;
    uint32_t serialNumber = 0x00ABCDEF;
    std::array<uint8_t, 6> mac = {0x00, 0x02, 0x01, 0xAB, 0xCD, 0xEF};
    uint16_t flags = 0x8002;  // program type valid, DHCP
    std::string hostname = "kiv-sim";  // up to 16 bytes, NUL-filled

    Bytes encode() const;
};

class DiscoveryResponder {
public:
    struct Answer {
        Bytes datagram;
        int delayMs = 0;
    };

    // Binds `address`:1; ok() tells whether that worked.
    explicit DiscoveryResponder(const std::string& address, std::vector<Answer> answers = {});
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& address() const { return address_; }
    void setAnswers(std::vector<Answer> answers);

    // What arrived at port 1, in order.
    std::vector<Bytes> received() const;
    bool waitForReceived(size_t count, int timeoutMs) const;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        uint32_t toAddress;  // network byte order
        uint16_t toPort;
        Bytes datagram;
    };
    void run();

    const std::string address_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::vector<Answer> answers_;
    std::vector<Bytes> received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kivtest
