// CKivCmdRunner: starts a connection's commands, one at a time: refuses a command that
// needs a connection the stack does not have, and any command while the one it holds
// still runs; keeps the command it started last and can terminate it.
// Called from the session's thread; a mutex makes the check-and-start one step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdRunner {
public:
    using CompletionFunction = CAbstractKivCmd::CompletionFunction;

    CKivCmdRunner() = default;
    // Terminates and waits for a command still held.
    ~CKivCmdRunner();
    CKivCmdRunner(const CKivCmdRunner&) = delete;
    CKivCmdRunner& operator=(const CKivCmdRunner&) = delete;

    // 0 when started: the completion is then called once, on the pool task, with the
    // command's result. 0x83000002 without a connection (or without a stack), 0x80000017
    // while the held command runs: the completion is then never called.
    uint32_t executeCommandAsync(std::shared_ptr<CAbstractKivCmd>& command, CompletionFunction completion);
    // Terminates the held command, waits for its pool task and releases it. From a
    // receive thread of the connection the command is only terminated (see
    // CAbstractKivCmd::terminate) and stays held until the next start.
    void terminateAsyncCommand();

private:
    std::mutex mutex_;  // guards command_ only; never held while waiting for a task
    std::shared_ptr<CAbstractKivCmd> command_;
};

}  // namespace kivUtilities
