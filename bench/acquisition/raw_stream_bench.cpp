// Raw-data ingest and output.
// UDP ingest: 700-sample MSG_MEASURE_STREAM datagrams sent as fast as loopback takes them
// into a started reader with a no-op data function (the session's monitoring socket, its
// listener task, decoder, dispatcher and the reader's listener), beside a bare recv +
// frame decode + sample conversion loop on a socket set up the same way, in the same run;
// and the reader paced at ten times the device's highest rate, counting lost datagrams.
// Zarn output: the reader's writeZarn of 10 million samples beside a protobuf + zip of
// the same blocks. Opens sockets: run it through tests/support/run_in_netns.sh.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "RawData.pb.h"
#include "acquisition/raw_data_reader.h"
#include "protocol/frame_decoder.h"
#include "protocol/message_registry.h"
#include "support/raw_ping_pong.h"
#include "support/simulated_stream.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// The payload takes 8 + 2 * 700 = 1408 bytes. The count is also the divisor that turns received
// samples back into datagrams in report() and in the "dropped" counter, so the frame and those
// figures must change together.
constexpr uint16_t kSamples = 700;
constexpr int kBlast = 20000;  // datagrams per iteration

// Builds the payload the bare loop takes apart: a float scale at offset 0, the sample count at 4,
// a zero word at 6 and the 16-bit samples from offset 8. The largest sample is 699 * 41 = 28659,
// which stays below 32767, so none turns negative when read back as int16_t.
Bytes streamFrame() {
    Bytes payload;
    frames::putF32(payload, 2.0f);
    frames::putU16(payload, kSamples);
    frames::putU16(payload, 0);
    for (uint16_t i = 0; i < kSamples; ++i) frames::putU16(payload, static_cast<uint16_t>(i * 41));
    return frames::frame(203, 0, payload);
}

// Takes the port in host byte order. Port 0 lets the kernel choose a free one at bind, which
// getsockname then reveals.
sockaddr_in loopback(uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
}

// Sends `count` copies of the frame to the port, every `gapUs` (0: back to back).
void sendFrames(uint16_t port, int count, int gapUs) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from = loopback(0), to = loopback(port);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    // Built once and sent repeatedly, so the cost of composing the frame does not recur for each
    // datagram.
    const Bytes frame = streamFrame();
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (gapUs > 0) {
            // The deadline advances from the previous deadline, not from the current time. A late
            // wake-up therefore does not add up: the following sends go out early until the
            // schedule is met again, which holds the average rate.
            due += std::chrono::microseconds(gapUs);
            std::this_thread::sleep_until(due);
        }
    }
    ::close(fd);
}

// Waits until `received` stops growing for 100 ms; returns the time of its last change.
template <class Count>
std::chrono::steady_clock::time_point settle(Count received) {
    // Polls every 200 µs, so the returned time can trail the real last arrival by about that much.
    // If nothing arrives at all, the result is roughly the time of the call.
    uint64_t last = received();
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - changed < std::chrono::milliseconds(100)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const uint64_t now = received();
        if (now != last) {
            last = now;
            changed = std::chrono::steady_clock::now();
        }
    }
    // Returning the last change rather than the current time keeps the 100 ms of silence out of
    // the measured duration.
    return changed;
}

// Expects the samples and datagrams of one iteration. With 20000 sent and 13,300,000 samples
// received, the fraction is 13,300,000 / 14,000,000 = 0.95. Each call overwrites the counters, so
// the printed values belong to the last iteration.
void report(benchmark::State& state, uint64_t samples, uint64_t sent, double seconds) {
    state.counters["datagrams_per_s"] = static_cast<double>(samples / kSamples) / seconds;
    state.counters["received_fraction"] = static_cast<double>(samples) / static_cast<double>(sent * kSamples);
}

