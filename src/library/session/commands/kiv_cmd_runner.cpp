#include "session/commands/kiv_cmd_runner.h"

#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"

namespace kivUtilities {

CKivCmdRunner::~CKivCmdRunner() { terminateAsyncCommand(); }

uint32_t CKivCmdRunner::executeCommandAsync(std::shared_ptr<CAbstractKivCmd>& command, CompletionFunction completion) {
    const char* f = "CKivCmdRunner::executeCommandAsync";
    if (!command) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    // A command without a stack has no connection either.
    if (command->requiresConnection() && (!command->commStack || !command->commStack->isInitialized())) {
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_NOT_CONNECTED);
        return ResultCode::ERR_NOT_CONNECTED;
    }
    std::shared_ptr<CAbstractKivCmd> previous;
    std::lock_guard<std::mutex> lock(mutex_);
    if (command_ && command_->isRunning()) {
        KIV_TRACE(trace::kError, f,
                  "Launching async command '" + command->name() + "' currently not possible - '" + command_->name() +
                      "' still running.");
        KIV_TRACE_ERROR_CODE(f, ResultCode::ERR_NOT_POSSIBLE);
        return ResultCode::ERR_NOT_POSSIBLE;
    }
    previous = std::move(command_);
    command_ = command;
    KIV_TRACE(trace::kInformation, f, "Launching async command '" + command->name() + "'");
    return command_->executeAsync(std::move(completion));
}

void CKivCmdRunner::terminateAsyncCommand() {
    std::shared_ptr<CAbstractKivCmd> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held = command_;
    }
    if (!held) return;
    held->terminate();
    // From a receive thread terminate does not wait; the command must stay alive until
    // its task has ended, so it stays held.
    if (held->commStack && held->commStack->isReceiveThread()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (command_ == held) command_.reset();
}

}  // namespace kivUtilities
