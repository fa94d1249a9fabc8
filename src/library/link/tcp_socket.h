// CTcpSocket: the client end of the one TCP connection to a device. Its worker thread
// connects (3000 ms limit), delivers every received chunk and every connection change
// to its listener, and reconnects after every loss until closeConnection.
// connectTo/closeConnection belong to the owner; write may be called from any thread.
// Listener calls run on the worker thread, never with the socket mutex held.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/link_timings.h"
#include "platform/thread.h"
#include "platform/wake_event.h"

namespace kivUtilities {

namespace platform {
class CTcpStream;
}

class CTcpSocket {
public:
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void stateChanged(bool connected, uint32_t error) = 0;
        virtual void onReceived(const std::string& bytes) = 0;
    };

    explicit CTcpSocket(IListener* listener, const LinkTimings& timings = LinkTimings());
    // Closes the connection and joins the worker thread when the owner has not.
    ~CTcpSocket();
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Stores host and port and starts the worker thread unless it runs already; a
    // running thread uses the new values from its next attempt on. Always 0.
    uint32_t connectTo(const std::string& host, uint16_t port);
    // Ends the worker thread: 0, or 0x80000003 when it took longer than the close wait
    // (the thread is joined all the same). A second call returns 0 at once. Called on
    // the worker thread itself it only asks the thread to end; the join happens later.
    uint32_t closeConnection();
    // Sends the whole frame: 0, 0x83000008 when nothing could be sent, or 0x83000003
    // when only part of it went out (the connection is then taken down).
    uint32_t write(const char* data, int length);

    std::string remoteHost() const;
    uint16_t remotePort() const;
    bool isActive() const { return socketActive_.load(); }
    // IPv4 address of the current connection's peer (first octet highest), 0 when none.
    uint32_t peerAddress() const { return peerAddress_.load(); }
    bool isWorkerThread() const { return worker_.isCurrent(); }

private:
    enum class ReadOutcome { delivered, nothing, closed };

    uint32_t thread();
    uint32_t setupSocket(const std::string& host, uint16_t port);
    uint32_t disconnect();
    ReadOutcome OnReceived(int& closeError);
    uint32_t readAll(char* buffer, int* received, bool* closed, int* closeError);
    // Returns false when the thread is to leave.
    bool lossHandling(uint32_t code);
    // Sleeps, but wakes at once when the socket is closed.
    void pause(int milliseconds);

    IListener* listener_;
    const LinkTimings timings_;
    mutable std::recursive_mutex socketMutex_;  // guards stream_ and every send and receive
    mutable std::mutex hostMutex_;              // guards host_ and port_
    std::string host_;
    uint16_t port_ = 0;
    std::atomic<bool> socketActive_{false};
    std::atomic<bool> keepRunning_{true};
    std::atomic<bool> closing_{false};
    std::atomic<bool> connected_{false};
    std::atomic<uint32_t> peerAddress_{0};
    std::unique_ptr<platform::CTcpStream> stream_;
    platform::CWakeEvent stopEvent_;
    platform::CThread worker_;
    std::mutex closeMutex_;  // one closeConnection at a time
};

}  // namespace kivUtilities