// The receiver thread lives across all iterations and publishes its progress only through
// `samples`. The main thread sends, waits for that count to settle and takes the difference from
// the count before the sends.
void BM_BareRecvDecodeLoop(benchmark::State& state) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    // The socket was bound to port 0, so the port to send to is known only after getsockname has
    // filled in `at`.
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    // The 100 ms receive timeout lets the thread look at `quit` again when no datagrams come.
    // Without it recv would block after the last one and join() would never return.
    timeval slice{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    CMessageRegistry registry;
    registry.registerMessages(0, 0x020B06);
    std::atomic<uint64_t> samples{0};
    std::atomic<bool> quit{false};
    std::thread receiver([&] {
        ByteArray buffer;
        uint8_t datagram[8192];
        float sink = 0;
        while (!quit.load()) {
            const ssize_t n = ::recv(fd, datagram, sizeof datagram, 0);
            // A timeout also ends up here, as -1, and leads back to the check of `quit`.
            if (n <= 0) continue;
            // Nothing in this loop clears the buffer; taking decoded bytes out of it is left to
            // the decoder.
            buffer.insert(buffer.end(), datagram, datagram + n);
            CFrameDecoder decoder(registry, buffer);
            for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext()) {
                float scale;
                std::memcpy(&scale, m.payload.data(), 4);
                // The count comes from the payload's length, not from its count field: (1408 - 8)
                // / 2 = 700.
                const size_t count = (m.payload.size() - 8) / 2;
                for (size_t i = 0; i < count; ++i) {
                    int16_t raw;
                    std::memcpy(&raw, m.payload.data() + 8 + 2 * i, 2);
                    // The scale is the value at full range: with a scale of 2.0, a raw 16384
                    // becomes 16384 * 2.0 / 32768 = 1.0.
                    sink += static_cast<float>(raw) * scale * (1.0f / 32768.0f);
                }
                // Added after the whole message is converted, so settle() sees only samples whose
                // work is done.
                samples.fetch_add(count);
            }
        }
        // Uses the sum, so that the compiler cannot drop the conversion loop as dead code.
        benchmark::DoNotOptimize(sink);
    });
    uint64_t sent = 0;
    for (auto _ : state) {
        const uint64_t before = samples.load();
        const auto begin = std::chrono::steady_clock::now();
        sendFrames(ntohs(at.sin_port), kBlast, 0);
        const auto end = settle([&] { return samples.load(); });
        sent += kBlast;
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        report(state, samples.load() - before, kBlast, std::chrono::duration<double>(end - begin).count());
    }
    (void)sent;
    // The order matters: the flag ends the loop, join waits out a recv that may still be running,
    // and only then is the descriptor closed.
    quit.store(true);
    receiver.join();
    ::close(fd);
}
BENCHMARK(BM_BareRecvDecodeLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A started reader with a no-op data function on a session with UDP monitoring.
struct StartedReader {
    // Members are destroyed in reverse order, so the reader goes before the session, and the
    // session before the stream and the device it talks to.
    SimulatedDevice device;
    // Optional because the stream needs a prepared script and is therefore built in the
    // constructor's body.
    std::optional<SimulatedStream> stream;
    CKiv session;
    CRawDataReader reader{0};
    bool ok = false;

    StartedReader() {
        device.always(19, 0, Action::record(18, 0, Bytes(108, 0)));
        StreamScript silent;
        // The device sends no data of its own, so the reader's count grows only from the datagrams
        // the benchmark sends.
        silent.sendsData = false;
        stream.emplace(device, silent);
        // The reader is started only if the connect succeeded; `ok` covers both steps and must be
        // checked before the run is used.
        ok = session.connect("127.0.0.1", device.port(), true, WaitFunction()) == Result(0) &&
             reader.start(&session, 1, 100000, [](int64_t, float) {}) == Result(0);
    }
    // Stops the reader while the session and device still exist, since members are destroyed only
    // after this body.
    ~StartedReader() { reader.stop(); }
};

void BM_ReaderUdpIngest(benchmark::State& state) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    StartedReader run;
    if (!run.ok) {
        state.SkipWithError("the reader did not start");
        return;
    }
    const int gapUs = static_cast<int>(state.range(0));
    const int count = gapUs == 0 ? kBlast : 1429;  // paced: one second at ten times 100 kHz
    for (auto _ : state) {
        // The reader's count runs on across iterations, so each one works with the difference from
        // this value.
        const uint64_t before = run.reader.numReceivedSamples();
        const auto begin = std::chrono::steady_clock::now();
        sendFrames(run.session.udpMonitoringPort(), count, gapUs);
        const auto end = settle([&] { return run.reader.numReceivedSamples(); });
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        const uint64_t got = run.reader.numReceivedSamples() - before;
        report(state, got, static_cast<uint64_t>(count), std::chrono::duration<double>(end - begin).count());
        // The division rounds down, so a datagram whose samples were only partly counted appears
        // as dropped. Loss is reported as a figure and does not fail the run.
        state.counters["dropped"] = static_cast<double>(count) - static_cast<double>(got / kSamples);
    }
}
// 0: back to back; 700: 1429 datagrams a second, ten times the device's 100 kHz.
BENCHMARK(BM_ReaderUdpIngest)->Arg(0)->Arg(700)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Zarn output ------------------------------------------------------------------------

