#include "session/kiv.h"

#include <chrono>
#include <utility>

#include "core/callback_handler.h"
#include "core/name_tables.h"
#include "core/timed_progress.h"
#include "core/trace.h"
#include "platform/thread.h"
#include "protocol/message_names.h"
#include "protocol/network_utils.h"
#include "session/commands/kiv_cmd_connect_by_mac.h"
#include "session/commands/kiv_cmd_connect_zj.h"
#include "session/commands/kiv_cmd_read_system_mode.h"
#include "session/commands/kiv_cmd_reboot.h"
#include "session/waiter.h"

namespace kivUtilities {
namespace {

constexpr uint8_t kNoDeviceType = 10;
constexpr uint8_t kNoFirmwareType = 0xFF;
constexpr uint8_t kSecondVersionTag = 0x1A;
constexpr int64_t kRebootSeconds = 15;
constexpr int64_t kRebootAndDisconnectSeconds = 4;
constexpr int kLoopSleepMs = 10;

}  // namespace

class CKiv::Operation {
public:
    explicit Operation(CKiv& session) : session_(session) {
        std::lock_guard<std::mutex> lock(session_.operationMutex_);
        admitted_ = !session_.closing_;
        if (admitted_) ++session_.operations_;
    }
    ~Operation() {
        if (!admitted_) return;
        // Notified under the lock: the destructor cannot pass its wait, and destroy the
        // condition variable, before this call is done with it.
        std::lock_guard<std::mutex> lock(session_.operationMutex_);
        --session_.operations_;
        session_.operationsDone_.notify_all();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool admitted() const { return admitted_; }

private:
    CKiv& session_;
    bool admitted_ = false;
};

Result CKiv::admitted(const std::function<Result()>& operation) {
    Operation admission(*this);
    if (!admission.admitted()) return Result(ResultCode::ERR_NOT_CONNECTED);
    return operation();
}

IKiv* createKivSession() { return new CKiv(); }

CKiv::CKiv(const Timings& timings) : sessionTimings_(timings) {
    statistics_.reset();
    stack_ = std::make_unique<CKivCommStack>(timings.link);
}

CKiv::~CKiv() {
    // First: a reader that still refers to this session must not start to use it, and
    // one that uses it now finishes before anything is closed.
    lifetime_->end();
    {
        std::lock_guard<std::mutex> lock(operationMutex_);
        closing_ = true;
    }
    disconnect();
    // An operation that another thread still runs (a connect in progress among them) is
    // ended and waited for, so that it never touches a destroyed session.
    for (;;) {
        runner_.terminateAsyncCommand();
        std::unique_lock<std::mutex> lock(operationMutex_);
        if (operationsDone_.wait_for(lock, std::chrono::milliseconds(kLoopSleepMs), [this] { return operations_ == 0; }))
            break;
    }
}

// ---- progress and the run loop --------------------------------------------------------

void CKiv::setProgressFunction(ProgressFunction function) {
    std::lock_guard<std::mutex> lock(progressMutex_);
    progressFunction_ = std::move(function);
}

ProgressFunction CKiv::progressFunction() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return progressFunction_;
}

void CKiv::setProgressListener(IProgressListener* listener) {
    progressListener_ = listener;
    setProgressFunction([this](int8_t percent) {
        if (progressListener_) progressListener_->progress(percent);
    });
}

void CKiv::reportProgress(int8_t percent) {
    ProgressFunction function;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        function = progressFunction_;
    }
    CCallBackHandler::instance().progress(percent, std::move(function));
}

void CKiv::setupCommand(CAbstractKivCmd* command) {
    command->responseStatistics = &statistics_;
    command->progressFunction = [this](uint32_t percent) { reportProgress(static_cast<int8_t>(percent & 0xFF)); };
    command->networkTimings = &timings_;
    command->cancelQuery = [this] { return isCancelRequested(); };
    command->responseTimeout = sessionTimings_.responseTimeoutMs;
    command->firstConnectionTimeout = sessionTimings_.firstConnectionTimeoutMs;
    command->disconnectAfterResetTimeout = sessionTimings_.disconnectAfterResetTimeoutMs;
    command->reconnectAfterResetTimeout = sessionTimings_.reconnectAfterResetTimeoutMs;
}

