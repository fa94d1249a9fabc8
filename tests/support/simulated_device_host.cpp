// Runs a host program against a simulated device: starts the device on 127.0.0.1 (it
// answers the connect probes and the system mode query), runs the program with
// "127.0.0.1:<port>" appended to its arguments, and exits with the program's status.
//   kiv_simulated_device_host [--discovery 127.x.y.z] program [arguments...]
// --discovery also answers discovery requests at that loopback address with the default
// discovery record. Only inside the private network namespace (tests/support/run_in_netns.sh).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/discovery_responder.h"
#include "support/simulated_device.h"

int main(int argc, char** argv) {
    int first = 1;
    const char* discoveryAddress = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--discovery") == 0) {
        discoveryAddress = argv[2];
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--discovery 127.x.y.z] program [arguments...]\n", argv[0]);
        return 2;
    }
    if (!kivtest::insidePrivateNetwork()) {
        std::fprintf(stderr, "%s: runs only inside the private network namespace\n", argv[0]);
        return 77;  // a test runner's "skipped"
    }
    kivtest::SimulatedDevice device;
    device.always(19, 0, kivtest::Action::record(18, 0, kivtest::Bytes(108, 0)));
    device.always(35, 0, kivtest::Action::record(34, 0, kivtest::Bytes{2, 0, 0, 0}));

    std::unique_ptr<kivtest::DiscoveryResponder> responder;
    if (discoveryAddress) {
        responder = std::make_unique<kivtest::DiscoveryResponder>(
            discoveryAddress, std::vector<kivtest::DiscoveryResponder::Answer>{{kivtest::DiscoveryRecord().encode(), 0}});
        if (!responder->ok()) {
            std::fprintf(stderr, "%s: cannot answer discovery at %s\n", argv[0], discoveryAddress);
            return 2;
        }
    }

    const std::string address = "127.0.0.1:" + std::to_string(device.port());
    std::vector<char*> arguments(argv + first, argv + argc);
    arguments.push_back(const_cast<char*>(address.c_str()));
    arguments.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        ::execvp(arguments[0], arguments.data());
        std::perror("execvp");
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
