/*
 * Plays a TCP peer from one poll loop: received bytes are cut into frames, each frame is matched
 * to an action, and the action waits in a queue until it is due, then writes or closes. While the
 * loop runs, the TCP sockets, buffers and timers are its own; public calls that touch them are
 * handed over as commands, and the caller blocks until they have run. Scripts, logs and the
 * connection state are shared under one mutex, with one condition variable behind the waits. The
 * mutex is not recursive, so nothing that locks it may be called while it is held. A second thread
 * serves UDP.
 */
#include "support/simulated_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kivtest {
namespace {

sockaddr_in loopback(uint16_t port, const char* address = "127.0.0.1") {
    sockaddr_in out;
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &out.sin_addr);
    return out;
}

uint16_t localPort(int fd) {
    sockaddr_in address;
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

// Clamped at 0 because poll takes a negative timeout as "wait for ever". Parts of a millisecond
// are cut off, so in the last one the loop polls with 0 until the moment has come.
int msUntil(Clock::time_point when) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

bool insidePrivateNetwork() {
    const char* value = std::getenv("KIV_TEST_NETNS");
    return value && std::string(value) == "1";
}

// The thread starts last, when the pipe, the listener, the port and the version rule exist. With
// port 0 the kernel picks one; it is read back into port_ so that a later reopening binds the same
// port.
SimulatedDevice::SimulatedDevice(DeviceIdentity identity, uint16_t port) : identity_(identity), port_(port) {
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    if (!openListener(false)) throw std::runtime_error("the simulated device cannot listen");
    port_ = localPort(listenFd_);
    setIdentity(identity);
    thread_ = std::thread([this] { run(); });
}

SimulatedDevice::~SimulatedDevice() {
    // The wake ends a poll in progress at once, while the UDP thread sees the flag when its 50 ms
    // poll ends. Both are joined before the descriptors they use are closed.
    stop_.store(true);
    wake();
    if (thread_.joinable()) thread_.join();
    if (udpThread_.joinable()) udpThread_.join();
    if (udpFd_ >= 0) ::close(udpFd_);
    dropClient();
    closeListener();
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void SimulatedDevice::setIdentity(const DeviceIdentity& identity, uint32_t ieProtocolVersion) {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_ = identity;
    // Replaces any script set for this id and index before, and starts its count again.
    rules_[{3, 0}] = Rule{{}, Action::record(2, 0, frames::versionRecord(identity)), 0};
    if (identity.programType == 6)
        rules_[{74, 5000}] =
            Rule{{}, Action::record(73, 5000, frames::fieldbusStatePage(ieProtocolVersion, "IE-FW 2.1")), 0};
}

void SimulatedDevice::on(uint16_t id, uint16_t index, std::vector<Action> perOccurrence,
                         std::optional<Action> thereafter) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new rule starts with seen at 0, so setting a script again replays it from its first
    // answer.
    rules_[{id, index}] = Rule{std::move(perOccurrence), std::move(thereafter), 0};
}

void SimulatedDevice::setDefault(Action action) {
    std::lock_guard<std::mutex> lock(mutex_);
    default_ = std::move(action);
}

void SimulatedDevice::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

void SimulatedDevice::setLogging(bool logging) {
    std::lock_guard<std::mutex> lock(mutex_);
    logging_ = logging;
}

void SimulatedDevice::setPayloadSize(uint16_t id, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    payloadSizes_[id] = size;
}

void SimulatedDevice::wake() {
    char one = 1;
    // The pipe is non-blocking. If it is full the write fails, which does no harm: the unread
    // bytes already wake the poll.
    ssize_t ignored = ::write(wakePipe_[1], &one, 1);
    (void)ignored;
}

void SimulatedDevice::post(std::function<void()> command) {
    // A responder or observer runs on the device thread. Queuing its command and waiting would
    // deadlock, because this same thread would have to run it.
    if (std::this_thread::get_id() == thread_.get_id()) {
        command();
        return;
    }
    // The queue holds a pointer to this local, and the wait below keeps it alive until the device
    // thread has set it. For the same reason a command may capture the caller's variables by
    // reference.
    bool done = false;
    std::unique_lock<std::mutex> lock(mutex_);
    commands_.emplace_back(std::move(command), &done);
    wake();
    changed_.wait(lock, [&] { return done; });
}

bool SimulatedDevice::openListener(bool silent) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = loopback(port_);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, silent ? 0 : 8) != 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    if (silent) {
        // A full accept queue makes the kernel drop every further SYN: the connect of the
        // library then never completes, as with a device that does not answer.
        sockaddr_in target = loopback(localPort(fd));
        // The fillers are non-blocking, so connect returns before the handshake; the pause below
        // gives the kernel time to queue them. They stay open until closeListener, since closing
        // them is also what marks the listener as no longer silent.
        for (int i = 0; i < 3; ++i) {
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (filler < 0) continue;
            ::connect(filler, reinterpret_cast<sockaddr*>(&target), sizeof target);
            fillerFds_.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void SimulatedDevice::closeListener() {
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    for (int fd : fillerFds_) ::close(fd);
    fillerFds_.clear();
}

void SimulatedDevice::acceptClient() {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // One client at a time: a new connection replaces the old one. The drop comes before clientFd_
    // is overwritten, or the old descriptor would leak.
    dropClient();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    clientFd_ = fd;
    // Answers still pending for an earlier connection carry its number, and runDue discards them
    // once this one has moved on.
    ++connection_;
    framesThisConnection_ = 0;
    buffer_.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        acceptTimes_.push_back(Clock::now());
        clientOpen_ = true;
        changed_.notify_all();
    }
    if (!greeting_.empty()) writeClient(greeting_);
}

// Locks mutex_ itself, so the caller must not hold it. Without a client it does nothing, so a
// repeated drop is harmless.
void SimulatedDevice::dropClient() {
    if (clientFd_ < 0) return;
    ::close(clientFd_);
    clientFd_ = -1;
    buffer_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    clientOpen_ = false;
    changed_.notify_all();
}

void SimulatedDevice::readClient() {
    uint8_t chunk[16384];
    ssize_t n = ::recv(clientFd_, chunk, sizeof chunk, MSG_DONTWAIT);
    // Zero bytes means the peer has closed its side. The errors excluded here only mean that there
    // is nothing to read just now, and the connection stays.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        dropClient();
        return;
    }
    if (n < 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (logging_) raw_.insert(raw_.end(), chunk, chunk + n);
    }
    buffer_.insert(buffer_.end(), chunk, chunk + n);
    // One read may bring several frames or part of one; an incomplete rest stays in buffer_ for
    // the next read. Handling a frame can drop the client, hence the second condition.
    while (buffer_.size() >= 4 && clientFd_ >= 0) {
        // Id and index are little-endian: the bytes 4A 00 88 13 give id 74 and index 5000.
        uint16_t id = static_cast<uint16_t>(buffer_[0] | (buffer_[1] << 8));
        uint16_t index = static_cast<uint16_t>(buffer_[2] | (buffer_[3] << 8));
        size_t size;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto found = payloadSizes_.find(id);
            // The header carries no length, so the size must come from the id. A wrong size here
            // would shift the start of every later frame on the connection.
            size = found != payloadSizes_.end() ? found->second : frames::requestPayloadSize(id);
        }
        if (buffer_.size() < 4 + size) break;
        Bytes payload(buffer_.begin() + 4, buffer_.begin() + 4 + static_cast<long>(size));
        // Removed before it is handled, because handling may drop the client, which clears the
        // buffer.
        buffer_.erase(buffer_.begin(), buffer_.begin() + 4 + static_cast<long>(size));
        handleFrame(id, index, std::move(payload));
    }
}

