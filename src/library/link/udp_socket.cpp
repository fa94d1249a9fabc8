#include "link/udp_socket.h"

#include <exception>
#include <vector>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "platform/datagram_socket.h"
#include "platform/ipv4_endpoint.h"

namespace kivUtilities {
namespace {
constexpr size_t kReceiveBufferSize = 8192;
}

CUdpSocket::CUdpSocket(ReceiveFunction receiveFunction, const LinkTimings& timings)
    : receiveFunction_(std::move(receiveFunction)), timings_(timings) {}

CUdpSocket::~CUdpSocket() { disconnect(); }

uint32_t CUdpSocket::connect(uint16_t port) {
    // A disconnect made from inside the receive function is completed here.
    if (listener_ && stop_.load() && !listener_->isCurrent()) disconnect();
    if (listener_) {
        KIV_TRACE_ERROR_CODE("CUdpSocket::connect", ResultCode::ERR_ALREADY_CONNECTED);
        return ResultCode::ERR_ALREADY_CONNECTED;
    }
    uint32_t r = setupSocket(port);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE("CUdpSocket::connect", r);
        return r;
    }
    KIV_TRACE(trace::kVerbose, "CUdpSocket::connect", "Launching listener thread");
    stop_.exchange(false);
    stopEvent_.reset();
    // In place before the thread runs, so that a receive function that disconnects at
    // once finds it.
    listener_ = std::make_unique<platform::CThread>();
    listenerRunning_.store(true);
    if (!listener_->start([this] { rxListenerThread(); })) {
        listenerRunning_.store(false);
        listener_.reset();
        tearDownSocket();
        KIV_TRACE_ERROR_CODE("CUdpSocket::connect", ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    return 0;
}

uint32_t CUdpSocket::setupSocket(uint16_t port) {
    std::lock_guard<std::recursive_mutex> lock(sendMutex_);
    if (socket_) {
        KIV_TRACE_ERROR_CODE("CUdpSocket::setupSocket", ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    auto socket = std::make_unique<platform::CDatagramSocket>();
    int error = 0;
    if (!socket->open(error)) {
        KIV_TRACE(trace::kError, "CUdpSocket::setupSocket", "Socket creation failed: " + std::to_string(error));
        KIV_TRACE_ERROR_CODE("CUdpSocket::setupSocket", ResultCode::ERR_CONNECT);
        return ResultCode::ERR_CONNECT;
    }
    socket_ = std::move(socket);
    auto bound = socket_->bind(port, error);
    if (bound != platform::CDatagramSocket::BindStatus::ok) {
        KIV_TRACE(trace::kError, "CUdpSocket::setupSocket", "::bind failed: " + std::to_string(error));
        tearDownSocket();
        uint32_t code = bound == platform::CDatagramSocket::BindStatus::addressInUse
                            ? ResultCode::ERR_ADDRESS_ALREADY_IN_USE
                            : ResultCode::ERR_CONNECT;
        KIV_TRACE_ERROR_CODE("CUdpSocket::setupSocket", code);
        return code;
    }
    uint16_t boundTo = boundPort();
    if (boundTo == 0) {
        KIV_TRACE(trace::kError, "CUdpSocket::setupSocket", "boundPort() failed");
        tearDownSocket();
        KIV_TRACE_ERROR_CODE("CUdpSocket::setupSocket", ResultCode::ERR_CONNECT);
        return ResultCode::ERR_CONNECT;
    }
    KIV_TRACE(trace::kInformation, "CUdpSocket::setupSocket", "UDP socket bound to port " + std::to_string(boundTo));
    if (!socket_->enableBroadcast(error)) {
        KIV_TRACE(trace::kError, "CUdpSocket::setupSocket", "setsockopt failed: " + std::to_string(error));
        tearDownSocket();
        KIV_TRACE_ERROR_CODE("CUdpSocket::setupSocket", ResultCode::ERR_CONNECT);
        return ResultCode::ERR_CONNECT;
    }
    KIV_TRACE(trace::kVerbose, "CUdpSocket::setupSocket", "success");
    return 0;
}

void CUdpSocket::tearDownSocket() {
    std::lock_guard<std::recursive_mutex> lock(sendMutex_);
    if (!socket_) return;
    int error = 0;
    int r = socket_->shutdownBoth(error);
    KIV_TRACE(trace::kVerbose, "CUdpSocket::tearDownSocket", "::shutdown returned " + std::to_string(r));
    // The ordinary outcome on an unconnected datagram socket; closing goes on regardless.
    if (r != 0) KIV_TRACE(trace::kError, "CUdpSocket::tearDownSocket", "::shutdown error: " + std::to_string(error));
    r = socket_->close();
    socket_.reset();
    KIV_TRACE(trace::kVerbose, "CUdpSocket::tearDownSocket", "closesocket returned " + std::to_string(r));
}

void CUdpSocket::disconnect() {
    if (!listener_) {
        KIV_TRACE(trace::kVerbose, "CUdpSocket::disconnect", "Not connected at all");
        return;
    }
    stop_.exchange(true);
    stopEvent_.signal();
    // The listener cannot wait for itself: it ends once the receive function returns.
    if (listener_->isCurrent()) return;
    KIV_TRACE(trace::kVerbose, "CUdpSocket::disconnect", "waiting for listener thread termination...");
    // The socket is closed only after the listener has ended, so that its receive never
    // meets a descriptor that has been closed or reused.
    bool inTime = listener_->waitFor(timings_.closeWaitMs);
    if (!inTime) {
        KIV_TRACE(trace::kError, "CUdpSocket::disconnect", "timeout while waiting for thread to terminate");
        listener_->join();
    } else {
        KIV_TRACE(trace::kVerbose, "CUdpSocket::disconnect", "listener thread terminated");
    }
    listener_.reset();
    tearDownSocket();
}

uint32_t CUdpSocket::write(std::string host, const ByteArray& data) {
    if (data.empty()) return 0;
    std::lock_guard<std::recursive_mutex> lock(sendMutex_);
    KIV_TRACE(trace::kVerbose, "CUdpSocket::write", "writing " + std::to_string(data.size()) + " bytes...");
    auto resolved = platform::resolveIPv4(host, "1", platform::SocketKind::datagram);
    if (resolved.status != platform::ResolveStatus::ok) {
        KIV_TRACE(trace::kError, "CUdpSocket::write", "getaddrinfo error: " + std::to_string(resolved.resolverError));
        KIV_TRACE_ERROR_CODE("CUdpSocket::write", ResultCode::ERR_WRITE_DATA);
        return ResultCode::ERR_WRITE_DATA;
    }
    int error = 0;
    if (!socket_ || !socket_->sendTo(resolved.endpoint, data.data(), data.size(), error)) {
        KIV_TRACE(trace::kError, "CUdpSocket::write", "sendto error: " + std::to_string(socket_ ? error : 9));
        KIV_TRACE_ERROR_CODE("CUdpSocket::write", ResultCode::ERR_WRITE_DATA);
        return ResultCode::ERR_WRITE_DATA;
    }
    return 0;
}

uint16_t CUdpSocket::boundPort() {
    std::lock_guard<std::recursive_mutex> lock(sendMutex_);
    int error = 9;
    uint16_t port = socket_ ? socket_->localPort(error) : 0;
    if (port == 0) KIV_TRACE(trace::kError, "CUdpSocket::boundPort", "::getsockname failed; error: " + std::to_string(error));
    return port;
}

void CUdpSocket::rxListenerThread() {
    KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread", "Starting thread");
    std::vector<uint8_t> buffer(kReceiveBufferSize);
    // The socket stays open until this thread has ended (see disconnect), so it is read
    // without the send mutex.
    platform::CDatagramSocket* socket;
    {
        std::lock_guard<std::recursive_mutex> lock(sendMutex_);
        socket = socket_.get();
    }
    while (!stop_.load() && socket) {
        // No time limit: the stop event ends the wait.
        auto received = socket->receive(buffer.data(), buffer.size(), -1, &stopEvent_);
        if (stop_.load()) {
            KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread",
                      "Socket thread requested to terminate; ::recv returned " + std::to_string(received.count));
            break;
        }
        using Status = platform::CDatagramSocket::ReceiveStatus;
        if (received.status == Status::timeout || received.status == Status::stopped) continue;
        if (received.status == Status::failed) {
            KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread",
                      "::recv returned SOCKET_ERROR; error: " + std::to_string(received.error));
            continue;
        }
        if (received.status == Status::truncated) {
            KIV_TRACE(trace::kWarning, "CUdpSocket::rxListenerThread",
                      "Dropped a datagram of " + std::to_string(received.count) + " bytes (larger than " +
                          std::to_string(kReceiveBufferSize) + ")");
            continue;
        }
        int64_t accepted = acceptedSender_.load();
        if (accepted != kAnySender && static_cast<int64_t>(received.sender.address) != accepted) {
            KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread",
                      "Ignored " + std::to_string(received.count) + " bytes from " + received.sender.addressText());
            continue;
        }
        // An empty datagram is a datagram, not the end of the socket: it is skipped.
        if (received.count == 0) {
            KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread", "Ignored an empty datagram");
            continue;
        }
        KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread", "Received " + std::to_string(received.count) + " bytes");
        if (!receiveFunction_) continue;
        try {
            receiveFunction_(ByteArray(buffer.begin(), buffer.begin() + static_cast<long>(received.count)));
        } catch (const std::exception& e) {
            KIV_TRACE(trace::kError, "CUdpSocket::rxListenerThread",
                      std::string("The receive function threw: ") + e.what());
        } catch (...) {
            KIV_TRACE(trace::kError, "CUdpSocket::rxListenerThread", "The receive function threw");
        }
    }
    listenerRunning_.store(false);
    KIV_TRACE(trace::kVerbose, "CUdpSocket::rxListenerThread", "Leaving thread");
}

}  // namespace kivUtilities
