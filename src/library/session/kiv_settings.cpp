// The session's device-settings operations: IP settings, counters, clock and history,
// object names and limits. Each runs one command and waits for it.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_adjust_time.h"
#include "session/commands/kiv_cmd_read_counter_values.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/kiv_cmd_read_object_name.h"
#include "session/commands/kiv_cmd_read_object_warning_damage.h"
#include "session/commands/kiv_cmd_reset_counter.h"
#include "session/commands/kiv_cmd_reset_history.h"
#include "session/commands/kiv_cmd_synchronize_date_and_time.h"
#include "session/commands/kiv_cmd_write_ip_settings.h"
#include "session/kiv.h"

namespace kivUtilities {

std::pair<Result, IKiv::IpSettings> CKiv::ipSettings(bool fieldbusConnection, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdReadIpSettings>(stack_.get(), fieldbusConnection);
    const uint32_t code = runOwnCommand(command, std::move(wait));
    if (code != 0) return {Result(code), IpSettings()};
    return {Result(0), command->settings};
}

Result CKiv::setIpSettings(bool fieldbusConnection, const IpSettings& settings, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdWriteIpSettings>(stack_.get(), settings, fieldbusConnection);
    const uint32_t code = runOwnCommand(command, std::move(wait));
    // The address the host gave the device: a later reboot may find it there.
    const ByteArray& written = command->writtenRecord;
    if (code == 0 && written.size() >= 4) {
        uint32_t offset = communicationRecord::kAddress;
        const uint32_t address = ByteArray::readUInt32(written, offset);
        if (address != 0) noteAddressSetByHost(CKivCmdReadIpSettings::ipToString(address));
    }
    return Result(code);
}

std::pair<Result, std::map<uint8_t, uint32_t>> CKiv::counterValues(WaitFunction wait) {
    auto command = std::make_shared<CKivCmdReadCounterValues>(stack_.get());
    const uint32_t code = runOwnCommand(command, std::move(wait));
    if (code != 0) {
        KIV_TRACE(trace::kError, "kivUtilities::CKiv::counterValues",
                  "Retrieving counter values failed " + std::to_string(code));
        return {Result(code), std::map<uint8_t, uint32_t>()};
    }
    return {Result(0), command->counterValues};
}

Result CKiv::setCounterValues(const std::map<int16_t, uint32_t>& values, WaitFunction wait) {
    return Result(runOwnCommand(std::make_shared<CKivCmdResetCounter>(stack_.get(), values), std::move(wait)));
}

Result CKiv::resetHistory(const bool& setDateAndTime, WaitFunction wait) {
    return Result(runOwnCommand(std::make_shared<CKivCmdResetHistory>(stack_.get(), setDateAndTime), std::move(wait)));
}

Result CKiv::synchronizeDateAndTime(WaitFunction wait) {
    return Result(runOwnCommand(std::make_shared<CKivCmdSynchronizeDateAndTime>(stack_.get()), std::move(wait)));
}

Result CKiv::synchronizeTime(WaitFunction wait) {
    return Result(runOwnCommand(std::make_shared<CKivCmdAdjustTime>(stack_.get()), std::move(wait)));
}

std::pair<Result, std::string> CKiv::objectName(uint8_t objectNumber, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdReadObjectName>(stack_.get(), objectNumber);
    const uint32_t code = runOwnCommand(command, std::move(wait));
    if (code != 0) return {Result(code), std::string()};
    return {Result(0), command->objectName};
}

std::tuple<Result, float, float> CKiv::objectWarningDamage(uint8_t objectNumber, WaitFunction wait) {
    auto command = std::make_shared<CKivCmdReadObjectWarningDamage>(stack_.get(), objectNumber);
    const uint32_t code = runOwnCommand(command, std::move(wait));
    if (code != 0) return {Result(code), 0.0f, 0.0f};
    return {Result(0), command->warning, command->damage};
}

}  // namespace kivUtilities
