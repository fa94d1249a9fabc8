#include "link/kiv_comm_stack.h"

#include <exception>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/message_names.h"

namespace kivUtilities {
CKivCommStack::CKivCommStack() : CKivCommStack(LinkTimings()) {}

CKivCommStack::CKivCommStack(const LinkTimings& timings)
    : timings_(timings),
      tcpSocket_(*this, registry_, timings),
      monitoringSocket_(*this, registry_, timings),
      initThread_(std::make_unique<CInitializationThread>(this)) {}

CKivCommStack::~CKivCommStack() {
    uint32_t r = finalize();
    if (r != 0)
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CKivCommStack::~CKivCommStack",
                       "finalize() failed with " + resultCodeName(r));
    initThread_.reset();
}

std::string CKivCommStack::remoteHost() const { return tcpSocket_.remoteHost(); }

uint32_t CKivCommStack::initialize(bool udpMonitoring) {
    udpMonitoring_.store(udpMonitoring);
    uint32_t r = tcpSocket_.initialize();
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCommStack::initialize", r);
    return r;
}

uint32_t CKivCommStack::connectTo(const std::string& host, uint16_t port, uint16_t udpPort) {
    if (udpMonitoring_.load()) {
        uint32_t r = monitoringSocket_.connectTo(udpPort);
        if (r != 0) {
            KIV_TRACE_ERROR_CODE("CKivCommStack::connectTo", r);
            return r;
        }
    }
    if (tcpSocket_.isActive()) {
        KIV_TRACE_HOST(trace::kInformation, remoteHost(), "CKivCommStack::connectTo",
                       "can not connect; alread connected or connecting in progress");
        KIV_TRACE_ERROR_CODE("CKivCommStack::connectTo", ResultCode::ERR_ALREADY_CONNECTED);
        return ResultCode::ERR_ALREADY_CONNECTED;
    }
    status_.exchange(ConnectionStatus::kBusy);
    uint32_t r = tcpSocket_.connectTo(host, port);
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCommStack::connectTo", r);
    return r;
}

uint32_t CKivCommStack::changeConnectParams(const std::string& host, uint16_t port) {
    uint32_t r = tcpSocket_.connectTo(host, port);
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCommStack::changeConnectParams", r);
    return r;
}

uint32_t CKivCommStack::finalize() {
    // Receive paths that wait for the receive mutex give up until the end of this call, so
    // that each can be joined even when this thread is the other receive path.
    struct Abort {
        CAbortableRecursiveMutex& mutex;
        explicit Abort(CAbortableRecursiveMutex& mutex) : mutex(mutex) { mutex.beginAbort(); }
        ~Abort() { mutex.endAbort(); }
    } aborting(receiveMutex_);
    initThread_->cancel();
    uint32_t r = tcpSocket_.finalize();
    // A connect reported before the worker thread ended may have started another run.
    initThread_->cancel();
    if (udpMonitoring_.load()) monitoringSocket_.disconnect();
    {
        std::lock_guard<CAbortableRecursiveMutex> lock(receiveMutex_);
        parser_.reset();
    }
    registry_.clear();
    initialized_.exchange(false);
    status_.exchange(ConnectionStatus::kNotConnected);
    if (r != 0) KIV_TRACE_ERROR_CODE("CKivCommStack::finalize", r);
    return r;
}

bool CKivCommStack::isReady() const { return initialized_.load() && status_.load() == ConnectionStatus::kReady; }

bool CKivCommStack::initializationFailed() const {
    if (initialized_.load()) return false;
    uint32_t s = status_.load();
    return s != ConnectionStatus::kReady && s != ConnectionStatus::kNotConnected && s != ConnectionStatus::kBusy;
}

void CKivCommStack::stateChanged(uint32_t state, uint32_t error) {
    (void)error;
    const char* name = state == kConnected ? "Connected" : state == kUnconnected ? "Unconnected" : "<Unknown>";
    KIV_TRACE_HOST(trace::kVerbose, remoteHost(), "CKivCommStack::stateChanged", std::string("Connection changed to ") + name);
    try {
        if (state == kConnected) {
            monitoringSocket_.setDeviceAddress(tcpSocket_.peerAddress());
            monitoringSocket_.discardPartialFrame();
            initThread_->cancel();
            initThread_->execAsync();
        } else if (state == kUnconnected) {
            initThread_->cancel();
            initialized_.exchange(false);
            status_.exchange(ConnectionStatus::kBusy);
            tcpSocket_.clearQueue();
            registry_.clear();
            {
                // A finalize under way drops the parser itself.
                if (receiveMutex_.lockUnlessAborted()) {
                    std::lock_guard<CAbortableRecursiveMutex> lock(receiveMutex_, std::adopt_lock);
                    parser_.reset();
                }
            }
            monitoringSocket_.discardPartialFrame();
            status_.exchange(ConnectionStatus::kNotConnected);
        }
    } catch (...) {
        KIV_TRACE_HOST(trace::kError, remoteHost(), "CKivCommStack::stateChanged", "caught unexpected exception");
    }
}

