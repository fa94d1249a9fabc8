// Plays the whole-job programs' simulated device in a process of its own and runs a host
// program against it by address, as it would run against a real device:
//   kiv_play_device program [arguments...]
// runs the program with "127.0.0.1:<port>" appended and exits with its status. Only inside
// a private network namespace (tests/support/run_in_netns.sh).
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "played_device.h"
#include "support/run_with_address.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s program [arguments...]\n", argv[0]);
        return 2;
    }
    if (!kivexample::PlayedDevice::allowedHere()) {
        std::fprintf(stderr, "%s: runs only inside a private network namespace (tests/support/run_in_netns.sh)\n",
                     argv[0]);
        return 1;
    }
    std::unique_ptr<kivexample::PlayedDevice> device;
    try {
        device = std::make_unique<kivexample::PlayedDevice>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the simulated device did not start: %s\n", argv[0], e.what());
        return 1;
    }
    if (!device->ok()) {
        std::fprintf(stderr, "%s: the simulated device cannot bind 127.0.0.1\n", argv[0]);
        return 1;
    }
    return kivtest::runWithAddress(argv + 1, argc - 1, "127.0.0.1:" + std::to_string(device->port()));
}