void SimulatedDevice::handleFrame(uint16_t id, uint16_t index, Bytes payload) {
    Action action;
    Responder responder;
    std::optional<LoggedFrame> unscripted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        LoggedFrame frame{Clock::now(), connection_, id, index, payload};
        auto found = rules_.find({id, index});
        // The responder is asked only when no rule exists for the id and index. A rule whose list
        // has run out without a thereafter falls back to the default answer instead.
        if (found == rules_.end()) {
            action = default_;
            if (responder_) {
                responder = responder_;
                unscripted = frame;
            }
        } else {
            Rule& rule = found->second;
            // With two listed answers, the frames seen as 0 and 1 take them and the third takes
            // thereafter.
            if (rule.seen < rule.perOccurrence.size())
                action = rule.perOccurrence[rule.seen];
            else
                action = rule.thereafter ? *rule.thereafter : default_;
            ++rule.seen;
        }
        // Logged before it is answered, so a test that has received the answer finds the frame in
        // the log.
        if (logging_) log_.push_back(std::move(frame));
        changed_.notify_all();
    }
    // Called without the mutex, so that a responder can use the device's own locking calls, such
    // as frames(). If it gives nothing, the default answer chosen above stands.
    if (responder) {
        if (std::optional<Action> answer = responder(*unscripted)) action = std::move(*answer);
    }
    if (observer_) observer_(id, index, payload);
    ++framesThisConnection_;
    // The frame that reaches the limit is logged and observed but not answered. The limit is
    // cleared so that it acts once.
    if (closeAfter_ > 0 && framesThisConnection_ >= closeAfter_) {
        closeAfter_ = 0;
        dropClient();
        return;
    }
    if (action.kind == Action::Kind::silence) return;
    // Even an answer without delay passes through the queue; runDue sends it at once.
    pending_.push_back(Pending{Clock::now() + std::chrono::milliseconds(action.delayMs), connection_, action});
    runDue();
}