constexpr size_t kZarnSamples = 10000000;
// Passed to the reader's start and to zarnBlockSize, so that both output benchmarks work at the
// same rate. The 10 µs timestamp step in tenMillion() corresponds to it and has to follow if it
// changes.
constexpr uint32_t kZarnRate = 100000;

CRawDataReader::Samples tenMillion() {
    CRawDataReader::Samples samples(kZarnSamples);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = {static_cast<int64_t>(1700000000000000 + 10 * i), static_cast<float>(i % 977) * 0.01f};
    return samples;
}

// The names are fixed, so a file from an earlier run may still be there; callers remove it before
// they write.
std::string scratchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("kiv_bench_") + name)).string();
}

void BM_ReaderWriteZarn10M(benchmark::State& state) {
    if (kivbench::refuseOutsideNamespace(state)) return;
    SimulatedDevice device;
    device.always(19, 0, Action::record(18, 0, Bytes(108, 0)));
    Bytes communication;
    frames::putU32(communication, 0x7F000001);
    communication.resize(52, 0);
    device.always(13, 0, Action::record(12, 0, communication));
    StreamScript silent;
    silent.sendsData = false;
    SimulatedStream stream(device, silent);
    CKiv session;
    if (session.connect("127.0.0.1", device.port(), true, WaitFunction()) != Result(0)) {
        state.SkipWithError("no session");
        return;
    }
    // Started and stopped once, so that the reader runs at the rate whose blocks it cuts.
    CRawDataReader reader(1);
    const std::string path = scratchPath("raw.zarn");
    std::filesystem::remove(path);
    if (reader.start(&session, 1, kZarnRate, path, IRawData::UnlimitedSamples) != Result(0) ||
        reader.stop() != Result(0)) {
        state.SkipWithError("no reader run");
        return;
    }
    // Built once before the loop, so generating the input is not measured.
    const CRawDataReader::Samples samples = tenMillion();
    for (auto _ : state) {
        // Removing the previous output and setting up the new file happen with the clock stopped;
        // only writeZarn is timed.
        state.PauseTiming();
        std::filesystem::remove(path);
        const Result begun = reader.initZarn(path, 1);
        state.ResumeTiming();
        if (begun != Result(0) || reader.writeZarn(samples, true) != Result(0)) {
            state.SkipWithError("writeZarn failed");
            break;
        }
    }
    std::filesystem::remove(path);
    // Counts 4 bytes per value and leaves the timestamps out: 40 MB per iteration. The protobuf
    // benchmark uses the same formula, which makes the two rates comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kZarnSamples * sizeof(float)));
}
BENCHMARK(BM_ReaderWriteZarn10M)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same 40 ms blocks as protobuf messages, in one zip member, with nothing else.
void BM_ProtobufZipOfTheSameBlocks(benchmark::State& state) {
    const CRawDataReader::Samples samples = tenMillion();
    const size_t block = CRawDataReader::zarnBlockSize(kZarnRate);
    const std::string path = scratchPath("baseline.zip");
    for (auto _ : state) {
        std::filesystem::remove(path);
        std::string track;
        Zarn::RawData message;
        for (size_t first = 0; first < samples.size(); first += block) {
            // The message is reused, and without Clear() each block would also carry the values of
            // the blocks before it. Clearing keeps its allocated memory for the next round.
            message.Clear();
            // Cuts the last block short when the samples do not divide evenly. A 40 ms block at
            // 100 kHz is 4000 samples, which gives 2500 full blocks here.
            const size_t end = std::min(samples.size(), first + block);
            for (size_t i = first; i < end; ++i) message.add_values(samples[i].value);
            track += message.SerializeAsString();
        }
        int error = 0;
        // ZIP_EXCL makes the open fail if the file exists, which is why it is removed at the start
        // of each iteration.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        // The final 0 leaves ownership of the bytes with `track`, which must stay alive until
        // zip_close, because that is where libzip reads, compresses and writes them.
        zip_source_t* source = zip_source_buffer(archive, track.data(), track.size(), 0);
        zip_file_add(archive, "Track_1_1", source, ZIP_FL_OVERWRITE);
        zip_close(archive);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kZarnSamples * sizeof(float)));
}
BENCHMARK(BM_ProtobufZipOfTheSameBlocks)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