std::shared_ptr<CKivCmdGenericTx> CKiv::createCmdGenericTx() {
    auto command = std::make_shared<CKivCmdGenericTx>(stack_.get());
    setupCommand(command.get());
    return command;
}

uint32_t CKiv::runCommandSynchronous(std::shared_ptr<CAbstractKivCmd>& command, WaitFunction wait) {
    cancelRequested_.exchange(0);
    uint32_t code = 0;
    std::atomic<bool> done{false};
    auto completion = [&code, &done](uint32_t r) {
        code = r;
        done.exchange(true);
    };
    if (uint32_t refused = runner_.executeCommandAsync(command, completion)) {
        KIV_TRACE(trace::kError, "kivUtilities::CKiv::runCommandSynchronous",
                  "Running command " + (command ? command->name() : std::string("(null)")) + " returned with error " +
                      std::to_string(refused));
        return refused;
    }
    CCallBackHandler& callbacks = CCallBackHandler::instance();
    while (!done.load()) {
        callbacks.processQueue();
        waitOnce(wait, kLoopSleepMs, "kivUtilities::CKiv::runCommandSynchronous");
    }
    reportProgress(100);
    callbacks.processQueue();
    return code;
}

// ---- connect, disconnect, state --------------------------------------------------------

void CKiv::resetLoginState() {
    loginLevel_ = 0;
    loginPassword_.clear();
}

std::unique_lock<std::mutex> CKiv::lockClosing() {
    std::unique_lock<std::mutex> lock(finalizeMutex_, std::defer_lock);
    if (stack_->isReceiveThread())
        lock.try_lock();
    else
        lock.lock();
    return lock;
}

uint32_t CKiv::finalizeStack() {
    std::unique_lock<std::mutex> lock = lockClosing();
    if (!lock.owns_lock()) return 0;
    stackOpen_.store(false);
    return stack_->finalize();
}

uint32_t CKiv::finishConnect(uint32_t code) {
    // A disconnect from the host's wait function may have closed what the command brought up.
    if (code == 0 && !isConnected()) code = ResultCode::ERR_NOT_CONNECTED;
    if (code != 0) finalizeStack();
    return code;
}

Result CKiv::connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port, IWaiter* waiter) {
    return connect(macAddress, ipAddress, port, waitFunctionOf(waiter));
}

Result CKiv::connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port, uint16_t localUdpPort,
                     const BroadcastAddresses& broadcastAddresses, IWaiter* waiter) {
    return connect(macAddress, ipAddress, port, localUdpPort, broadcastAddresses, waitFunctionOf(waiter));
}

Result CKiv::connect(const std::string& host, uint16_t port, bool udpMonitoring, uint16_t udpMonitoringPort,
                     IWaiter* waiter) {
    return connect(host, port, udpMonitoring, udpMonitoringPort, waitFunctionOf(waiter));
}

Result CKiv::connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port, WaitFunction wait) {
    return connect(macAddress, ipAddress, port, 0, BroadcastAddresses(), std::move(wait));
}

std::shared_ptr<CKivCmdConnectByMAC> CKiv::createCmdConnectByMAC(const std::string& macAddress,
                                                                  const std::string& ipAddress, uint16_t port,
                                                                  uint16_t localUdpPort,
                                                                  std::set<std::string> broadcastAddresses) {
    auto command = std::make_shared<CKivCmdConnectByMAC>(stack_.get(), macAddress, ipAddress, port, localUdpPort,
                                                         std::move(broadcastAddresses));
    setupCommand(command.get());
    command->replyWaitMs = sessionTimings_.macReplyWaitMs;
    command->probeTimeoutMs = sessionTimings_.probeTimeoutMs;
    return command;
}

