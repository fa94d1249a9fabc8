/*
 * Keeps a TCP connection to one host alive from a worker thread. The worker resolves and connects,
 * waits in short slices, hands received bytes to the listener, and after a loss reports it, pauses
 * and tries again until closeConnection stops it. Other threads send through write on the same
 * stream, which the socket mutex guards; the host mutex guards only the target and is taken inside
 * the socket mutex, not the other way round. Closing is final: once a started socket has been
 * closed, connectTo starts no new worker.
 */
#include "link/tcp_socket.h"

#include <cerrno>
#include <string>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "platform/clock.h"
#include "platform/ipv4_endpoint.h"
#include "platform/tcp_stream.h"
#include "protocol/message_names.h"

namespace kivUtilities {
namespace {
// The most one receive takes; more waiting data needs further passes of the wait loop, so 10000
// bytes arrive in at least two deliveries.
constexpr int kReceiveBufferSize = 8192;

}  // namespace

CTcpSocket::CTcpSocket(IListener* listener, const LinkTimings& timings)
    : listener_(listener), timings_(timings) {}

CTcpSocket::~CTcpSocket() {
    // closeConnection waits for the worker, which uses the members; the worker cannot wait for its
    // own end, hence the test.
    if (!worker_.isCurrent()) closeConnection();
}

std::string CTcpSocket::remoteHost() const {
    std::lock_guard<std::mutex> lock(hostMutex_);
    return host_;
}

uint16_t CTcpSocket::remotePort() const {
    std::lock_guard<std::mutex> lock(hostMutex_);
    return port_;
}

// Only records the target and starts the worker, so 0 says nothing about the connection; the
// outcome comes through the listener's stateChanged. With the worker already running, a new target
// is used from its next attempt on and the present connection stays up.
uint32_t CTcpSocket::connectTo(const std::string& host, uint16_t port) {
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CTcpSocket::connectTo",
                   "Connecting to " + host + ":" + std::to_string(port));
    {
        std::lock_guard<std::mutex> lock(hostMutex_);
        host_ = host;
        port_ = port;
    }
    // A closed socket is never started again.
    if (!closing_.load()) {
        // Set before the start, because the worker tests it first and would otherwise leave at
        // once.
        keepRunning_.store(true);
        if (!worker_.started()) worker_.start([this] { thread(); });
    }
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CTcpSocket::connectTo", "Thread requested to start");
    return 0;
}

uint32_t CTcpSocket::thread() {
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CTcpSocket::thread", "Starting thread");
    while (keepRunning_.load()) {
        std::string host;
        uint16_t port;
        {
            // Host and port are copied together, so an attempt never mixes the old host with a new
            // port while connectTo changes them.
            std::lock_guard<std::mutex> lock(hostMutex_);
            host = host_;
            port = port_;
        }
        uint32_t code = setupSocket(host, port);
        if (code != 0) {
            if (!lossHandling(code)) break;
            continue;
        }
        // Taken after setupSocket, so the time spent on resolving the name does not count towards
        // the connect time-out.
        const auto start = platform::steadyNow();
        bool connecting = true;
        // keepRunning_ is tested as well, so that a close that fell between the attempt's
        // start and setupSocket is seen at once.
        while (socketActive_.load() && keepRunning_.load()) {
            int error = 0;
            // The slice limits how long the flags and the connect time-out go unchecked: with a
            // slice of 100 ms and a time-out of 1000 ms, a silent host would be given up after
            // roughly 1000 to 1100 ms.
            auto waited = stream_->wait(connecting, timings_.pollSliceMs, &stopEvent_, error);
            if (waited == platform::CTcpStream::WaitResult::stopped) break;
            if (waited == platform::CTcpStream::WaitResult::failed) {
                KIV_TRACE_HOST(trace::kError, host, "CTcpSocket::thread",
                               "poll error: " + std::to_string(error));
                code = ResultCode::ERR_CONNECTION_LOST;
                break;
            }
            if (waited == platform::CTcpStream::WaitResult::ready) {
                if (connecting) {
                    // Ready during a connect only means that the attempt is over; the pending
                    // error tells success from failure.
                    int connectError = stream_->pendingError();
                    if (connectError != 0) {
                        KIV_TRACE_HOST(trace::kInformation, host, "CTcpSocket::thread",
                                       "FD_CONNECT error: " + std::to_string(connectError));
                        code = ResultCode::ERR_CONNECT;
                        break;
                    }
                    KIV_TRACE_HOST(trace::kInformation, host, "CTcpSocket::thread",
                                   "received events FD_CONNECT & FD_WRITE - connection successful");
                    connecting = false;
                    // Peer address and connected_ are set before the listener is told, since write
                    // refuses while connected_ is false and the listener may want to send from
                    // inside stateChanged.
                    peerAddress_.store(stream_->peer().address);
                    connected_.store(true);
                    // Bytes that came with the connect are read by the next wait, which
                    // returns at once.
                    listener_->stateChanged(true, 0);
                    continue;
                }
                int closeError = 0;
                if (OnReceived(closeError) == ReadOutcome::closed) {
                    KIV_TRACE_HOST(trace::kInformation, host, "CTcpSocket::thread",
                                   "FD_CLOSE error: " + std::to_string(closeError));
                    pause(timings_.closePauseMs);
                    code = ResultCode::ERR_CONNECTION_LOST;
                    break;
                }
            }
            if (connecting && platform::millisecondsSince(start) >= timings_.connectTimeoutMs) {
                KIV_TRACE_HOST(trace::kError, host, "CTcpSocket::thread", "ZAD_ERR_TIME_OUT");
                code = ResultCode::ERR_TIME_OUT;
                break;
            }
        }
        if (!lossHandling(code)) break;
    }
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CTcpSocket::thread", "Leaving thread");
    return 0;
}

