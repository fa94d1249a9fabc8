// The session's reading commands against a device whose answers come from the input:
// system mode, counters with their counter message, object name and limits, an
// access-rights value, the communication record, the fieldbus module's settings pages,
// the reboot's communication record, the readers' device parameters, the Tesmar
// subobject search with the sensor record, and the history readout. No socket: the
// stack is brought up as its initialisation leaves it, the message socket hands every
// frame it writes to the device, and the device's thread answers through the socket's
// receive callback, as the connection's worker does. Each command runs the session's
// own way (setupCommand, runCommandSynchronous).
// The device answers every request until the request has its answer; when the input has
// nothing more it refuses the request, and a request that even that cannot end (bytes
// left half a frame in the receive buffer) is cancelled. Only one attempt per run may go
// unanswered on purpose; it ends by the command's time-out, shortened here.
// Input: byte 0 the command; byte 1 the device (bits 0-2 program type, 3-4 protocol
// version, 5-6 the fieldbus module's protocol version, 7 settings blocks with a sound
// header); byte 2 the model code (board type); byte 3 the command's argument; then one
// operation after the other for the requests in the order they come (low three bits
// the kind, the rest its parameter).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "acquisition/device_parameters.h"
#include "acquisition/kiv_cmd_read_history.h"
#include "acquisition/kiv_cmd_start_raw_data_tesmar.h"
#include "acquisition/kiv_cmd_write_config_tesmar.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "session/commands/kiv_cmd_read_access_rights.h"
#include "session/commands/kiv_cmd_read_counter_values.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/kiv_cmd_read_object_name.h"
#include "session/commands/kiv_cmd_read_object_warning_damage.h"
#include "session/commands/kiv_cmd_read_system_mode.h"
#include "session/commands/kiv_cmd_reboot.h"
#include "session/kiv.h"
#include "support/device_frames.h"
#include "support/ie_block_bytes.h"
#include "fuzz_input.h"

namespace {

using namespace kivUtilities;
namespace frames = kivtest::frames;
using kivtest::Bytes;

void check(bool condition) {
    if (!condition) std::abort();
}

enum class Command : uint8_t {
    systemMode,
    counterValues,
    objectName,
    objectLimits,
    accessRights,
    communication,
    fieldbusSettings,
    reboot,
    deviceParameters,
    tesmarStart,
    tesmarConfiguration,
    history,
    count
};

constexpr uint8_t kProgramTypes[] = {0, 4, 6, 2, 3, 1, 5, 7};
constexpr uint32_t kProtocols[] = {0x020B06, 0x000B00, 0x000600, 0x010000};
constexpr uint32_t kModuleProtocols[] = {0x100, 0x200, 0x300, 0x400};

// Per attempt; the device answers at once, so only a request it leaves unanswered on
// purpose waits it out, and a counter message that never comes (the counter command waits
// that long for its message). One attempt per run at most is left unanswered.
constexpr int64_t kResponseTimeoutMs = 20;
constexpr uint32_t kRetries = 1;
constexpr uint8_t kSilence = 31;  // the parameter of an acknowledgement that is not sent
// Each busy answer costs the command a 10 ms pause; more than these become refusals.
constexpr int kBusyAnswers = 2;
constexpr int16_t kAckBusy = -12;
constexpr int16_t kAckRefused = -1;  // WrongUserRights: what the device says when the input is used up
constexpr uint32_t kHistoryBlocks = 4;

constexpr uint16_t kRequestMonitoring = 55;
constexpr uint16_t kCounterMessage = 115;
constexpr size_t kCounterMessageSize = 132;
constexpr uint16_t kGetFieldbus = 74;
constexpr uint16_t kFieldbus = 73;
constexpr uint16_t kFirstPage = 2000;
constexpr size_t kPageSize = 256;

// Payload size of the record `id` that a device sends; the counter message besides the
// records that a device also receives.
size_t recordSize(uint16_t id) { return id == kCounterMessage ? kCounterMessageSize : frames::requestPayloadSize(id); }

// A request id whose record is the id below it: a request carries no payload of its own.
bool isGetRequest(uint16_t id) { return id > 0 && frames::requestPayloadSize(id) == 0 && recordSize(id - 1) > 0; }

// The settings block of the module's board type: 288, 268 or 32 bytes, one page else.
size_t settingsBlockSize(uint8_t boardType) {
    switch (boardType) {
    case 3: return 288;
    case 4: return 268;
    case 6: return 32;
    default: return kPageSize;
    }
}

// The device's thread lives as long as the process: under the sanitizers a thread's first
// start costs more than a whole run. Between begin and end it serves one stack.
class Device {
public:
    static Device& instance() {
        static Device* const device = new Device();  // never destroyed: its thread never ends
        return *device;
    }

