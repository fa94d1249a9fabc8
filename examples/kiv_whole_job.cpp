// The library's whole job in one program: find the device by a scan, connect, show its
// identity and IP settings, read its parameter set into a .mirl file, record a few seconds
// of raw data of one channel into a CSV and a Zarn file, read its history into a CSV file,
// and tell where each file went.
//   kiv_whole_job [-o directory] [host:port]
// The scan asks only the given host (never a broadcast address). Without an address the
// program plays the device itself on 127.0.0.1 in this process; run it inside a private
// network namespace then (tests/support/run_in_netns.sh).
// Exit status: 0 done, 1 a step failed, 2 bad arguments, 3 no device answered the scan.
#include <kivUtilities/kivUtilities.h>

#include "host_address.h"
#include "played_device.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using kivUtilities::Result;

constexpr uint8_t kChannel = 1;
constexpr uint32_t kRate = 10000;  // Hz
constexpr uint64_t kSeconds = 2;   // per raw-data file

bool failed(const char* step, const Result& result) {
    if (result.isOk()) return false;
    std::fprintf(stderr, "%s failed: %s %s\n", step, kivUtilities::resultCodeName(result.code()).c_str(),
                 result.text().c_str());
    return true;
}

int record(kivUtilities::ICore& core, kivUtilities::IKiv& kiv, int32_t format, const std::string& path) {
    std::unique_ptr<kivUtilities::IRawData> reader(core.createKivRawData(format));
    if (!reader) {
        std::fprintf(stderr, "the library created no raw-data reader\n");
        return 1;
    }
    if (format == 1) reader->setZarnParameters(kivUtilities::ZarnParameters("Whole job", "kiv_whole_job", "kivUtilities"));
    if (failed("recording raw data", reader->start(&kiv, kChannel, kRate, path, kRate * kSeconds))) return 1;
    std::printf("%-17s%s, %llu samples\n", format == 0 ? "raw data (CSV):" : "raw data (Zarn):", path.c_str(),
                static_cast<unsigned long long>(reader->numReceivedSamples()));
    return 0;
}

int wholeJob(kivUtilities::ICore& core, const std::string& host, uint16_t port, const std::string& stem) {
    std::unique_ptr<kivUtilities::IDeviceScanner> scanner(core.createDeviceScanner());
    if (!scanner) return 1;
    const auto scan = scanner->scan({host}, kivUtilities::WaitFunction());
    if (failed("scan", scan.first)) return 1;
    const kivUtilities::IDeviceScanner::KivInfo* found = nullptr;
    for (const auto& info : scan.second)
        if (info.ipAddress == host && info.port == port) found = &info;
    if (!found) {
        std::fprintf(stderr, "no device at %s:%u answered the scan (%zu answers)\n", host.c_str(),
                     static_cast<unsigned>(port), scan.second.size());
        return 3;
    }
    std::printf("found:           %s (%s) at %s:%u\n", found->hostname.c_str(), found->macAddress.c_str(),
                found->ipAddress.c_str(), static_cast<unsigned>(found->port));

    std::unique_ptr<kivUtilities::IKiv> kiv(core.createKiv());
    if (!kiv) return 1;
    // With UDP monitoring: the raw data arrive as datagrams.
    if (failed("connect", kiv->connect(found->ipAddress, found->port, true, kivUtilities::WaitFunction()))) return 1;
    std::printf("MAC address:     %s\n", kiv->macAddress().c_str());
    std::printf("serial number:   %s\n", kiv->serialNumber().c_str());
    std::printf("device type:     %s\n", kiv->deviceTypeAsString().c_str());
    std::printf("firmware:        %s %s\n", kiv->firmwareTypeAsString().c_str(), kiv->firmwareVersionAsString().c_str());
    const auto settings = kiv->ipSettings(kivUtilities::WaitFunction());
    if (failed("reading the IP settings", settings.first)) return 1;
    const kivUtilities::IKiv::IpSettings& ip = settings.second;
    std::printf("IP settings:     name '%s', %s, address %s, subnet mask %s, gateway %s, port %u\n", ip.name.c_str(),
                ip.dhcp ? "DHCP" : "fixed", ip.address.c_str(), ip.subnetMask.c_str(), ip.gateway.c_str(),
                static_cast<unsigned>(ip.port));

    const std::string parameters = stem + "_parameters.mirl";
    if (failed("reading the parameter set", kiv->readParameters(parameters, kivUtilities::WaitFunction()))) return 1;
    std::printf("parameter set:   %s\n", parameters.c_str());

    if (record(core, *kiv, 0, stem + "_raw.csv") != 0 || record(core, *kiv, 1, stem + "_raw.zarn") != 0) return 1;

    std::unique_ptr<kivUtilities::IHistoryReader> history(core.createKivHistoryReader());
    if (!history) return 1;
    if (failed("reading the history", history->read(kiv.get(), kivUtilities::WaitFunction()))) return 1;
    const std::string historyFile = stem + "_history.csv";
    if (failed("writing the history", history->writeToCsvFile(historyFile, kivUtilities::CsvParameters()))) return 1;
    std::printf("history:         %s\n", historyFile.c_str());
    return failed("disconnect", kiv->disconnect()) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = ".";
    std::string address;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-o" && i + 1 < argc)
            directory = argv[++i];
        else if (address.empty() && !argument.empty() && argument[0] != '-')
            address = argument;
        else {
            std::fprintf(stderr, "usage: %s [-o directory] [host:port]\n", argv[0]);
            return 2;
        }
    }
    std::string host;
    uint16_t port = 0;
    if (!address.empty() && !splitAddress(address, host, port)) {
        std::fprintf(stderr, "not a device address (host:port): %s\n", address.c_str());
        return 2;
    }
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    if (!core) {
        std::fprintf(stderr, "the library refused API version 0x%08X\n", kivUtilities::KIV_UTILITIES_API_VERSION);
        return 1;
    }
    core->setTraceLevel(0);
    core->setTraceFunction([](uint8_t, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

    std::unique_ptr<kivexample::PlayedDevice> played;
    if (address.empty()) {
        if (!kivexample::PlayedDevice::allowedHere()) {
            std::fprintf(stderr, "without an address, run inside a private network namespace "
                                 "(tests/support/run_in_netns.sh), where the simulated device may open its sockets\n");
            return 1;
        }
        try {
            played = std::make_unique<kivexample::PlayedDevice>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the simulated device did not start: %s\n", e.what());
            return 1;
        }
        if (!played->ok()) {
            std::fprintf(stderr, "the simulated device cannot bind 127.0.0.1 (run inside a private network namespace)\n");
            return 1;
        }
        host = "127.0.0.1";
        port = played->port();
        std::printf("no device address given: playing a simulated device on %s:%u\n", host.c_str(),
                    static_cast<unsigned>(port));
    }
    // New names for every run: no file is ever written over an existing one.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const int status = wholeJob(*core, host, port, directory + "/kiv_whole_job_" + stamp);
    core->setTraceFunction(nullptr);
    return status;
}