Result CKiv::connect(const std::string& macAddress, const std::string& ipAddress, uint16_t port, uint16_t localUdpPort,
                     const BroadcastAddresses& broadcastAddresses, WaitFunction wait) {
    Operation operation(*this);
    if (!operation.admitted()) return Result(ResultCode::ERR_NOT_CONNECTED);
    if (isConnected()) return Result(ResultCode::ERR_ALREADY_CONNECTED);
    resetLoginState();
    const BroadcastAddresses& listed =
        broadcastAddresses.empty() ? CNetworkUtils::broadcastAddressesOfNetworkInterfaces() : broadcastAddresses;
    stackOpen_.store(true);
    std::shared_ptr<CAbstractKivCmd> held = createCmdConnectByMAC(
        macAddress, ipAddress, port, localUdpPort, std::set<std::string>(listed.begin(), listed.end()));
    return Result(finishConnect(runCommandSynchronous(held, std::move(wait))));
}

Result CKiv::connect(const std::string& host, uint16_t port, WaitFunction wait) {
    return connect(host, port, false, std::move(wait));
}

Result CKiv::connect(const std::string& host, uint16_t port, bool udpMonitoring, WaitFunction wait) {
    return connect(host, port, udpMonitoring, 0, std::move(wait));
}

Result CKiv::connect(const std::string& host, uint16_t port, bool udpMonitoring, uint16_t udpMonitoringPort,
                     WaitFunction wait) {
    Operation operation(*this);
    if (!operation.admitted()) return Result(ResultCode::ERR_NOT_CONNECTED);
    if (isConnected()) return Result(ResultCode::ERR_ALREADY_CONNECTED);
    resetLoginState();
    stackOpen_.store(true);
    auto command = std::make_shared<CKivCmdConnectZJ>(stack_.get(), host, port, udpMonitoring, udpMonitoringPort);
    setupCommand(command.get());
    command->probeTimeoutMs = sessionTimings_.probeTimeoutMs;
    std::shared_ptr<CAbstractKivCmd> held = command;
    return Result(finishConnect(runCommandSynchronous(held, std::move(wait))));
}

Result CKiv::disconnect() {
    const char* f = "kivUtilities::CKiv::disconnect";
    KIV_TRACE(trace::kVerbose, f, "disconnecting from KIV...");
    std::unique_lock<std::mutex> lock = lockClosing();
    if (!lock.owns_lock()) return Result(0);
    // A link that dropped and is being re-established (or is still being brought up)
    // counts as well: the session can always be closed.
    if (!isConnected() && !stackOpen_.load()) return Result(0);
    resetLoginState();
    KIV_TRACE(trace::kVerbose, f, "terminateAsyncCommand...");
    runner_.terminateAsyncCommand();
    stackOpen_.store(false);
    return Result(stack_->finalize());
}

bool CKiv::isConnected() { return stack_ && stack_->isReady(); }

uint16_t CKiv::udpMonitoringPort() {
    if (!isConnected() || !stack_->isUdpMonitoring()) return 0;
    return stack_->monitoringSocket().udpSocket().boundPort();
}

void CKiv::noteAddressSetByHost(const std::string& address) { addressesSetByHost_.insert(address); }

uint32_t CKiv::runOwnCommand(std::shared_ptr<CAbstractKivCmd> command, WaitFunction wait) {
    Operation operation(*this);
    if (!operation.admitted()) return ResultCode::ERR_NOT_CONNECTED;
    setupCommand(command.get());
    return runCommandSynchronous(command, std::move(wait));
}

// ---- system mode and reboot -------------------------------------------------------------

std::pair<Result, uint8_t> CKiv::systemMode(IWaiter* waiter) { return systemMode(waitFunctionOf(waiter)); }

std::pair<Result, uint8_t> CKiv::systemMode(WaitFunction wait) {
    constexpr uint8_t kNoMode = static_cast<uint8_t>(CKivCmdReadSystemMode::kNoMode);
    Operation operation(*this);
    if (!operation.admitted()) return {Result(ResultCode::ERR_NOT_CONNECTED), kNoMode};
    auto command = std::make_shared<CKivCmdReadSystemMode>(stack_.get());
    setupCommand(command.get());
    std::shared_ptr<CAbstractKivCmd> held = command;
    const uint32_t code = runCommandSynchronous(held, std::move(wait));
    if (code != 0) return {Result(code), kNoMode};
    return {Result(0), static_cast<uint8_t>(command->modeValue & 0xFF)};
}

