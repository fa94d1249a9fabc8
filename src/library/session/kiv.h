// CKiv: the session with one device (IKiv). Owns the connection's communication stack, its
// command runner, statistics and network timings; every operation that talks to the
// device runs one command on the runner and waits for it in runCommandSynchronous, which
// meanwhile delivers the command's progress and trace lines on the calling thread.
// One host thread at a time calls the operations; the host's wait function may call
// disconnect, and a dispatcher listener may call it from a receive thread. Closing the
// stack is serialised; destruction waits for an operation that another thread still runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kivUtilities/ikiv.h"
#include "link/kiv_comm_stack.h"
#include "link/link_timings.h"
#include "protocol/network_timings.h"
#include "protocol/response_statistics.h"
#include "session/access_rights_file.h"
#include "session/commands/kiv_cmd_generic_tx.h"
#include "session/commands/kiv_cmd_runner.h"
#include "session/commands/secret_text.h"

namespace kivUtilities {

class CKivCmdConnectByMAC;
class CKivCmdReadParameters;

class CKiv final : public IKiv {
public:
    // Time constants of a session; the defaults are the devices' own, tests shorten them.
    struct Timings {
        LinkTimings link;
        int64_t firstConnectionTimeoutMs = 10000;
        int64_t probeTimeoutMs = 10000;
        // Each request attempt of a command the session wires, until adapted network
        // timings replace it.
        int64_t responseTimeoutMs = 10000;
        int64_t macReplyWaitMs = 4000;  // connect by MAC address: wait for the device's reply
        int64_t disconnectAfterResetTimeoutMs = 5000;
        int64_t reconnectAfterResetTimeoutMs = 10000;
        int pauseAfterReconnectMs = 1000;
    };

    CKiv() : CKiv(Timings()) {}
    explicit CKiv(const Timings& timings);
    ~CKiv() override;
    CKiv(const CKiv&) = delete;
    CKiv& operator=(const CKiv&) = delete;