void CKivCommStack::received(const CKivMessageInstance& message) {
    if (!receiveMutex_.lockUnlessAborted()) return;
    std::lock_guard<CAbortableRecursiveMutex> lock(receiveMutex_, std::adopt_lock);
    if (!initialized_.load()) {
        KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CKivCommStack::received",
                       "Discarding received message - initialization not done so far.");
        return;
    }
    if (parser_ && parser_->accepts(message)) {
        std::unique_ptr<Parser::Spectrum> spectrum = parser_->parse(message);
        if (spectrum) dispatcher_.dispatch(CKivMessageInstance(spectrum->id(), message.index, *spectrum));
        return;
    }
    dispatcher_.dispatch(message);
}

bool CKivCommStack::isReceiveThread() const {
    return tcpSocket_.isWorkerThread() || monitoringSocket_.udpSocket().isListenerThread();
}

RequestResult CKivCommStack::blockingTcpSend(const CKivMessageInstance& request, int32_t timeoutMs,
                                             const std::atomic<bool>* abandon) {
    if (!initialized_.load()) {
        std::string name = request.id == CKivMessageInstance::kNoneId ? "<Unknown>"
                                                                      : nKIV::messageName(static_cast<int16_t>(request.id));
        KIV_TRACE_HOST(trace::kWarning, remoteHost(), "CKivCommStack::blockingTcpSend",
                       "not connected; can not request '" + name + "'");
        return RequestResult{0, CKivMessageInstance(), ResultCode::ERR_NOT_CONNECTED};
    }
    RequestResult r = tcpSocket_.blockingSend(request, timeoutMs, abandon);
    // A new packet version can change what the device reports; read the record again.
    if (request.id == 78 && r.resultCode == 0 && r.response.id == 0 && r.response.ackCode() == 0) {
        RequestResult v = tcpSocket_.blockingSend(CKivMessageInstance(3, 0, ByteArray()), timeoutMs);
        if (v.resultCode != 0) {
            KIV_TRACE_HOST(trace::kError, remoteHost(), "CKivCommStack::blockingTcpSend",
                           "Querying KIV firmware version failed with result " + resultCodeName(v.resultCode));
        } else if (v.response.id == 0) {
            KIV_TRACE_HOST(trace::kError, remoteHost(), "CKivCommStack::blockingTcpSend",
                           "Querying KIV firmware version failed with result ack code " +
                               std::to_string(v.response.ackCode()));
        } else if (v.response.id == 2 && v.response.payload.size() == std::tuple_size<VersionRecord>::value) {
            VersionRecord record;
            std::copy(v.response.payload.begin(), v.response.payload.end(), record.begin());
            setVersionRecord(record);
        } else {
            KIV_TRACE_HOST(trace::kError, remoteHost(), "CKivCommStack::blockingTcpSend",
                           "Querying KIV firmware version failed");
        }
    }
    return r;
}

void CKivCommStack::setVersionRecord(const VersionRecord& record) {
    std::lock_guard<std::mutex> lock(versionMutex_);
    versionRecord_ = record;
}

CKivCommStack::VersionRecord CKivCommStack::versionChecked(const char* function) const {
    if (!initialized_.load()) KIV_TRACE_HOST(trace::kError, remoteHost(), function, "No version (not connected)!");
    std::lock_guard<std::mutex> lock(versionMutex_);
    return versionRecord_;
}

CKivCommStack::VersionRecord CKivCommStack::storedVersion() const {
    std::lock_guard<std::mutex> lock(versionMutex_);
    return versionRecord_;
}

uint8_t CKivCommStack::boardType() const { return versionChecked("CKivCommStack::boardType")[23]; }

uint8_t CKivCommStack::versionType() const { return versionChecked("CKivCommStack::versionType")[7]; }

CKivCommStack::VersionRecord CKivCommStack::version() const { return versionChecked("CKivCommStack::version"); }

uint32_t CKivCommStack::firmwareVersion() const {
    auto v = versionChecked("CKivCommStack::firmwareVersion");
    return (uint32_t(v[2]) << 16) + (uint32_t(v[1]) << 8) + v[0];
}

uint32_t CKivCommStack::protocolVersion() const {
    auto v = versionChecked("CKivCommStack::protocolVersion");
    return (uint32_t(v[6]) << 16) + (uint32_t(v[5]) << 8) + v[4];
}

void CKivCommStack::selectParser() {
    VersionRecord v;
    {
        std::lock_guard<std::mutex> lock(versionMutex_);
        v = versionRecord_;
    }
    const uint8_t programType = v[7];
    const uint32_t protocol = (uint32_t(v[6]) << 16) + (uint32_t(v[5]) << 8) + v[4];
    registry_.registerMessages(programType, protocol);
    // Bytes kept while only the basic set was known were cut by the wrong rules.
    monitoringSocket_.discardPartialFrame();
    std::unique_ptr<Parser> next;
    if (programType == 0 || programType == 6)
        next = std::make_unique<PRGStandardParser>();
    else if (programType == 2)
        next = std::make_unique<PRGExtSubParser>();
    if (next) {
        if (receiveMutex_.lockUnlessAborted()) {
            std::lock_guard<CAbortableRecursiveMutex> lock(receiveMutex_, std::adopt_lock);
            parser_ = std::move(next);
        }
    }
}

}  // namespace kivUtilities
