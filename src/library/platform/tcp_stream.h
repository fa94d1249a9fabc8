// CTcpStream: one non-blocking, close-on-exec IPv4 stream socket of a client, with the
// waits that the connection's worker thread needs. Every send is made with MSG_NOSIGNAL.
// Not locked: its owner serialises the calls (and closes only when no one else uses it).
#pragma once

#include <cstddef>
#include <string>

#include "platform/ipv4_endpoint.h"

namespace kivUtilities {
namespace platform {

class CWakeEvent;

class CTcpStream {
public:
    CTcpStream() = default;
    ~CTcpStream();
    CTcpStream(const CTcpStream&) = delete;
    CTcpStream& operator=(const CTcpStream&) = delete;

    bool open(int& error);
    bool isOpen() const { return fd_ >= 0; }

    enum class ConnectStart { inProgress, connected, failed };
    ConnectStart startConnect(const Ipv4Endpoint& peer, int& error);

    enum class WaitResult { timeout, stopped, ready, failed };
    // While connecting, waits until the connect has an outcome (read it with
    // pendingError); afterwards until bytes, a close or an error can be read.
    // `stop`, when given and signalled, ends the wait at once.
    WaitResult wait(bool connecting, int timeoutMs, const CWakeEvent* stop, int& error);
    // The socket's pending error (0: the connect succeeded).
    int pendingError();

    enum class ReceiveStatus { data, closed, nothing, failed };
    struct ReceiveResult {
        ReceiveStatus status = ReceiveStatus::nothing;
        size_t count = 0;
        int error = 0;  // for closed: 0 after an orderly close, else the reset's error
    };
    ReceiveResult receive(char* buffer, size_t capacity);

    enum class SendStatus { complete, nothingSent, partial };
    struct SendResult {
        SendStatus status = SendStatus::nothingSent;
        size_t sent = 0;
        int error = 0;
    };
    // Sends all bytes, waiting for buffer space at most `timeoutMs` in all; `stop` ends
    // the wait early.
    SendResult sendAll(const char* data, size_t length, int timeoutMs, const CWakeEvent* stop);

    // Ends both directions; a thread polling the socket sees the end.
    int shutdownBoth();
    int close();
    // Whether the descriptor is closed on exec (always, once open).
    bool closeOnExec() const;

    Ipv4Endpoint peer() const { return peer_; }

    static std::string errorText(int error);

private:
    int fd_ = -1;
    Ipv4Endpoint peer_;
};

}  // namespace platform
}  // namespace kivUtilities
