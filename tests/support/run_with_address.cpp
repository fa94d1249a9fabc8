/*
 * Starts a program in a child process with one more argument, blocks until it ends and turns its
 * wait status into a plain number.
 */
#include "support/run_with_address.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace kivtest {

int runWithAddress(char** arguments, int count, const std::string& address) {
    // Only pointers are copied, so the strings must outlive the exec.
    std::vector<char*> argv(arguments, arguments + count);
    argv.push_back(const_cast<char*>(address.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);  // the child must not print the caller's buffered output again
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        // Reached only when the exec failed.
        std::perror("execvp");
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace kivtest
