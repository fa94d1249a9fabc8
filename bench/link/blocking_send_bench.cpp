// The request round trip through CKivCommStack::blockingTcpSend against the simulated
// device, beside a raw loopback ping-pong of the same bytes with the same device: the
// difference is what the library adds (framing, queue, matching, the worker-thread hop).
// Opens sockets, so it refuses to run outside a private network namespace.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "link/kiv_comm_stack.h"
#include "support/simulated_device.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Get mode (35) answered by the 4-byte mode record (34): a 4-byte request, an 8-byte answer.
const Bytes kRequest = frames::frame(35, 0);
const Bytes kAnswer = frames::frame(34, 0, Bytes{1, 0, 0, 0});

bool refuseOutsideNamespace(benchmark::State& state) {
    if (insidePrivateNetwork()) return false;
    state.SkipWithError("opens sockets: run it through tests/support/run_in_netns.sh");
    return true;
}

void BM_RawLoopbackPingPong(benchmark::State& state) {
    if (refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.always(35, 0, Action::send(kAnswer));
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
    uint8_t answer[64];
    for (auto _ : state) {
        if (::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kRequest.size())) {
            state.SkipWithError("send failed");
            break;
        }
        size_t got = 0;
        while (got < kAnswer.size()) {
            ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != kAnswer.size()) {
            state.SkipWithError("short answer");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    ::close(fd);
}
BENCHMARK(BM_RawLoopbackPingPong)->UseRealTime();

void BM_BlockingSendRoundTrip(benchmark::State& state) {
    if (refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.always(35, 0, Action::send(kAnswer));
    CKivCommStack stack;
    stack.initialize(false);
    stack.connectTo("127.0.0.1", device.port(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stack.isReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!stack.isReady()) {
        state.SkipWithError("the stack did not become ready");
        return;
    }
    const CKivMessageInstance request(35, 0, ByteArray());
    for (auto _ : state) {
        RequestResult r = stack.blockingTcpSend(request, 2000);
        if (r.resultCode != 0) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    stack.finalize();
}
BENCHMARK(BM_BlockingSendRoundTrip)->UseRealTime();

}  // namespace