    void begin(CKivCommStack& stack, FuzzInput& input, size_t blockSize, uint32_t soundBlockVersion,
               bool silenceAllowed) {
        std::lock_guard<std::mutex> lock(mutex_);
        stack_ = &stack;
        input_ = &input;
        blockSize_ = blockSize;
        soundBlockVersion_ = soundBlockVersion;
        block_.clear();
        busy_ = 0;
        silenceAllowed_ = silenceAllowed;
        inbox_.clear();
    }
    // Returns once the thread has let go of the stack.
    void end() {
        std::unique_lock<std::mutex> lock(mutex_);
        stack_ = nullptr;
        idle_.wait(lock, [this] { return !answering_; });
        inbox_.clear();
    }

    // The message socket's frame sink: called under its locks, so it only takes the frame.
    void take(const ByteArray& frame) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!stack_) return;
            inbox_.emplace_back(frame.begin(), frame.end());
        }
        wake_.notify_one();
    }

private:
    Device() : thread_([this] { run(); }) {}

    void run() {
        for (;;) {
            Bytes frame;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stack_ && !inbox_.empty(); });
                frame = std::move(inbox_.front());
                inbox_.pop_front();
                answering_ = true;
                servedStack_ = stack_;
                servedInput_ = input_;
            }
            // A frame sent without awaiting an answer (the reset) has left the queue already.
            if (frame.size() >= 4 && servedStack_->tcpSocket().pendingCount() != 0)
                answer(static_cast<uint16_t>(frame[0] | (frame[1] << 8)), static_cast<uint16_t>(frame[2] | (frame[3] << 8)));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answering_ = false;
            }
            idle_.notify_all();
        }
    }

    // Whether the request being answered still waits. Its entry leaves the queue when its
    // answer is matched; a count read before the inbox that is not zero is that request's
    // own unless the next request has already come.
    bool requestWaits() {
        if (servedStack_->tcpSocket().pendingCount() == 0) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return inbox_.empty();
    }

    void deliver(const Bytes& bytes) { servedStack_->tcpSocket().onReceived(std::string(bytes.begin(), bytes.end())); }

    // Exactly `size` bytes: the input's, zeros when it has no more.
    Bytes payload(size_t size) {
        ByteArray taken = servedInput_->bytes(size);
        Bytes out(taken.begin(), taken.end());
        out.resize(size, 0);
        return out;
    }

    Bytes ack(uint16_t id, uint16_t index, int16_t code) {
        if (code == kAckBusy && ++busy_ > kBusyAnswers) code = kAckRefused;
        return frames::ackFrame(id, index, code);
    }

    // Page `index` of the fieldbus module's settings block; the block is taken whole with
    // its first page, so that a sound header can sum all of it.
    Bytes fieldbusPage(uint16_t index) {
        const size_t page = index - kFirstPage;
        if (page == 0) {
            block_ = payload(blockSize_);
            if (soundBlockVersion_ != 0) {
                // The reserved bytes stay as the input gave them.
                kivtest::ie::putHeader(block_, soundBlockVersion_, static_cast<uint16_t>(block_[6] << 8 | block_[7]));
            }
            block_.resize((blockSize_ + kPageSize - 1) / kPageSize * kPageSize, 0);
        }
        if ((page + 1) * kPageSize <= block_.size())
            return Bytes(block_.begin() + static_cast<long>(page * kPageSize),
                         block_.begin() + static_cast<long>((page + 1) * kPageSize));
        return payload(kPageSize);
    }

    // What a sound device answers: the record of a read request, the counter message and
    // then the acknowledgement for the monitoring request, an acknowledgement else.
    Bytes ownAnswer(uint16_t id, uint16_t index) {
        if (id == kGetFieldbus && index >= kFirstPage && index < kFirstPage + 11)
            return frames::frame(kFieldbus, index, fieldbusPage(index));
        if (isGetRequest(id)) return frames::frame(id - 1, index, payload(recordSize(id - 1)));
        if (id == kRequestMonitoring) {
            Bytes out = frames::frame(kCounterMessage, 0, payload(kCounterMessageSize));
            const Bytes acknowledged = ack(id, index, 0);
            out.insert(out.end(), acknowledged.begin(), acknowledged.end());
            return out;
        }
        return ack(id, index, 0);
    }

    Bytes step(uint16_t id, uint16_t index) {
        const uint8_t op = servedInput_->byte();
        const uint8_t n = op >> 3;
        const uint16_t answerId = isGetRequest(id) ? static_cast<uint16_t>(id - 1) : id;
        switch (op & 7) {
        case 0: return ownAnswer(id, index);
        case 1:
            if (n == kSilence && silenceAllowed_) {
                silenceAllowed_ = false;
                return Bytes();
            }
            return ack(id, index, static_cast<int16_t>(-(n % 16)));
        case 2: return ack(id, index, static_cast<int16_t>(servedInput_->u16()));
        case 3: {  // the answer's header with any number of bytes after it
            Bytes out = frames::frame(answerId, index);
            const Bytes tail = payload(n * 8u);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        }
        case 4:  // the answer under another index
            return frames::frame(answerId, servedInput_->u16(), payload(recordSize(answerId)));
        case 5: {  // any message, as the device sends it on its own
            const uint16_t other = servedInput_->u16();
            const uint16_t otherIndex = servedInput_->u16();
            const size_t size = recordSize(other);
            return frames::frame(other, otherIndex, payload(size != 0 ? size : n * 4u));
        }
        case 6: return payload(n + 1u);  // bytes that need not form a frame
        default:  // an acknowledgement of another request
            return ack(servedInput_->u16(), servedInput_->u16(), static_cast<int16_t>(-(n % 16)));
        }
    }

    void answer(uint16_t id, uint16_t index) {
        while (!servedInput_->empty()) {
            const Bytes bytes = step(id, index);
            if (bytes.empty()) return;  // this attempt is left to time out
            deliver(bytes);
            if (!requestWaits()) return;
        }
        deliver(ack(id, index, kAckRefused));
        if (requestWaits()) servedStack_->tcpSocket().cancelBlockingRequest();
    }

    // Set by begin and end under the mutex; the thread takes them with each frame.
    CKivCommStack* stack_ = nullptr;
    FuzzInput* input_ = nullptr;
    // The thread's own while it answers (the stack outlives end, which waits for it).
    CKivCommStack* servedStack_ = nullptr;
    FuzzInput* servedInput_ = nullptr;
    size_t blockSize_ = 0;
    uint32_t soundBlockVersion_ = 0;
    Bytes block_;
    int busy_ = 0;
    bool silenceAllowed_ = false;  // until one attempt has been left unanswered

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Bytes> inbox_;
    bool answering_ = false;
    std::thread thread_;
};