// Holds the device thread until all bytes are handed to the kernel or the client is gone, so
// commands and other answers wait meanwhile. MSG_NOSIGNAL turns a write to a closed peer into an
// error instead of a SIGPIPE that would end the process.
void SimulatedDevice::writeClient(const Bytes& bytes) {
    size_t sent = 0;
    while (clientFd_ >= 0 && sent < bytes.size()) {
        ssize_t n = ::send(clientFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd entry{clientFd_, POLLOUT, 0};
            ::poll(&entry, 1, 100);
        } else {
            dropClient();
        }
    }
}

void SimulatedDevice::runDue() {
    const auto now = Clock::now();
    // Actions that are due leave in the order their frames arrived, but one not yet due holds up
    // nothing: an answer with delay 0 overtakes an earlier one with delay 100.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        Pending due = *it;
        it = pending_.erase(it);
        if (due.connection != connection_ || clientFd_ < 0) continue;
        if (due.action.kind == Action::Kind::close)
            dropClient();
        else
            writeClient(due.action.bytes);
    }
    if (listenAt_ && *listenAt_ <= now) {
        listenAt_.reset();
        closeListener();
        openListener(false);
    }
}

void SimulatedDevice::run() {
    while (!stop_.load()) {
        pollfd entries[3];
        int count = 0;
        entries[count++] = pollfd{wakePipe_[0], POLLIN, 0};
        int listenSlot = -1, clientSlot = -1;
        // A silent listener is left out of the poll: accepting one of its fillers would make room
        // in the queue and let a real connect complete.
        if (listenFd_ >= 0 && fillerFds_.empty()) {
            listenSlot = count;
            entries[count++] = pollfd{listenFd_, POLLIN, 0};
        }
        // While reading is off the client is not polled at all, so its hang-up goes unnoticed too
        // until something is written to it.
        if (clientFd_ >= 0 && reading_) {
            clientSlot = count;
            entries[count++] = pollfd{clientFd_, POLLIN, 0};
        }
        int timeout = 50;
        // The nearest deadline shortens the wait: with an action due in 7 ms the poll lasts at
        // most 7 ms instead of 50.
        for (const Pending& p : pending_) timeout = std::min(timeout, msUntil(p.due));
        if (listenAt_) timeout = std::min(timeout, msUntil(*listenAt_));
        int r = ::poll(entries, static_cast<nfds_t>(count), timeout);
        if (r < 0 && errno != EINTR) break;
        if (entries[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        for (;;) {
            std::pair<std::function<void()>, bool*> command;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (commands_.empty()) break;
                command = std::move(commands_.front());
                commands_.pop_front();
            }
            // Run without the mutex, because commands such as dropClient lock it. Only then is the
            // flag set, under the mutex, so that the waiting post cannot miss the notification.
            command.first();
            std::lock_guard<std::mutex> lock(mutex_);
            *command.second = true;
            changed_.notify_all();
        }
        // The descriptors are checked again because a command above may have closed or replaced
        // them since the poll. If the accept replaces the client, the read below finds no data on
        // the new one or reads its first bytes; both are fine.
        if (listenSlot >= 0 && (entries[listenSlot].revents & POLLIN) && listenFd_ >= 0 && fillerFds_.empty())
            acceptClient();
        if (clientSlot >= 0 && (entries[clientSlot].revents & (POLLIN | POLLHUP | POLLERR)) && clientFd_ >= 0)
            readClient();
        runDue();
    }
}

void SimulatedDevice::closeClient() {
    post([this] { dropClient(); });
}

void SimulatedDevice::closeAfterFrames(int count) {
    // Counts from the frames already received: after 3 frames a count of 2 sets the limit to 5.
    post([this, count] { closeAfter_ = framesThisConnection_ + count; });
}

void SimulatedDevice::refuse() {
    post([this] {
        // Cancels a return planned by comeBackAfter, which would otherwise open the listener
        // again. A client already connected stays connected.
        listenAt_.reset();
        closeListener();
    });
}

void SimulatedDevice::listenAgain() {
    post([this] {
        listenAt_.reset();
        closeListener();
        openListener(false);
    });
}

void SimulatedDevice::comeBackAfter(int delayMs) {
    post([this, delayMs] {
        // Unlike refuse, this also drops the current client. The loop reopens the listener from
        // runDue when the time has come.
        closeListener();
        dropClient();
        listenAt_ = Clock::now() + std::chrono::milliseconds(delayMs);
    });
}

void SimulatedDevice::becomeSilent() {
    post([this] {
        listenAt_.reset();
        closeListener();
        openListener(true);
    });
}

void SimulatedDevice::setGreeting(const Bytes& bytes) {
    post([this, bytes] { greeting_ = bytes; });
}

void SimulatedDevice::setReading(bool reading) {
    post([this, reading] { reading_ = reading; });
}

void SimulatedDevice::setFrameObserver(FrameObserver observer) {
    // As a command it runs between frames, or inline when called on the device thread.
    post([this, &observer] { observer_ = std::move(observer); });
}

void SimulatedDevice::sendToClient(const Bytes& bytes) {
    post([this, bytes] { writeClient(bytes); });
}

std::vector<LoggedFrame> SimulatedDevice::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::vector<LoggedFrame> SimulatedDevice::framesOf(uint16_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LoggedFrame> out;
    for (const LoggedFrame& frame : log_)
        if (frame.id == id) out.push_back(frame);
    return out;
}

Bytes SimulatedDevice::rawBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return raw_;
}

