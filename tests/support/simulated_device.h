// SimulatedDevice: a Kiv device played by the tests. A TCP server on 127.0.0.1 (ephemeral
// port) that answers each received frame from a script, runs the initialisation exchange
// by default, logs every frame with its arrival time, and can refuse, stall, close and
// come back; plus a UDP side that sends datagrams and answers on its port 1.
// One thread serves the TCP side; every public call may come from any test thread.
// Use it only inside the test's private network namespace (KIV_TEST_NETNS=1).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/device_frames.h"

namespace kivtest {

using Clock = std::chrono::steady_clock;

// What the device does in answer to one received frame.
struct Action {
    enum class Kind { send, silence, close };
    Kind kind = Kind::silence;
    Bytes bytes;      // for send: the bytes written (one or more frames, or a part of one)
    int delayMs = 0;  // the answer leaves this long after the frame arrived

    static Action send(Bytes bytes, int delayMs = 0) { return Action{Kind::send, std::move(bytes), delayMs}; }
    static Action record(uint16_t id, uint16_t index, const Bytes& payload, int delayMs = 0) {
        return send(frames::frame(id, index, payload), delayMs);
    }
    static Action ack(uint16_t id, uint16_t index, int16_t code, int delayMs = 0) {
        return send(frames::ackFrame(id, index, code), delayMs);
    }
    static Action silence() { return Action{}; }
    static Action close(int delayMs = 0) { return Action{Kind::close, Bytes(), delayMs}; }
    // The first `cut` bytes of a frame and then nothing: the device stalls mid-frame.
    static Action partial(const Bytes& frame, size_t cut, int delayMs = 0) {
        return send(Bytes(frame.begin(), frame.begin() + static_cast<long>(cut)), delayMs);
    }
};

struct LoggedFrame {
    Clock::time_point time;
    int connection = 0;  // 1 for the first accepted connection, 2 for the next, ...
    uint16_t id = 0;
    uint16_t index = 0;
    Bytes payload;
};

class SimulatedDevice {
public:
    // Listens on 127.0.0.1 at `port`, or at a free port when it is 0.
    explicit SimulatedDevice(DeviceIdentity identity = DeviceIdentity(), uint16_t port = 0);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    uint16_t port() const { return port_; }
    const DeviceIdentity& identity() const { return identity_; }

    // Answers to frames with this id and index: the n-th occurrence gets perOccurrence[n],
    // later ones `thereafter` (or the default answer when that is empty).
    void on(uint16_t id, uint16_t index, std::vector<Action> perOccurrence,
            std::optional<Action> thereafter = std::nullopt);
    void always(uint16_t id, uint16_t index, Action action) { on(id, index, {}, std::move(action)); }
    // Answer to frames without a script; silence unless set.
    void setDefault(Action action);
    // Answers frames that no script covers, before the default answer: a responder gives
    // the action or nothing. It runs on the device thread, one frame at a time.
    using Responder = std::function<std::optional<Action>(const LoggedFrame&)>;
    void setResponder(Responder responder);
    // While false the device keeps no log of received frames or bytes (for long benchmark
    // runs, whose heap would otherwise grow with every byte received).
    void setLogging(bool logging);
    // Payload bytes the device reads after a header of this id (default: the catalogue).
    void setPayloadSize(uint16_t id, size_t size);
    // Answers version requests with this identity from now on (and the fieldbus state page
    // for program type 6 with `ieProtocolVersion`).
    void setIdentity(const DeviceIdentity& identity, uint32_t ieProtocolVersion = 0x200);

    // Connection control. Each takes effect on the device thread before the call returns.
    void closeClient();
    void closeAfterFrames(int frames);  // after that many frames of the current connection
    void refuse();                      // connects are refused until listenAgain
    void listenAgain();
    void comeBackAfter(int delayMs);    // refuse now, listen again after the delay
    void becomeSilent();                // a connect is never answered until listenAgain
    void sendToClient(const Bytes& bytes);
    // Bytes written to every new connection as soon as it is accepted.
    void setGreeting(const Bytes& bytes);
    // While false the device reads nothing, so that the library's sends back up.
    void setReading(bool reading);
    // Called on the device thread for every received frame, after it is logged and before
    // it is answered; null removes it. Once the call returns the old observer is not
    // running and is not called again.
    using FrameObserver = std::function<void(uint16_t id, uint16_t index, const Bytes& payload)>;
    void setFrameObserver(FrameObserver observer);

    // The log.
    std::vector<LoggedFrame> frames() const;
    std::vector<LoggedFrame> framesOf(uint16_t id) const;
    Bytes rawBytes() const;
    bool waitForFrames(size_t count, int timeoutMs) const;
    bool waitForFramesOf(uint16_t id, size_t count, int timeoutMs) const;
    int connectionCount() const;
    std::vector<Clock::time_point> acceptTimes() const;
    bool waitForConnections(int count, int timeoutMs) const;
    bool clientConnected() const;
    bool waitForClientClosed(int timeoutMs) const;

    // UDP side. A datagram from `fromAddress` (any 127.x.y.z) to 127.0.0.1:toPort.
    static bool sendDatagram(uint16_t toPort, const Bytes& bytes, const std::string& fromAddress = "127.0.0.1");
    // Binds 127.0.0.1 port 1 and answers every datagram with `reply` (none when empty).
    bool startUdpResponder(Bytes reply = Bytes());
    std::vector<Bytes> udpReceived() const;
    bool waitForUdp(size_t count, int timeoutMs) const;

private:
    struct Rule {
        std::vector<Action> perOccurrence;
        std::optional<Action> thereafter;
        size_t seen = 0;
    };
    struct Pending {
        Clock::time_point due;
        int connection;
        Action action;
    };

    void run();
    void post(std::function<void()> command);  // runs on the device thread, waits for it
    void wake();
    bool openListener(bool silent);
    void closeListener();
    void acceptClient();
    void dropClient();
    void readClient();
    void handleFrame(uint16_t id, uint16_t index, Bytes payload);
    void writeClient(const Bytes& bytes);
    void runDue();
    void runUdp();

    DeviceIdentity identity_;
    uint16_t port_ = 0;
    int wakePipe_[2] = {-1, -1};
    int listenFd_ = -1;
    std::vector<int> fillerFds_;  // connections that fill a silent listener's queue
    int clientFd_ = -1;
    int connection_ = 0;
    int framesThisConnection_ = 0;
    int closeAfter_ = 0;
    bool reading_ = true;
    Bytes greeting_;
    Bytes buffer_;
    std::deque<Pending> pending_;
    std::optional<Clock::time_point> listenAt_;
    std::map<std::pair<uint16_t, uint16_t>, Rule> rules_;
    Action default_;
    Responder responder_;
    bool logging_ = true;
    std::map<uint16_t, size_t> payloadSizes_;
    FrameObserver observer_;  // device thread only

    mutable std::mutex mutex_;  // guards every member the device thread shares
    mutable std::condition_variable changed_;
    std::deque<std::pair<std::function<void()>, bool*>> commands_;
    std::vector<LoggedFrame> log_;
    Bytes raw_;
    std::vector<Clock::time_point> acceptTimes_;
    bool clientOpen_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    int udpFd_ = -1;
    Bytes udpReply_;
    std::vector<Bytes> udpLog_;
    std::thread udpThread_;
};

// True inside the private network namespace of the test run.
bool insidePrivateNetwork();

}  // namespace kivtest