Result CKiv::reboot(IWaiter* waiter) { return reboot(waitFunctionOf(waiter)); }

Result CKiv::reboot(WaitFunction wait) {
    Operation operation(*this);
    if (!operation.admitted()) return Result(ResultCode::ERR_NOT_CONNECTED);
    return Result(runReboot(true, kRebootSeconds, std::move(wait)));
}

Result CKiv::rebootAndDisconnect(IWaiter* waiter) { return rebootAndDisconnect(waitFunctionOf(waiter)); }

Result CKiv::rebootAndDisconnect(WaitFunction wait) {
    KIV_TRACE(trace::kVerbose, "kivUtilities::CKiv::rebootAndDisconnect", "rebooting KIV...");
    Operation operation(*this);
    if (!operation.admitted()) return Result(ResultCode::ERR_NOT_CONNECTED);
    if (uint32_t r = runReboot(false, kRebootAndDisconnectSeconds, std::move(wait))) return Result(r);
    KIV_TRACE(trace::kVerbose, "kivUtilities::CKiv::rebootAndDisconnect", "disconnecting from KIV...");
    return Result(finalizeStack());
}

uint32_t CKiv::runReboot(bool reconnect, int64_t durationSeconds, WaitFunction wait) {
    resetLoginState();
    auto command = std::make_shared<CKivCmdReboot>(stack_.get(), reconnect);
    setupCommand(command.get());
    command->trustedAddresses = addressesSetByHost_;
    command->pauseAfterReconnectMs = sessionTimings_.pauseAfterReconnectMs;
    ProgressFunction progress;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        progress = progressFunction_;
    }
    CTimedProgress timed(durationSeconds, std::move(progress), std::move(wait));
    std::shared_ptr<CAbstractKivCmd> held = command;
    return runCommandSynchronous(held, [&timed] { timed.tick(); });
}

// ---- identity -----------------------------------------------------------------------------

CKivCommStack::VersionRecord CKiv::connectedRecord(bool& connected) {
    connected = isConnected();
    return connected ? stack_->version() : CKivCommStack::VersionRecord{};
}

std::string CKiv::macAddress() {
    bool connected;
    const auto record = connectedRecord(connected);
    if (!connected) return std::string();
    CNetworkUtils::MacAddress mac;
    for (size_t i = 0; i < mac.size(); ++i) mac[i] = record[40 + i];
    return CNetworkUtils::macAddressToString(mac);
}

std::string CKiv::serialNumber() {
    bool connected;
    const auto record = connectedRecord(connected);
    if (!connected) return std::string();
    const uint32_t serial = static_cast<uint32_t>(record[24]) | (static_cast<uint32_t>(record[25]) << 8) |
                            (static_cast<uint32_t>(record[26]) << 16) | (static_cast<uint32_t>(record[27]) << 24);
    return nKIV::serialNumberToString(serial & 0x00FFFFFF);
}

uint8_t CKiv::deviceType() {
    bool connected;
    const auto record = connectedRecord(connected);
    return connected ? record[23] : kNoDeviceType;
}

std::string CKiv::deviceTypeAsString() {
    if (!isConnected()) return std::string();
    return kivUtilities::deviceTypeAsString(deviceType());
}

uint8_t CKiv::firmwareType() {
    bool connected;
    const auto record = connectedRecord(connected);
    return connected ? record[7] : kNoFirmwareType;
}

std::string CKiv::firmwareTypeAsString() {
    if (!isConnected()) return std::string();
    return kivUtilities::firmwareTypeAsString(firmwareType());
}

uint32_t CKiv::firmwareVersion() {
    bool connected;
    const auto record = connectedRecord(connected);
    if (!connected) return 0;
    // Records tagged 0x1A in byte 11 carry the firmware version in bytes 8 to 10.
    const size_t at = record[11] == kSecondVersionTag ? 8 : 4;
    return (static_cast<uint32_t>(record[at + 2]) << 16) | (static_cast<uint32_t>(record[at + 1]) << 8) | record[at];
}

