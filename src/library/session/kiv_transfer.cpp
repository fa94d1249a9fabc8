// The session's transfer operations: parameter sets read from and written to the device,
// and firmware updates. Each runs one command and waits for it.
#include <memory>
#include <string>
#include <utility>

#include "session/commands/kiv_cmd_read_parameters.h"
#include "session/commands/kiv_cmd_write_firmware_for_zj.h"
#include "session/commands/kiv_cmd_write_parameters.h"
#include "session/kiv.h"

namespace kivUtilities {

CKivCmdReadParameters* CKiv::createCmdReadParameters() {
    auto* command = new CKivCmdReadParameters(stack_.get());
    setupCommand(command);
    return command;
}

std::pair<Result, IKiv::Bytes> CKiv::readParameters(WaitFunction wait) {
    std::shared_ptr<CKivCmdReadParameters> command(createCmdReadParameters());
    const uint32_t code = runOwnCommand(command, std::move(wait));
    if (code != 0) return {Result(code), Bytes()};
    return {Result(0), Bytes(command->parameterSetBytes.begin(), command->parameterSetBytes.end())};
}

Result CKiv::readParameters(const std::string& fileName, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdReadParameters>(stack_.get());
    command->toFile = true;
    command->fileName = fileName;
    return Result(runOwnCommand(command, std::move(wait)));
}

Result CKiv::writeParameters(const Bytes& parameterFile, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdWriteParameters>(stack_.get());
    command->fromBytes = true;
    command->parameterSetBytes.assign(parameterFile.begin(), parameterFile.end());
    return Result(runOwnCommand(command, std::move(wait)));
}

Result CKiv::writeParameters(const std::string& fileName, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdWriteParameters>(stack_.get());
    command->fileName = fileName;
    return Result(runOwnCommand(command, std::move(wait)));
}

Result CKiv::writeFirmware(const std::string& fileName, WaitFunction wait) {
    return Result(runOwnCommand(std::make_shared<CKivCmdWriteFirmware_ForZJ>(stack_.get(), fileName), std::move(wait)));
}

}  // namespace kivUtilities
