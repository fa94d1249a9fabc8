// A host in a few lines: obtain the root interface, receive the library's trace lines and
// print its versions. Given a device address ("host:port"), it also connects to the device
// and prints its identity and system mode:
//   kiv_example_host [host:port]
#include <kivUtilities/kivUtilities.h>

#include "host_address.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Returns the program's exit status: 2 for an address that does not parse, 1 for a failed step, 0
// only when the closing disconnect succeeds too. The session belongs to the unique_ptr, so the
// early returns release it without calling disconnect.
int showDevice(kivUtilities::ICore& core, const std::string& address) {
    std::string host;
    uint16_t port = 0;
    // Splits at the last colon and leaves host and port unset on failure; "kiv:70000" is refused
    // because the port exceeds 65535.
    if (!splitAddress(address, host, port)) {
        std::fprintf(stderr, "not a device address (host:port): %s\n", address.c_str());
        return 2;
    }
    std::unique_ptr<kivUtilities::IKiv> kiv(core.createKiv());
    if (!kiv) {
        std::fprintf(stderr, "the library created no session\n");
        return 1;
    }
    // Set before connect, so that the function is already in place while connect runs.
    kiv->setProgressFunction([](int8_t percent) { std::printf("progress %d %%\n", percent); });
    const kivUtilities::Result connected = kiv->connect(host, port, kivUtilities::WaitFunction());
    if (!connected.isOk()) {
        std::fprintf(stderr, "connect to %s failed: %s\n", address.c_str(),
                     kivUtilities::resultCodeName(connected.code()).c_str());
        return 1;
    }
    std::printf("device:          %s (%s firmware %s, board revision %u)\n", kiv->deviceTypeAsString().c_str(),
                kiv->firmwareTypeAsString().c_str(), kiv->firmwareVersionAsString().c_str(),
                static_cast<unsigned>(kiv->boardRevision()));
    std::printf("serial number:   %s\n", kiv->serialNumber().c_str());
    std::printf("MAC address:     %s\n", kiv->macAddress().c_str());
    std::printf("production code: %s\n", kiv->productionCode().c_str());
    // A pair of result and value: the mode in second is used only after first has been checked.
    const auto mode = kiv->systemMode(kivUtilities::WaitFunction());
    if (!mode.first.isOk()) {
        std::fprintf(stderr, "system mode query failed: %s\n", kivUtilities::resultCodeName(mode.first.code()).c_str());
        return 1;
    }
    // The number is printed beside the word, so a mode of 5 still shows as "5 (other)".
    std::printf("system mode:     %u (%s)\n", static_cast<unsigned>(mode.second),
                mode.second == 1 ? "Supervise" : mode.second == 2 ? "Setup" : "other");
    return kiv->disconnect().isOk() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    if (!core) {
        std::fprintf(stderr, "GetKIVUtilitiesAPI refused API version 0x%08X\n",
                     kivUtilities::KIV_UTILITIES_API_VERSION);
        return 1;
    }

    // Captured by reference below, so it must outlive the registration of the trace function.
    int lines = 0;
    // Trace lines arrive on this thread, the one that registered the function.
    core->setTraceFunction([&lines](uint8_t level, const std::string& text) {
        ++lines;
        std::printf("trace [%u] %s\n", static_cast<unsigned>(level), text.c_str());
    });

    std::printf("library version: %s\n", core->libraryVersionAsString().c_str());
    std::printf("API version:     %s\n", core->apiVersionAsString().c_str());
    std::printf("timeOut is:      %s\n",
                core->notificationCodeToString(kivUtilities::ResultCode::ERR_TIME_OUT).c_str());

    // Runs while the trace function is still registered, so lines traced during the device session
    // count too.
    const int deviceResult = argc > 1 ? showDevice(*core, argv[1]) : 0;

    // Unregistered before main returns, because the lambda refers to the local counter.
    core->setTraceFunction(nullptr);
    // Takes precedence over the device result: a status of 2 becomes 1 when nothing was traced.
    if (lines == 0) {
        std::fprintf(stderr, "no trace line arrived\n");
        return 1;
    }
    return deviceResult;
}