uint32_t run(CKiv& kiv, const std::shared_ptr<CAbstractKivCmd>& command) {
    kiv.setupCommand(command.get());
    // The adaptive timings would give the command the session's long time constants back
    // after its first time-out or its tenth exchange.
    command->networkTimings = nullptr;
    command->responseTimeout = kResponseTimeoutMs;
    command->messageRetryCount = kRetries;
    std::shared_ptr<CAbstractKivCmd> held = command;
    // The run loop's wait: up to a millisecond for the command's task to end, instead of
    // its 10 ms sleep.
    CAbstractKivCmd* waited = command.get();
    return kiv.runCommandSynchronous(held, [waited] { waited->isRunning(); });
}

bool hasNoZero(const std::string& text) { return text.find('\0') == std::string::npos; }

void runCommand(Command command, CKiv& kiv, uint8_t argument) {
    CKivCommStack* stack = &kiv.commStack();
    switch (command) {
    case Command::systemMode: {
        auto cmd = std::make_shared<CKivCmdReadSystemMode>(stack);
        const uint32_t r = run(kiv, cmd);
        check(r == 0 ? cmd->modeValue <= 0xFFFF : cmd->modeValue == CKivCmdReadSystemMode::kNoMode);
        break;
    }
    case Command::counterValues: {
        auto cmd = std::make_shared<CKivCmdReadCounterValues>(stack);
        const uint32_t r = run(kiv, cmd);
        check(r == 0 || cmd->counterValues.empty());
        for (const auto& counter : cmd->counterValues) check(counter.first < 32);
        break;
    }
    case Command::objectName: {
        auto cmd = std::make_shared<CKivCmdReadObjectName>(stack, static_cast<uint8_t>(argument % 26));
        const uint32_t r = run(kiv, cmd);
        check(r == 0 ? cmd->objectName.size() <= 100 && hasNoZero(cmd->objectName) : cmd->objectName.empty());
        break;
    }
    case Command::objectLimits: {
        auto cmd = std::make_shared<CKivCmdReadObjectWarningDamage>(stack, static_cast<uint8_t>(argument % 26));
        if (run(kiv, cmd) != 0) check(cmd->warning == 0.0f && cmd->damage == 0.0f);
        break;
    }
    case Command::accessRights: {
        auto cmd = std::make_shared<CKivCmdReadAccessRights>(stack, static_cast<uint16_t>(argument % 9));
        if (run(kiv, cmd) != 0) check(cmd->accessRights == 0);
        break;
    }
    case Command::communication:
    case Command::fieldbusSettings: {
        auto cmd = std::make_shared<CKivCmdReadIpSettings>(stack, command == Command::fieldbusSettings);
        const uint32_t r = run(kiv, cmd);
        const IKiv::IpSettings& s = cmd->settings;
        if (r != 0) {
            check(s.name.empty() && s.address.empty() && s.port == 0 && !s.dhcp);
        } else {
            check(s.name.size() <= (cmd->fieldbusConnection ? 240u : 16u) && hasNoZero(s.name));
            check(!s.dhcp || (s.address.empty() && s.subnetMask.empty() && s.gateway.empty()));
        }
        break;
    }
    case Command::reboot: {
        auto cmd = std::make_shared<CKivCmdReboot>(stack, true);
        // Targets the host gave the device itself; the seeds' records name them.
        if (argument & 1) cmd->trustedAddresses.insert("192.168.0.10");
        if (argument & 2) cmd->trustedAddresses.insert("10.1.2.3");
        run(kiv, cmd);
        break;
    }
    case Command::deviceParameters: {
        DeviceParameters parameters;
        const Result r = getDeviceParameters(&kiv, parameters);
        check(r.code() == 0 ? !parameters.address.empty() : parameters.address.empty());
        break;
    }
    case Command::tesmarStart: {
        auto cmd = std::make_shared<CKivCmdStartRawDataTesmar>(stack);
        run(kiv, cmd);
        check(cmd->subobjectIndex >= -1 && cmd->subobjectIndex < 128);
        break;
    }
    case Command::tesmarConfiguration: {
        IParametersTesmar::Setup setup;
        for (int i = 0; i < IParametersTesmar::Setup::Sensor_Count; ++i) {
            setup.sensor[i].mode = (argument >> (2 * i)) & 3u;
            setup.sensor[i].isIEPE = (argument >> i) & 1u;
        }
        setup.input[0].mode = argument & 1u ? 2 : 0;
        setup.input[1].mode = argument & 2u ? 1 : 0;
        auto cmd = std::make_shared<CKivCmdWriteConfigTesmar>(stack, setup);
        run(kiv, cmd);
        check(cmd->subobjectIndex >= -1 && cmd->subobjectIndex < 128);
        break;
    }
    case Command::history: {
        auto cmd = std::make_shared<CKivCmdReadHistory>(stack);
        cmd->blockLimit = kHistoryBlocks;
        // 2024-01-01 00:00:00 UTC, so that the drift does not follow the PC clock.
        cmd->timeSource = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1704067200)); };
        run(kiv, cmd);
        break;
    }
    case Command::count: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every trace line is built, so that its text is fuzzed as well; none is delivered.
    static const bool traced = [] {
        for (uint8_t level = 0; level < 4; ++level) trace::setEnabled(level, true);
        return true;
    }();
    (void)traced;
    if (size < 4 || size > 16384) return 0;
    FuzzInput input(data, size);
    const auto command = static_cast<Command>(input.byte() % static_cast<uint8_t>(Command::count));
    const uint8_t device = input.byte();
    const uint8_t model = input.byte();
    const uint8_t argument = input.byte();

    kivtest::DeviceIdentity identity;
    identity.programType = kProgramTypes[device & 7];
    const uint32_t protocol = kProtocols[(device >> 3) & 3];
    identity.protocol = {static_cast<uint8_t>(protocol), static_cast<uint8_t>(protocol >> 8),
                         static_cast<uint8_t>(protocol >> 16)};
    identity.deviceType = model;
    const uint32_t moduleProtocol = kModuleProtocols[(device >> 5) & 3];

    CKiv::Timings timings;
    // The reboot ends where the device would drop the connection: the drop is no answer.
    timings.disconnectAfterResetTimeoutMs = -1;
    CKiv kiv(timings);
    CKivCommStack& stack = kiv.commStack();
    // As the initialisation task leaves a connected stack.
    const Bytes record = frames::versionRecord(identity);
    CKivCommStack::VersionRecord version{};
    std::copy(record.begin(), record.begin() + static_cast<long>(version.size()), version.begin());
    stack.setVersionRecord(version);
    stack.selectParser();
    stack.setIeProtocolVersion(moduleProtocol);
    stack.setStatus(ConnectionStatus::kReady);
    stack.setInitialized(true);

    Device& fake = Device::instance();
    // The device parameters' request waits the session's time-out, ten seconds.
    fake.begin(stack, input, settingsBlockSize(model), (device & 0x80) ? moduleProtocol : 0,
               command != Command::deviceParameters);
    stack.tcpSocket().setFrameSink([&fake](const ByteArray& frame) { fake.take(frame); });
    runCommand(command, kiv, argument);
    fake.end();
    stack.tcpSocket().setFrameSink(nullptr);
    return 0;
}