std::string CKiv::firmwareVersionAsString() {
    if (!isConnected()) return std::string();
    const uint32_t v = firmwareVersion();
    return std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

std::string CKiv::productionCode() {
    bool connected;
    const auto record = connectedRecord(connected);
    if (!connected || record[46] == 0 || record[46] == 0xFF) return std::string();
    std::string code(1, static_cast<char>(record[46]));
    if (record[47] != 0) code.push_back(static_cast<char>(record[47]));
    return code;
}

uint8_t CKiv::boardRevision() {
    bool connected;
    const auto record = connectedRecord(connected);
    return connected ? record[22] : 0;
}

// ---- operations that later work brings ---------------------------------------------------

Result CKiv::login(uint16_t level, const std::string& password, IWaiter* waiter) {
    return login(level, password, waitFunctionOf(waiter));
}
Result CKiv::logout(IWaiter* waiter) { return logout(waitFunctionOf(waiter)); }
Result CKiv::resetSecuritySettings(IWaiter* waiter) { return resetSecuritySettings(waitFunctionOf(waiter)); }
Result CKiv::setAccessRights(const std::string& fileName, IWaiter* waiter) {
    return setAccessRights(fileName, waitFunctionOf(waiter));
}
Result CKiv::setAccessRights(uint16_t level, const std::string& fileName, IWaiter* waiter) {
    return setAccessRights(level, fileName, waitFunctionOf(waiter));
}
Result CKiv::setAccessRights(uint16_t level, uint32_t accessRights, IWaiter* waiter) {
    return setAccessRights(level, accessRights, waitFunctionOf(waiter));
}
std::pair<Result, uint32_t> CKiv::accessRights(uint16_t level, IWaiter* waiter) {
    return accessRights(level, waitFunctionOf(waiter));
}

Result CKiv::resetHistory(const bool& setDateAndTime, IWaiter* waiter) {
    return resetHistory(setDateAndTime, waitFunctionOf(waiter));
}
Result CKiv::synchronizeDateAndTime(IWaiter* waiter) { return synchronizeDateAndTime(waitFunctionOf(waiter)); }
Result CKiv::synchronizeTime(IWaiter* waiter) { return synchronizeTime(waitFunctionOf(waiter)); }

Result CKiv::readParameters(const std::string& fileName, IWaiter* waiter) {
    return readParameters(fileName, waitFunctionOf(waiter));
}
Result CKiv::writeParameters(const std::string& fileName, IWaiter* waiter) {
    return writeParameters(fileName, waitFunctionOf(waiter));
}
Result CKiv::writeFirmware(const std::string& fileName, IWaiter* waiter) {
    return writeFirmware(fileName, waitFunctionOf(waiter));
}

Result CKiv::setCounterValues(const std::map<int16_t, uint32_t>& values, IWaiter* waiter) {
    return setCounterValues(values, waitFunctionOf(waiter));
}

std::pair<Result, IKiv::IpSettings> CKiv::ipSettings(bool fieldbusConnection, IWaiter* waiter) {
    return ipSettings(fieldbusConnection, waitFunctionOf(waiter));
}
std::pair<Result, IKiv::IpSettings> CKiv::ipSettings(IWaiter* waiter) { return ipSettings(waitFunctionOf(waiter)); }
std::pair<Result, IKiv::IpSettings> CKiv::ipSettings(WaitFunction wait) { return ipSettings(false, std::move(wait)); }
Result CKiv::setIpSettings(bool fieldbusConnection, const IpSettings& settings, IWaiter* waiter) {
    return setIpSettings(fieldbusConnection, settings, waitFunctionOf(waiter));
}
Result CKiv::setIpSettings(const IpSettings& settings, IWaiter* waiter) {
    return setIpSettings(settings, waitFunctionOf(waiter));
}
Result CKiv::setIpSettings(const IpSettings& settings, WaitFunction wait) {
    return setIpSettings(false, settings, std::move(wait));
}

Result CKiv::setPassword(uint16_t level, const std::string& password, IWaiter* waiter) {
    return setPassword(level, password, waitFunctionOf(waiter));
}

}  // namespace kivUtilities