// Ends an attempt or a connection and tells the worker whether to try again. When the socket is
// being closed it returns false before the report, so a wanted close brings no
// stateChanged(false). Otherwise the stream is already gone when the listener hears of the loss,
// and a write made from that call fails at once.
bool CTcpSocket::lossHandling(uint32_t code) {
    disconnect();
    if (!keepRunning_.load()) return false;
    socketActive_.exchange(false);
    listener_->stateChanged(false, code);
    KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CTcpSocket::thread", "Trying to re-connect in 1 second...");
    pause(timings_.reconnectPauseMs);
    return true;
}

// Waits on the stop event instead of sleeping, so that closeConnection can cut the pause short.
void CTcpSocket::pause(int milliseconds) { stopEvent_.waitFor(milliseconds); }

// Resolves the host and starts the connect; 0 means that the attempt is under way, not that it
// succeeded. On an error the caller goes through lossHandling, which also releases a stream
// already stored here.
uint32_t CTcpSocket::setupSocket(const std::string& host, uint16_t port) {
    socketActive_.exchange(true);
    auto resolved = platform::resolveIPv4(nKIV::normalizeIpAddress(host), std::to_string(port),
                                          platform::SocketKind::stream);
    if (resolved.status != platform::ResolveStatus::ok) {
        KIV_TRACE_HOST(trace::kError, host, "CTcpSocket::setupSocket",
                       "getaddrinfo failed, err = " + std::to_string(resolved.resolverError));
        uint32_t code = resolved.status == platform::ResolveStatus::hostNotFound ? ResultCode::ERR_CONNECT_NO_HOST
                                                                                 : ResultCode::ERR_CONNECT;
        KIV_TRACE_ERROR_CODE("CTcpSocket::setupSocket", code);
        return code;
    }
    auto stream = std::make_unique<platform::CTcpStream>();
    int error = 0;
    if (!stream->open(error)) {
        KIV_TRACE_HOST(trace::kError, host, "CTcpSocket::setupSocket", "socket construction failed");
        KIV_TRACE_ERROR_CODE("CTcpSocket::setupSocket", ResultCode::ERR_CONNECT_NO_SOCKET);
        return ResultCode::ERR_CONNECT_NO_SOCKET;
    }
    {
        // The handle changes only under the socket mutex, so no write reaches a stale one.
        std::lock_guard<std::recursive_mutex> lock(socketMutex_);
        stream_ = std::move(stream);
    }
    auto started = stream_->startConnect(resolved.endpoint, error);
    KIV_TRACE_HOST(trace::kVerbose, host, "CTcpSocket::setupSocket",
                   std::string("::connect result: ") + (started == platform::CTcpStream::ConnectStart::connected ? "0" : "-1"));
    // A connect that succeeds at once is not treated apart: the worker's first wait confirms it
    // like one still in progress, so the listener is told in one place only.
    if (started == platform::CTcpStream::ConnectStart::failed) {
        KIV_TRACE_HOST(trace::kError, host, "CTcpSocket::setupSocket", "::connect failed: " + std::to_string(error));
        KIV_TRACE_ERROR_CODE("CTcpSocket::setupSocket", ResultCode::ERR_CONNECT);
        return ResultCode::ERR_CONNECT;
    }
    KIV_TRACE_HOST(trace::kVerbose, host, "CTcpSocket::setupSocket", "success");
    return 0;
}

uint32_t CTcpSocket::disconnect() {
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CTcpSocket::disconnect", "disconnecting...");
    // The flags fall before the mutex is taken, so a write that is waiting for it finds connected_
    // false when its turn comes. A second call finds no stream and does nothing more.
    socketActive_.exchange(false);
    connected_.store(false);
    peerAddress_.store(0);
    std::lock_guard<std::recursive_mutex> lock(socketMutex_);
    if (stream_) {
        // Shut down before closing: a sender inside write sees the end, and the
        // descriptor is released only here, under the mutex.
        stream_->shutdownBoth();
        int r = stream_->close();
        stream_.reset();
        KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CTcpSocket::disconnect",
                       "closesocket returned " + std::to_string(r));
    }
    return 0;
}

