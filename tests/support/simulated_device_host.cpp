// Runs a host program against a simulated device: starts the device on 127.0.0.1 (it
// answers the connect probes and the system mode query), runs the program with
// "127.0.0.1:<port>" appended to its arguments, and exits with the program's status.
//   kiv_simulated_device_host [options] program [arguments...]
//   --discovery 127.x.y.z  also answers discovery requests at that loopback address with
//                          the default discovery record
//   --raw                  streams raw data after a start: 50 samples every 5 ms (10000
//                          samples a second) until the stop
//   --spectrum             answers the spectrum start and streams a spectrum every 20 ms
//                          until the stop: 850 lines valued 0, 1, 2, ... in three fragments,
//                          its two header values the low and high halves of the
//                          resolution code that the start carried
//   --history              holds the example history, with no drift to correct, and the
//                          counters and parameter records that go with it
// Only inside the private network namespace (tests/support/run_in_netns.sh).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/discovery_responder.h"
#include "support/example_history.h"
#include "support/run_with_address.h"
#include "support/simulated_device.h"
#include "support/simulated_stream.h"

namespace {

constexpr uint16_t kSetMode = 34;
constexpr uint16_t kDoMeasure = 50;
constexpr uint16_t kSetMeasureFir = 52;
constexpr uint16_t kSelectProtocol = 63;
constexpr uint16_t kSpectrum = 201;
constexpr uint16_t kSupervise = 1;
constexpr uint16_t kSpectrumMode = 1;

uint32_t littleEndian(const kivtest::Bytes& bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size && offset + i < bytes.size(); ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
    return value;
}

// The spectrum side: a measurement runs from a MSG_DO_MEASURE of the spectrum mode on the
// current connection until a later MSG_SET_MODE Supervise. It watches the device's log
// rather than its frame observer, which the raw-data stream already holds.
class SpectrumSender {
public:
    explicit SpectrumSender(kivtest::SimulatedDevice& device) : device_(device) {
        for (uint16_t id : {kSetMode, kSetMeasureFir, kSelectProtocol})
            device_.always(id, 0, kivtest::Action::ack(id, 0, 0));
        for (uint16_t index = 0; index < 4; ++index)
            device_.always(kDoMeasure, index, kivtest::Action::ack(kDoMeasure, index, 0));
        thread_ = std::thread([this] { run(); });
    }
    ~SpectrumSender() {
        quit_ = true;
        thread_.join();
    }
    SpectrumSender(const SpectrumSender&) = delete;
    SpectrumSender& operator=(const SpectrumSender&) = delete;

private:
    // The start of the measurement under way, if one is.
    std::optional<kivtest::LoggedFrame> runningStart() const {
        std::optional<kivtest::LoggedFrame> start;
        for (const kivtest::LoggedFrame& f : device_.frames()) {
            if (f.id == kDoMeasure && littleEndian(f.payload, 0, 2) == kSpectrumMode)
                start = f;
            else if (f.id == kSetMode && littleEndian(f.payload, 0, 2) == kSupervise)
                start.reset();
        }
        if (start && start->connection != device_.connectionCount()) start.reset();
        return start;
    }
    void run() {
        while (!quit_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (const std::optional<kivtest::LoggedFrame> start = runningStart()) {
                const float low = static_cast<float>(littleEndian(start->payload, 12, 4));
                const float high = static_cast<float>(littleEndian(start->payload, 16, 2));
                device_.sendToClient(spectrum(low, high));
            }
        }
    }
    static kivtest::Bytes spectrum(float header1, float header2) {
        const std::vector<size_t> sizes = {400, 400, 50};
        kivtest::Bytes bytes;
        float line = 0;
        for (size_t n = 0; n < sizes.size(); ++n) {
            std::vector<float> values;
            for (size_t i = 0; i < sizes[n]; ++i) values.push_back(line++);
            const kivtest::Bytes fragment = kivtest::frames::frame(
                kSpectrum, 0,
                kivtest::frames::spectrumFragment(static_cast<uint8_t>(n), static_cast<uint8_t>(sizes.size()), values,
                                                  header1, header2));
            bytes.insert(bytes.end(), fragment.begin(), fragment.end());
        }
        return bytes;
    }

    kivtest::SimulatedDevice& device_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--discovery 127.x.y.z] [--raw] [--spectrum] [--history] program [arguments...]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const char* discoveryAddress = nullptr;
    bool raw = false, spectrum = false, history = false;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        const std::string option = argv[first];
        if (option == "--discovery" && first + 1 < argc)
            discoveryAddress = argv[++first];
        else if (option == "--raw")
            raw = true;
        else if (option == "--spectrum")
            spectrum = true;
        else if (option == "--history")
            history = true;
        else
            return usage(argv[0]);
    }
    if (argc <= first) return usage(argv[0]);
    if (!kivtest::insidePrivateNetwork()) {
        std::fprintf(stderr, "%s: runs only inside the private network namespace\n", argv[0]);
        return 77;  // a test runner's "skipped"
    }
    // The history's answers call into it: it outlives the device.
    kivtest::ExampleHistoryDevice exampleHistory;
    kivtest::SimulatedDevice device;
    device.always(19, 0, kivtest::Action::record(18, 0, kivtest::Bytes(108, 0)));
    device.always(35, 0, kivtest::Action::record(34, 0, kivtest::Bytes{2, 0, 0, 0}));
    if (history) {
        exampleHistory.withoutDrift();
        exampleHistory.answer(device);
        exampleHistory.store.install(device);
    }
    std::unique_ptr<kivtest::SimulatedStream> stream;
    if (raw) {
        kivtest::StreamScript script;
        script.samplesPerDatagram = 50;
        script.intervalUs = 5000;
        stream = std::make_unique<kivtest::SimulatedStream>(device, script);
    }
    std::unique_ptr<SpectrumSender> spectra;
    if (spectrum) spectra = std::make_unique<SpectrumSender>(device);

    std::unique_ptr<kivtest::DiscoveryResponder> responder;
    if (discoveryAddress) {
        responder = std::make_unique<kivtest::DiscoveryResponder>(
            discoveryAddress, std::vector<kivtest::DiscoveryResponder::Answer>{{kivtest::DiscoveryRecord().encode(), 0}});
        if (!responder->ok()) {
            std::fprintf(stderr, "%s: cannot answer discovery at %s\n", argv[0], discoveryAddress);
            return 2;
        }
    }

    return kivtest::runWithAddress(argv + first, argc - first, "127.0.0.1:" + std::to_string(device.port()));
}