    void setProgressFunction(ProgressFunction function) override;
    // A copy of the function set last (readers put it back after their own).
    ProgressFunction progressFunction() const;
    Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port,
                   IWaiter* waiter) override;
    Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port, uint16_t localUdpPort,
                   const BroadcastAddresses& broadcastAddresses, IWaiter* waiter) override;
    Result connect(const std::string& host, uint16_t port, bool udpMonitoring, uint16_t udpMonitoringPort,
                   IWaiter* waiter) override;
    Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port,
                   WaitFunction wait) override;
    Result connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port, uint16_t localUdpPort,
                   const BroadcastAddresses& broadcastAddresses, WaitFunction wait) override;
    Result connect(const std::string& host, uint16_t port, WaitFunction wait) override;
    Result connect(const std::string& host, uint16_t port, bool udpMonitoring, WaitFunction wait) override;
    Result connect(const std::string& host, uint16_t port, bool udpMonitoring, uint16_t udpMonitoringPort,
                   WaitFunction wait) override;
    Result disconnect() override;
    bool isConnected() override;
    uint16_t udpMonitoringPort() override;

    std::pair<Result, uint8_t> systemMode(IWaiter* waiter) override;
    std::pair<Result, uint8_t> systemMode(WaitFunction wait) override;

    Result login(uint16_t level, const std::string& password, IWaiter* waiter) override;
    Result login(uint16_t level, const std::string& password, WaitFunction wait) override;
    Result logout(IWaiter* waiter) override;
    Result logout(WaitFunction wait) override;
    Result resetSecuritySettings(IWaiter* waiter) override;
    Result resetSecuritySettings(WaitFunction wait) override;
    Result setAccessRights(const std::string& fileName, IWaiter* waiter) override;
    Result setAccessRights(uint16_t level, const std::string& fileName, IWaiter* waiter) override;
    Result setAccessRights(uint16_t level, uint32_t accessRights, IWaiter* waiter) override;
    Result setAccessRights(const std::string& fileName, WaitFunction wait) override;
    Result setAccessRights(uint16_t level, const std::string& fileName, WaitFunction wait) override;
    Result setAccessRights(uint16_t level, uint32_t accessRights, WaitFunction wait) override;
    std::pair<Result, uint32_t> accessRights(uint16_t level, IWaiter* waiter) override;
    std::pair<Result, uint32_t> accessRights(uint16_t level, WaitFunction wait) override;

    Result reboot(IWaiter* waiter) override;
    Result reboot(WaitFunction wait) override;
    Result rebootAndDisconnect(IWaiter* waiter) override;
    Result rebootAndDisconnect(WaitFunction wait) override;

    Result resetHistory(const bool& setDateAndTime, IWaiter* waiter) override;
    Result resetHistory(const bool& setDateAndTime, WaitFunction wait) override;
    Result synchronizeDateAndTime(IWaiter* waiter) override;
    Result synchronizeDateAndTime(WaitFunction wait) override;
    Result synchronizeTime(IWaiter* waiter) override;
    Result synchronizeTime(WaitFunction wait) override;

    Result readParameters(const std::string& fileName, IWaiter* waiter) override;
    std::pair<Result, Bytes> readParameters(WaitFunction wait) override;
    Result readParameters(const std::string& fileName, WaitFunction wait) override;
    Result writeParameters(const std::string& fileName, IWaiter* waiter) override;
    Result writeParameters(const Bytes& parameterFile, WaitFunction wait) override;
    Result writeParameters(const std::string& fileName, WaitFunction wait) override;
    Result writeFirmware(const std::string& fileName, IWaiter* waiter) override;
    Result writeFirmware(const std::string& fileName, WaitFunction wait) override;

    std::pair<Result, std::string> objectName(uint8_t objectNumber, WaitFunction wait) override;
    std::pair<Result, std::map<uint8_t, uint32_t>> counterValues(WaitFunction wait) override;
    Result setCounterValues(const std::map<int16_t, uint32_t>& values, IWaiter* waiter) override;
    Result setCounterValues(const std::map<int16_t, uint32_t>& values, WaitFunction wait) override;

    std::pair<Result, IpSettings> ipSettings(bool fieldbusConnection, IWaiter* waiter) override;
    std::pair<Result, IpSettings> ipSettings(IWaiter* waiter) override;
    std::pair<Result, IpSettings> ipSettings(WaitFunction wait) override;
    std::pair<Result, IpSettings> ipSettings(bool fieldbusConnection, WaitFunction wait) override;
    Result setIpSettings(bool fieldbusConnection, const IpSettings& settings, IWaiter* waiter) override;
    Result setIpSettings(const IpSettings& settings, IWaiter* waiter) override;
    Result setIpSettings(const IpSettings& settings, WaitFunction wait) override;
    Result setIpSettings(bool fieldbusConnection, const IpSettings& settings, WaitFunction wait) override;

    Result setPassword(uint16_t level, const std::string& password, IWaiter* waiter) override;
    Result setPassword(uint16_t level, const std::string& password, WaitFunction wait) override;

    std::string macAddress() override;
    std::string serialNumber() override;
    uint8_t deviceType() override;
    std::string deviceTypeAsString() override;
    uint8_t firmwareType() override;
    std::string firmwareTypeAsString() override;
    uint32_t firmwareVersion() override;
    std::string firmwareVersionAsString() override;
    std::string productionCode() override;
    uint8_t boardRevision() override;

    void setProgressListener(IProgressListener* listener) override;

    std::tuple<Result, float, float> objectWarningDamage(uint8_t objectNumber, WaitFunction wait) override;

    // Shared with the readers that refer to this session: under its mutex they learn
    // whether the session still exists, and the destructor waits while one of them uses it.
    class Lifetime {
    public:
        explicit Lifetime(CKiv* session) : session_(session) {}
        // The session, counted as in use until release; null once destruction began.
        CKiv* acquire() {
            std::lock_guard<std::mutex> lock(mutex_);
            if (session_) ++users_;
            return session_;
        }
        void release() {
            std::lock_guard<std::mutex> lock(mutex_);
            --users_;
            released_.notify_all();
        }
        // By the destructor: admits no new user and waits for the last one.
        void end() {
            std::unique_lock<std::mutex> lock(mutex_);
            session_ = nullptr;
            released_.wait(lock, [this] { return users_ == 0; });
        }

    private:
        std::mutex mutex_;
        std::condition_variable released_;
        CKiv* session_;
        int users_ = 0;
    };
    std::shared_ptr<Lifetime> lifetime() const { return lifetime_; }

    // For the session's own operations and the readers.
    void setupCommand(CAbstractKivCmd* command);
    // Queues the value for the session's progress function (the readers' waits use it).
    void reportProgress(int8_t percent);
    // A generic request command on this session's stack, already wired by setupCommand,
    // with empty request and answer lists.
    std::shared_ptr<CKivCmdGenericTx> createCmdGenericTx();
    // A parameter read in bytes mode, wired like the session's own commands; the caller
    // takes ownership.
    CKivCmdReadParameters* createCmdReadParameters();
    uint32_t runCommandSynchronous(std::shared_ptr<CAbstractKivCmd>& command, WaitFunction wait);
    bool isCancelRequested() const { return cancelRequested_.load() != 0; }
    // Set by a history read's cancel; cleared at the start of every run.
    void requestCancel() { cancelRequested_.exchange(1); }

    CKivCommStack& commStack() { return *stack_; }
    const NetworkTimings& networkTimings() const { return timings_; }
    int16_t loginLevel() const { return loginLevel_; }
    const CSecretText& loginPassword() const { return loginPassword_; }

    // Security operations shared by several IKiv operations (kiv_security.cpp).
    Result runSetPassword(uint16_t level, const std::string& password, int32_t progressStart, int32_t progressEnd,
                          WaitFunction wait);
    Result writeAccessRights(uint16_t level, uint32_t accessRights, int32_t progressStart, int32_t progressEnd,
                             WaitFunction wait);
    static std::pair<Result, AccessRightsMap> parseFileForAccessRights(const std::string& fileName);
    Result setAccessRights(const std::vector<uint16_t>& levels, const std::string& fileName, WaitFunction wait);
    // An address that the host itself gave the device; a reboot may follow the device
    // there (the IP settings write notes it).
    void noteAddressSetByHost(const std::string& address);

