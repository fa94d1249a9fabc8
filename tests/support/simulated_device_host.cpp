// Runs a host program against a simulated device: starts the device on 127.0.0.1 (it
// answers the connect probes and the system mode query), runs the program with
// "127.0.0.1:<port>" appended to its arguments, and exits with the program's status.
// Only inside the private network namespace (tests/support/run_in_netns.sh).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/simulated_device.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s program [arguments...]\n", argv[0]);
        return 2;
    }
    if (!kivtest::insidePrivateNetwork()) {
        std::fprintf(stderr, "%s: runs only inside the private network namespace\n", argv[0]);
        return 2;
    }
    kivtest::SimulatedDevice device;
    device.always(19, 0, kivtest::Action::record(18, 0, kivtest::Bytes(108, 0)));
    device.always(35, 0, kivtest::Action::record(34, 0, kivtest::Bytes{2, 0, 0, 0}));

    const std::string address = "127.0.0.1:" + std::to_string(device.port());
    std::vector<char*> arguments(argv + 1, argv + argc);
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