// Counts the whole log since the device was made, over all connections, not just frames after the
// call. It needs logging on, and a frame counts once logged, perhaps before its answer has left.
bool SimulatedDevice::waitForFrames(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= count; });
}

bool SimulatedDevice::waitForFramesOf(uint16_t id, size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const LoggedFrame& frame : log_) seen += frame.id == id;
        return seen >= count;
    });
}

int SimulatedDevice::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts every connection accepted so far, closed ones included.
    return static_cast<int>(acceptTimes_.size());
}

std::vector<Clock::time_point> SimulatedDevice::acceptTimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return acceptTimes_;
}

bool SimulatedDevice::waitForConnections(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(acceptTimes_.size()) >= count; });
}

bool SimulatedDevice::clientConnected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clientOpen_;
}

bool SimulatedDevice::waitForClientClosed(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Also true at once when no client has connected yet.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !clientOpen_; });
}

bool SimulatedDevice::sendDatagram(uint16_t toPort, const Bytes& bytes, const std::string& fromAddress) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Port 0 lets the kernel choose the source port, while the source address is the one asked
    // for.
    sockaddr_in from = loopback(0, fromAddress.c_str());
    sockaddr_in to = loopback(toPort);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
              ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                  static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

bool SimulatedDevice::startUdpResponder(Bytes reply) {
    // A second call keeps the running responder and its first reply.
    if (udpFd_ >= 0) return true;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address = loopback(1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // Reply and descriptor are set before the thread starts and not changed while it runs, so
    // runUdp reads them without the mutex.
    udpReply_ = std::move(reply);
    udpFd_ = fd;
    udpThread_ = std::thread([this] { runUdp(); });
    return true;
}

void SimulatedDevice::runUdp() {
    std::vector<uint8_t> buffer(65536);
    while (!stop_.load()) {
        pollfd entry{udpFd_, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        sockaddr_in from;
        socklen_t length = sizeof from;
        ssize_t n = ::recvfrom(udpFd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &length);
        // An empty datagram gives 0, not an error, so it is logged and answered like any other.
        if (n < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            udpLog_.emplace_back(buffer.begin(), buffer.begin() + n);
            changed_.notify_all();
        }
        if (!udpReply_.empty())
            ::sendto(udpFd_, udpReply_.data(), udpReply_.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
}

std::vector<Bytes> SimulatedDevice::udpReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return udpLog_;
}

bool SimulatedDevice::waitForUdp(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return udpLog_.size() >= count; });
}

}  // namespace kivtest
