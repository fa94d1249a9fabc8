#include "session/commands/setup_mode.h"

#include "core/trace.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

uint32_t leaveSetupAfterFailure(CAbstractKivCmd& command, uint32_t failure) {
    if (command.isTerminated()) return failure;
    const uint16_t mode = CAbstractKivCmd::kModeSupervise;
    const RawMessage request(34, 0, ByteArray{static_cast<uint8_t>(mode & 0xFF), static_cast<uint8_t>(mode >> 8), 0, 0});
    CAbstractKivCmd::ExchangeResult answer =
        command.sendAndWaitForMatchingResponse(request, 0, false, command.responseTimeout);
    if (answer.second != 0 || answer.first.id != 0 || answer.first.ackCode() != 0)
        KIV_TRACE(trace::kWarning, "leaveSetupAfterFailure",
                  "while executing " + command.name() + " - the device could not be returned to Supervise mode");
    return failure;
}

}  // namespace kivUtilities