CTcpSocket::ReadOutcome CTcpSocket::OnReceived(int& closeError) {
    char buffer[kReceiveBufferSize];
    int received = 0;
    bool closed = false;
    // readAll releases the socket mutex on return, so the listener below runs without it and other
    // threads can write meanwhile.
    uint32_t r = readAll(buffer, &received, &closed, &closeError);
    // A close is reported only once every byte before it has been delivered: the
    // receive returns those bytes first and the end of the stream only afterwards.
    if (closed) return ReadOutcome::closed;
    if (r != 0) KIV_TRACE_ERROR_CODE("CTcpSocket::OnReceived", r);
    // Also called with an empty string, when nothing was waiting or the read failed; the listener
    // must accept that. A failed read does not by itself end the connection.
    listener_->onReceived(std::string(buffer, static_cast<size_t>(received)));
    return received > 0 ? ReadOutcome::delivered : ReadOutcome::nothing;
}

// Reads at most one buffer. Data, nothing to read, a missing stream and a close all return 0 and
// differ only in the out parameters; just a failed receive returns an error code.
uint32_t CTcpSocket::readAll(char* buffer, int* received, bool* closed, int* closeError) {
    *received = 0;
    std::lock_guard<std::recursive_mutex> lock(socketMutex_);
    if (!stream_) return 0;
    auto result = stream_->receive(buffer, kReceiveBufferSize);
    switch (result.status) {
    case platform::CTcpStream::ReceiveStatus::data:
        *received = static_cast<int>(result.count);
        return 0;
    case platform::CTcpStream::ReceiveStatus::nothing:
        return 0;
    case platform::CTcpStream::ReceiveStatus::closed:
        *closed = true;
        *closeError = result.error;
        return 0;
    case platform::CTcpStream::ReceiveStatus::failed:
        break;
    }
    KIV_TRACE_HOST(trace::kError, remoteHost(), "CTcpSocket::readAll", "recv error: " + std::to_string(result.error));
    KIV_TRACE_ERROR_CODE("CTcpSocket::readAll", ResultCode::ERR_READ_DATA);
    return ResultCode::ERR_READ_DATA;
}

uint32_t CTcpSocket::write(const char* data, int length) {
    // Held for the whole send, so frames from two threads cannot mix on the wire; the worker's
    // reads and disconnect wait as long.
    std::lock_guard<std::recursive_mutex> lock(socketMutex_);
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CTcpSocket::write", "writing " + std::to_string(length) + " bytes...");
    // A negative length must be stopped here: the cast to size_t below would turn -1 into a huge
    // count.
    if (!stream_ || !connected_.load() || length < 0) {
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CTcpSocket::write",
                       "send error: " + std::to_string(length < 0 ? EINVAL : ENOTCONN));
        KIV_TRACE_ERROR_CODE("CTcpSocket::write", ResultCode::ERR_WRITE_DATA);
        return ResultCode::ERR_WRITE_DATA;
    }
    auto sent = stream_->sendAll(data, static_cast<size_t>(length), timings_.writeTimeoutMs, &stopEvent_);
    if (sent.status == platform::CTcpStream::SendStatus::complete) return 0;
    KIV_TRACE_HOST(trace::kError, remoteHost(), "CTcpSocket::write", "send error: " + std::to_string(sent.error));
    if (sent.status == platform::CTcpStream::SendStatus::partial) {
        // The frames carry no length: after half a frame the device would read every
        // later byte out of step. Only a new connection brings both ends back in step.
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CTcpSocket::write",
                       "only " + std::to_string(sent.sent) + " of " + std::to_string(length) +
                           " bytes sent; closing the connection");
        // Only shut down, not released: the worker still uses the stream, notices the end in its
        // own loop and reports the loss from there. If 60 of 100 bytes went out, the caller gets
        // ERR_CONNECTION_LOST; a failure that is not partial returns ERR_WRITE_DATA and leaves the
        // connection up.
        stream_->shutdownBoth();
        KIV_TRACE_ERROR_CODE("CTcpSocket::write", ResultCode::ERR_CONNECTION_LOST);
        return ResultCode::ERR_CONNECTION_LOST;
    }
    KIV_TRACE_ERROR_CODE("CTcpSocket::write", ResultCode::ERR_WRITE_DATA);
    return ResultCode::ERR_WRITE_DATA;
}

uint32_t CTcpSocket::closeConnection() {
    // Without a worker nothing is marked as closed, so a later connectTo can still start one.
    if (!worker_.started()) return 0;
    keepRunning_.store(false);
    socketActive_.exchange(false);
    closing_.store(true);
    // Signalled after the flags are set, so that the woken worker finds keepRunning_ false and
    // leaves instead of reconnecting.
    stopEvent_.signal();
    // On the worker thread itself the loop ends once the current listener call returns;
    // whoever destroys the socket joins the thread.
    if (worker_.isCurrent()) return 0;
    // Lets one thread at a time wait for and join the worker when several close at once.
    std::lock_guard<std::mutex> lock(closeMutex_);
    if (worker_.waitFor(timings_.closeWaitMs)) return 0;
    KIV_TRACE_ERROR_CODE("CTcpSocket::closeConnection", ResultCode::ERR_TIME_OUT);
    // closeWaitMs does not limit the whole call: this join waits as long as the worker needs.
    // ERR_TIME_OUT therefore means that the worker ended late, not that it still runs.
    worker_.join();
    return ResultCode::ERR_TIME_OUT;
}

}  // namespace kivUtilities
