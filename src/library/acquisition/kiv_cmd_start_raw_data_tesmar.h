// CKivCmdStartRawDataTesmar: switches on the Tesmar monitoring stream of a device running
// the Tesmar program: announces the library's UDP monitoring port, finds the device's
// Tesmar raw-data subobject and sets its monitoring bit.
// Built and read on the reader's thread; execute runs on the command task.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdStartRawDataTesmar : public CAbstractKivCmd {
public:
    static constexpr uint16_t kSetMonitoring = 44;
    static constexpr size_t kMonitoringBytes = 32;
    static constexpr uint32_t kFirstSubobjectBit = 48;

    explicit CKivCmdStartRawDataTesmar(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}
    ~CKivCmdStartRawDataTesmar() override = default;

    std::string name() const override { return "CKivCmdStartRawDataTesmar"; }
    uint32_t execute() override;

    // Index of the subobject the last search found; -1 for none.
    int32_t subobjectIndex = 0;
};

}  // namespace kivUtilities
