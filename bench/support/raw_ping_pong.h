// The baseline of the round-trip benchmarks: one request frame written and its answer
// read back over a plain loopback TCP socket to the simulated device, with nothing of the
// library in between. Opens sockets: for use inside a private network namespace only.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "support/simulated_device.h"

namespace kivbench {

inline bool refuseOutsideNamespace(benchmark::State& state) {
    if (kivtest::insidePrivateNetwork()) return false;
    state.SkipWithError("opens sockets: run it through tests/support/run_in_netns.sh");
    return true;
}

// The device answers `request` (a frame with this id and index) with `answer`; one iteration is one
// write of the request and the read of the whole answer. `onRoundTrip`, when given,
// receives the microseconds of every round trip.
inline void rawLoopbackPingPongOf(benchmark::State& state, uint16_t id, uint16_t index, const kivtest::Bytes& request,
                                  const kivtest::Bytes& answer, const std::function<void(double)>& onRoundTrip = {}) {
    if (refuseOutsideNamespace(state)) return;
    kivtest::SimulatedDevice device;
    device.setLogging(false);
    device.always(id, index, kivtest::Action::send(answer));
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(device.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("connect failed");
        ::close(fd);
        return;
    }
    std::vector<uint8_t> received(answer.size() + 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            state.SkipWithError("send failed");
            break;
        }
        size_t got = 0;
        while (got < answer.size()) {
            ssize_t n = ::recv(fd, received.data() + got, received.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != answer.size()) {
            state.SkipWithError("short answer");
            break;
        }
        benchmark::DoNotOptimize(received.data());
        if (onRoundTrip)
            onRoundTrip(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    ::close(fd);
}

inline void rawLoopbackPingPong(benchmark::State& state, const kivtest::Bytes& request, const kivtest::Bytes& answer,
                                const std::function<void(double)>& onRoundTrip = {}) {
    rawLoopbackPingPongOf(state, 35, 0, request, answer, onRoundTrip);
}

}  // namespace kivbench
