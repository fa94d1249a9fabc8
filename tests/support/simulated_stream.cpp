/*
 * Plays a scripted data stream in answer to the requests a SimulatedDevice receives. observe turns
 * requests into state changes under mutex_ and signals changed_; the sender thread in run wakes on
 * it, copies the script and paces the datagrams through makeFrame and put. generation_ ties the
 * two together: a start or stop raises it, and the thread abandons its run once its saved number
 * differs. The public queries read the same state under the same mutex.
 */
#include "support/simulated_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kivtest {
namespace {

constexpr uint16_t kSetMode = 34;
constexpr uint16_t kDoMeasure = 50;
constexpr uint16_t kSelectProtocol = 63;
constexpr uint16_t kMeasureStream = 203;
constexpr uint16_t kSupervise = 1;
constexpr uint16_t kStreamingMode = 3;
constexpr uint16_t kStartWord = 4;

// Reads little-endian. A payload that is too short yields 0, which matches no mode or start word
// tested here and, as a port, means that none was announced.
uint16_t u16At(const Bytes& bytes, size_t offset) {
    return bytes.size() < offset + 2 ? 0 : static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The test for 0 comes first because it also guards the modulo. With k = 3 it picks 3, 6, 9 and so
// on.
bool isKth(uint64_t number, uint32_t k) { return k != 0 && number % k == 0; }

}  // namespace

SimulatedStream::SimulatedStream(SimulatedDevice& device, StreamScript script)
    : device_(device), script_(std::move(script)) {
    device_.always(kSetMode, 0, Action::ack(kSetMode, 0, 0));
    for (uint16_t index = 0; index < 4; ++index) device_.always(kDoMeasure, index, Action::ack(kDoMeasure, index, 0));
    device_.always(kSelectProtocol, 0, Action::ack(kSelectProtocol, 0, 0));
    // The thread sleeps until streaming_ is set, so it can start before the observer; the observer
    // comes last, when the acknowledgements are already scripted.
    thread_ = std::thread([this] { run(); });
    device_.setFrameObserver([this](uint16_t id, uint16_t index, const Bytes& payload) { observe(id, index, payload); });
}

SimulatedStream::~SimulatedStream() {
    // The observer is detached before the thread is told to quit. quit_ is set under the mutex so
    // that the thread cannot miss it between testing its condition and going to sleep.
    device_.setFrameObserver(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

void SimulatedStream::setScript(StreamScript script) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a start copies script_ into running_, so a stream under way keeps the script it began
    // with.
    script_ = std::move(script);
}

void SimulatedStream::observe(uint16_t id, uint16_t index, const Bytes& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id == kSetMode && u16At(payload, 0) == kStreamingMode) {
        // A new start sequence: only its own announcement counts.
        port_ = 0;
    } else if (id == kSelectProtocol) {
        port_ = u16At(payload, 2);
    } else if (id == kDoMeasure && u16At(payload, 0) == kStartWord) {
        // A start while streaming needs no stop before it: the raised generation ends the old run,
        // and the thread then picks up this script. lastSend_ is not reset and may still show an
        // earlier run.
        running_ = script_;
        index_ = index;
        streaming_ = true;
        made_ = sent_ = sentSamples_ = nextSample_ = 0;
        ++generation_;
    } else if (id == kSetMode && u16At(payload, 0) == kSupervise) {
        streaming_ = false;
        ++generation_;
    } else {
        return;
    }
    changed_.notify_all();
}

Bytes SimulatedStream::makeFrame(const StreamScript& script) {
    std::vector<int16_t> samples;
    // The sample number advances before run decides whether to drop the frame, so a loss shows as
    // a gap: with 100 samples each, dropping datagram 3 loses samples 200 to 299.
    for (uint16_t i = 0; i < script.samplesPerDatagram; ++i) samples.push_back(script.pattern(nextSample_++));
    Bytes payload;
    frames::putF32(payload, script.scale);
    frames::putU16(payload, script.craftedCount ? *script.craftedCount : script.samplesPerDatagram);
    frames::putU16(payload, 0);
    for (int16_t sample : samples) frames::putU16(payload, static_cast<uint16_t>(sample));
    return frames::frame(kMeasureStream, index_, payload);
}

// Call it without holding mutex_, which it locks itself after sending. A slow send therefore does
// not block the queries. Without a port or a UDP socket the frame takes the client connection.
void SimulatedStream::put(const Bytes& frame, uint16_t port, int udp, uint16_t samples) {
    if (port != 0 && udp >= 0) {
        sockaddr_in to;
        std::memset(&to, 0, sizeof to);
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::sendto(udp, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } else {
        device_.sendToClient(frame);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++sent_;
    sentSamples_ += samples;
    lastSend_ = Clock::now();
    changed_.notify_all();
}

void SimulatedStream::run() {
    // Bound to 127.0.0.1, so that the library takes the datagrams as its device's.
    int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (udp >= 0) {
        sockaddr_in from;
        std::memset(&from, 0, sizeof from);
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &from.sin_addr);
        // The port was left at 0, so the system picks a free one. On failure -1 marks the socket
        // as missing for put.
        if (::bind(udp, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(udp);
            udp = -1;
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || streaming_; });
        if (quit_) break;
        // Taken under the same lock as the script copy, so both belong to the same start.
        const uint64_t generation = generation_;
        const StreamScript script = running_;  // a restart replaces running_ meanwhile
        const auto stillThisRun = [this, generation] { return quit_ || generation_ != generation; };
        // True means that the run ended during the delay; the loop top then either quits or waits
        // for the next start.
        if (changed_.wait_for(lock, std::chrono::milliseconds(script.startDelayMs), stillThisRun)) continue;
        if (!script.sendsData) {
            // streaming_ stays true here until a stop, so waitUntilIdle times out on a script that
            // sends nothing.
            changed_.wait(lock, stillThisRun);
            continue;
        }
        // An absolute schedule: the time spent sending does not add up, and a late datagram is
        // followed by shorter waits until the pace is regained.
        auto due = Clock::now();
        std::optional<Bytes> held;  // a datagram that waits for its successor
        while (!stillThisRun() && (script.count == 0 || made_ < script.count)) {
            const uint64_t number = ++made_;
            Bytes frame = makeFrame(script);
            // Copied while the lock is held, because observe may change port_ during the send.
            const uint16_t port = port_;
            lock.unlock();
            // Dropping wins over reordering, and reordering over duplicating. With reorderEvery =
            // 3 the wire order is 1, 2, 4, 3, 5, 7, 6. If the successor is dropped, the held
            // datagram waits for the next one sent.
            if (isKth(number, script.dropEvery)) {
                // dropped on the way
            } else if (isKth(number, script.reorderEvery) && !held) {
                held = std::move(frame);
            } else {
                put(frame, port, udp, script.samplesPerDatagram);
                if (isKth(number, script.duplicateEvery)) put(frame, port, udp, script.samplesPerDatagram);
                if (held) {
                    put(*held, port, udp, script.samplesPerDatagram);
                    held.reset();
                }
            }
            lock.lock();
            if (script.intervalUs > 0) {
                due += std::chrono::microseconds(script.intervalUs);
                changed_.wait_until(lock, due, stillThisRun);
            }
        }
        // The count can end on a held datagram, which then has no successor and goes out last.
        // After a stop it is discarded.
        if (held && !stillThisRun()) {
            const uint16_t port = port_;
            lock.unlock();
            put(*held, port, udp, script.samplesPerDatagram);
            lock.lock();
        }
        // If a new start came in meanwhile, streaming_ belongs to that run, and clearing it would
        // cancel the run before it began.
        if (generation_ == generation) streaming_ = false;
        changed_.notify_all();
    }
    lock.unlock();
    if (udp >= 0) ::close(udp);
}

uint16_t SimulatedStream::announcedPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

bool SimulatedStream::streaming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streaming_;
}

uint64_t SimulatedStream::sentDatagrams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

uint64_t SimulatedStream::sentSamples() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sentSamples_;
}

uint64_t SimulatedStream::madeDatagrams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

std::optional<Clock::time_point> SimulatedStream::lastSendTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastSend_;
}

bool SimulatedStream::waitForSent(uint64_t datagrams, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return sent_ >= datagrams; });
}

bool SimulatedStream::waitUntilIdle(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Also true at once when no start has arrived yet, so wait for the start first if the end of a
    // run is meant.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !streaming_; });
}

}  // namespace kivtest
