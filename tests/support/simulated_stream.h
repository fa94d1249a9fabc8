// SimulatedStream: the raw-data stream side of a SimulatedDevice. It acknowledges the
// stream requests (MSG_SET_MODE, MSG_DO_MEASURE, MSG_SELECT_PROTOCOL), remembers the port
// that MSG_SELECT_PROTOCOL announces, and after the starting MSG_DO_MEASURE (word 0 = 4)
// sends MSG_MEASURE_STREAM frames (id 203, index = the channel's) as UDP datagrams to
// 127.0.0.1:<announced port>, or on the TCP connection when no port was announced, until
// MSG_SET_MODE Supervise arrives or the script's count is sent. Frames are encoded from
// the protocol's byte tables, not by the library.
// One sender thread; every public call may come from any test thread. Destroy it before
// its device. Use it only inside the test's private network namespace.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/simulated_device.h"

namespace kivtest {

struct StreamScript {
    uint16_t samplesPerDatagram = 100;
    float scale = 2.0f;
    // Sample n of the stream (counted over every datagram made, sent or dropped).
    std::function<int16_t(uint64_t n)> pattern = [](uint64_t n) { return static_cast<int16_t>(n % 2000) - 1000; };
    int intervalUs = 1000;  // between datagrams; 0 sends as fast as the socket takes them
    uint64_t count = 0;     // datagrams to make; 0 until the stop
    int startDelayMs = 200; // after the acknowledged start, so that the reader listens
    // Every k-th datagram (k = 1, 2, ... counted from 1; 0: none) is dropped, sent twice,
    // or sent after the one that follows it.
    uint32_t dropEvery = 0;
    uint32_t duplicateEvery = 0;
    uint32_t reorderEvery = 0;
    // False: the start is acknowledged and nothing is sent.
    bool sendsData = true;
    // Written into the count field in place of the true count (the samples stay).
    std::optional<uint16_t> craftedCount;
};

class SimulatedStream {
public:
    explicit SimulatedStream(SimulatedDevice& device, StreamScript script = StreamScript());
    ~SimulatedStream();
    SimulatedStream(const SimulatedStream&) = delete;
    SimulatedStream& operator=(const SimulatedStream&) = delete;

    // For the next start.
    void setScript(StreamScript script);

    // The port of the last MSG_SELECT_PROTOCOL; 0 before one.
    uint16_t announcedPort() const;
    bool streaming() const;
    // Frames put on the wire (duplicates counted) and the samples they carried.
    uint64_t sentDatagrams() const;
    uint64_t sentSamples() const;
    // Datagrams made, dropped ones included.
    uint64_t madeDatagrams() const;
    std::optional<Clock::time_point> lastSendTime() const;
    bool waitForSent(uint64_t datagrams, int timeoutMs) const;
    // True once the run began by the last start is over (stopped or its count sent).
    bool waitUntilIdle(int timeoutMs) const;

private:
    void observe(uint16_t id, uint16_t index, const Bytes& payload);
    void run();
    Bytes makeFrame(const StreamScript& script);  // under mutex_
    void put(const Bytes& frame, uint16_t port, int udp, uint16_t samples);

    SimulatedDevice& device_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    StreamScript script_;
    StreamScript running_;
    uint16_t port_ = 0;
    uint16_t index_ = 0;
    uint64_t generation_ = 0;  // bumped by every start and stop
    bool streaming_ = false;
    bool quit_ = false;
    uint64_t sent_ = 0;
    uint64_t sentSamples_ = 0;
    uint64_t made_ = 0;
    uint64_t nextSample_ = 0;
    std::optional<Clock::time_point> lastSend_;
    std::thread thread_;
};

}  // namespace kivtest
