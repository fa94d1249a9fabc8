// The library's main job in one program: record a few seconds of raw data of one channel
// into a CSV file and a Zarn file, and tell where they went and how many samples each
// holds.
//   kiv_capture [-o directory] [host:port]
// Without an address it plays the device itself: a simulated device on 127.0.0.1 in this
// process (run it inside a private network namespace, tests/support/run_in_netns.sh).
#include <kivUtilities/kivUtilities.h>

#include "host_address.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "support/simulated_device.h"
#include "support/simulated_stream.h"

namespace {

constexpr uint8_t kChannel = 1;
constexpr uint32_t kRate = 10000;  // Hz
constexpr uint64_t kSeconds = 2;   // per file

// A device on 127.0.0.1 that answers the connect probes and the address query and
// streams 100 samples every 10 ms (10 kHz) after each start.
struct PlayedDevice {
    kivtest::SimulatedDevice device;
    std::optional<kivtest::SimulatedStream> stream;

    PlayedDevice() {
        device.always(19, 0, kivtest::Action::record(18, 0, kivtest::Bytes(108, 0)));
        kivtest::Bytes communication;
        kivtest::frames::putU32(communication, 0x7F000001);  // 127.0.0.1
        communication.resize(52, 0);
        device.always(13, 0, kivtest::Action::record(12, 0, communication));
        kivtest::StreamScript script;
        script.samplesPerDatagram = 100;
        script.intervalUs = 10000;
        script.pattern = [](uint64_t n) { return static_cast<int16_t>((n * 97) % 20000) - 10000; };
        stream.emplace(device, script);
    }
};

int record(kivUtilities::ICore& core, kivUtilities::IKiv& kiv, uint32_t format, const std::string& path) {
    std::unique_ptr<kivUtilities::IRawData> reader(core.createKivRawData(static_cast<int32_t>(format)));
    if (!reader) {
        std::fprintf(stderr, "the library created no reader\n");
        return 1;
    }
    if (format == 1) reader->setZarnParameters(kivUtilities::ZarnParameters("Capture", "kiv_capture", "kivUtilities"));
    const kivUtilities::Result result = reader->start(&kiv, kChannel, kRate, path, kRate * kSeconds);
    if (!result.isOk()) {
        std::fprintf(stderr, "recording %s failed: %s\n", path.c_str(),
                     kivUtilities::resultCodeName(result.code()).c_str());
        return 1;
    }
    std::printf("%s: %s, %llu samples\n", format == 0 ? "CSV " : "Zarn", path.c_str(),
                static_cast<unsigned long long>(reader->numReceivedSamples()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = ".";
    std::string address;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-o" && i + 1 < argc)
            directory = argv[++i];
        else if (address.empty() && argument[0] != '-')
            address = argument;
        else {
            std::fprintf(stderr, "usage: %s [-o directory] [host:port]\n", argv[0]);
            return 2;
        }
    }
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    if (!core) return 1;
    core->setTraceLevel(0);
    core->setTraceFunction([](uint8_t, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

    std::unique_ptr<PlayedDevice> played;
    std::string host;
    uint16_t port = 0;
    if (address.empty()) {
        played = std::make_unique<PlayedDevice>();
        host = "127.0.0.1";
        port = played->device.port();
        std::printf("no device address given: playing a simulated device on %s:%u\n", host.c_str(),
                    static_cast<unsigned>(port));
    } else if (!splitAddress(address, host, port)) {
        std::fprintf(stderr, "not a device address (host:port): %s\n", address.c_str());
        return 2;
    }

    std::unique_ptr<kivUtilities::IKiv> kiv(core->createKiv());
    const kivUtilities::Result connected = kiv->connect(host, port, true, kivUtilities::WaitFunction());
    if (!connected.isOk()) {
        std::fprintf(stderr, "connect to %s:%u failed: %s\n", host.c_str(), static_cast<unsigned>(port),
                     kivUtilities::resultCodeName(connected.code()).c_str());
        return 1;
    }
    // New names for every run: the Zarn file is never written over an existing one.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const std::string stem = directory + "/kiv_capture_" + stamp;
    int status = record(*core, *kiv, 0, stem + ".csv");
    if (status == 0) status = record(*core, *kiv, 1, stem + ".zarn");
    kiv->disconnect();
    return status;
}