private:
    // Counts an operation that runs on a host thread, so that destruction can wait for
    // it; false once the session is being destroyed.
    class Operation;
    // Runs an operation defined in another source file under the same admission.
    Result admitted(const std::function<Result()>& operation);

    void resetLoginState();
    // A connect-by-MAC command wired like every other command of the session.
    std::shared_ptr<CKivCmdConnectByMAC> createCmdConnectByMAC(const std::string& macAddress,
                                                                const std::string& ipAddress, uint16_t port,
                                                                uint16_t localUdpPort,
                                                                std::set<std::string> broadcastAddresses);
    // Finalises the stack; one at a time. On a receive thread it gives way to a finalize
    // already under way, which is joining that very thread.
    uint32_t finalizeStack();
    // The end of either connect: a run that left the session unconnected is no success,
    // and after any failure the stack is finalised.
    uint32_t finishConnect(uint32_t code);
    // The closing lock; not taken on a receive thread while another close holds it.
    std::unique_lock<std::mutex> lockClosing();
    CKivCommStack::VersionRecord connectedRecord(bool& connected);
    uint32_t runReboot(bool reconnect, int64_t durationSeconds, WaitFunction wait);
    // Wires one of the session's own commands, runs it and waits for it; ERR_NOT_CONNECTED
    // once the session is being destroyed.
    uint32_t runOwnCommand(std::shared_ptr<CAbstractKivCmd> command, WaitFunction wait);

    // In the order in which destruction must undo them: the stack goes last.
    std::unique_ptr<CKivCommStack> stack_;
    std::atomic<uint8_t> cancelRequested_{0};
    ProgressFunction progressFunction_;
    IProgressListener* progressListener_ = nullptr;
    NetworkTimings timings_;
    CResponseStatistics statistics_;
    CKivCmdRunner runner_;
    int16_t loginLevel_ = 0;
    CSecretText loginPassword_;

    const Timings sessionTimings_;
    std::set<std::string> addressesSetByHost_;
    mutable std::mutex progressMutex_;  // progressFunction_: read on command tasks
    std::mutex finalizeMutex_;
    // Set from the start of a connect until the stack is finalised, also while the link
    // is lost and the stack reconnects on its own.
    std::atomic<bool> stackOpen_{false};
    std::mutex operationMutex_;
    std::condition_variable operationsDone_;
    int operations_ = 0;
    bool closing_ = false;
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>(this);
};

// The factory that the library installs in ICore's createKiv slot.
IKiv* createKivSession();

}  // namespace kivUtilities
