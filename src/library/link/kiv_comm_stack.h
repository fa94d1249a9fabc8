// CKivCommStack: everything one device connection needs below the command layer: the TCP
// message socket, the UDP monitoring socket, the message registry, the spectrum parser,
// the dispatcher, the connection status and the initialisation task.
// Host threads call initialize/connectTo/finalize; command tasks blockingTcpSend; the TCP
// worker thread and the UDP listener deliver through stateChanged/received. Lock order
// on the receive paths: [TCP queue mutex,] receive mutex, dispatcher mutex. The parser
// changes only under the receive mutex, the version record only under its own mutex.
// A listener may finalize the stack from either receive path: the other path then stops
// waiting for the receive mutex, and the caller's own thread is joined later.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/abortable_recursive_mutex.h"
#include "link/initialization_thread.h"
#include "link/link_timings.h"
#include "link/message_socket_tcp.h"
#include "link/message_socket_udp_monitoring.h"
#include "link/request_result.h"
#include "link/socket_callback_interface.h"
#include "protocol/message_dispatcher.h"
#include "protocol/message_registry.h"
#include "protocol/spectrum_parser.h"

namespace kivUtilities {

// The ConnectionStatus values besides a failed initialisation's own code.
namespace ConnectionStatus {
constexpr uint32_t kNotConnected = 0x83000002;
constexpr uint32_t kBusy = 7;
constexpr uint32_t kReady = 0;
}  // namespace ConnectionStatus

class CKivCommStack : public SocketCallbackInterface {
public:
    using VersionRecord = std::array<uint8_t, 48>;

    CKivCommStack();
    explicit CKivCommStack(const LinkTimings& timings);
    ~CKivCommStack() override;
    CKivCommStack(const CKivCommStack&) = delete;
    CKivCommStack& operator=(const CKivCommStack&) = delete;

    uint32_t initialize(bool udpMonitoring);
    uint32_t connectTo(const std::string& host, uint16_t port, uint16_t udpPort);
    uint32_t changeConnectParams(const std::string& host, uint16_t port);
    uint32_t finalize();

    bool isReady() const;
    bool initializationFailed() const;
    // `abandon`: see CMessageSocketTcp::blockingSend.
    RequestResult blockingTcpSend(const CKivMessageInstance& request, int32_t timeoutMs,
                                  const std::atomic<bool>* abandon = nullptr);
    // True on the TCP worker thread or the UDP listener task, the threads that run the
    // dispatcher's listeners.
    bool isReceiveThread() const;
    std::string remoteHost() const;
    uint16_t remotePort() const { return tcpSocket_.remotePort(); }

    // The version record and the values taken from it; before the first initialisation
    // the record is all zeros.
    uint8_t boardType() const;
    uint8_t versionType() const;
    // A copy: the record may be rewritten by the initialisation meanwhile.
    VersionRecord version() const;
    // The same record without the "not connected" line, for callers that accept zeros.
    VersionRecord storedVersion() const;
    uint32_t firmwareVersion() const;
    uint32_t protocolVersion() const;
    uint32_t ieProtocolVersion() const { return ieProtocolVersion_.load(); }

    void selectParser();

    // SocketCallbackInterface.
    void stateChanged(uint32_t state, uint32_t error) override;
    void received(const CKivMessageInstance& message) override;

    // What the session, the commands and the readers reach directly.
    uint32_t status() const { return status_.load(); }
    bool isInitialized() const { return initialized_.load(); }
    bool isUdpMonitoring() const { return udpMonitoring_.load(); }
    CKivMessageDispatcher& dispatcher() { return dispatcher_; }
    CMessageSocketTcp& tcpSocket() { return tcpSocket_; }
    CMessageSocketUDPMonitoring& monitoringSocket() { return monitoringSocket_; }
    CMessageRegistry& registry() { return registry_; }
    const LinkTimings& timings() const { return timings_; }

    // Written by the initialisation task.
    void setVersionRecord(const VersionRecord& record);
    void setIeProtocolVersion(uint32_t version) { ieProtocolVersion_.store(version); }
    void setStatus(uint32_t status) { status_.exchange(status); }
    void setInitialized(bool initialized) { initialized_.exchange(initialized); }

private:
    VersionRecord versionChecked(const char* function) const;

    const LinkTimings timings_;
    CMessageRegistry registry_;
    CMessageSocketTcp tcpSocket_;
    CMessageSocketUDPMonitoring monitoringSocket_;
    std::atomic<bool> initialized_{false};
    mutable std::mutex versionMutex_;
    VersionRecord versionRecord_{};
    std::unique_ptr<Parser> parser_;  // replaced only under receiveMutex_
    // Aborted for the length of a finalize: its caller may be a receive path that holds it.
    CAbortableRecursiveMutex receiveMutex_;
    std::atomic<bool> udpMonitoring_{false};
    std::atomic<uint32_t> ieProtocolVersion_{0};
    std::atomic<uint32_t> status_{ConnectionStatus::kNotConnected};
    CKivMessageDispatcher dispatcher_;
    // Last, so that it is destroyed first: its task uses every member above.
    std::unique_ptr<CInitializationThread> initThread_;
};

}  // namespace kivUtilities
