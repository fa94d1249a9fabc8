// CKivCmdStartRawData and CKivCmdStopRawData: start and end the raw sample stream of one
// device channel. The start switches the device into streaming mode 3, announces the
// local UDP monitoring port (only on a connection with UDP monitoring) and sets the
// measurement with its rate divider; the stop switches back to Supervise.
// Built on the reader's thread; execute runs on the command runner's pool task.
#pragma once

#include <cstdint>
#include <string>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdStartRawData : public CAbstractKivCmd {
public:
    static constexpr uint32_t kBaseRate = 100000;
    // The device's divider goes up to 100: below 1000 Hz it would stream at a rate other
    // than the one by which the reader times the samples.
    static constexpr uint32_t kLowestRate = 1000;

    explicit CKivCmdStartRawData(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdStartRawData"; }
    uint32_t execute() override;

    // ERR_INVALID_ARGUMENT unless the channel is 1 to 4 and the rate divides 100000 with a
    // divider of at most 100; 0 otherwise. The reader checks before it touches any file.
    static uint32_t checkArguments(uint8_t channel, uint32_t sampleRate);
    // 100000 / rate, held to 1..100.
    static uint16_t rateDivider(uint32_t sampleRate);

    uint8_t channel = 0;
    uint32_t sampleRate = 0;

private:
    uint32_t sendMeasure(uint16_t mode, uint16_t divider);
};

class CKivCmdStopRawData : public CAbstractKivCmd {
public:
    explicit CKivCmdStopRawData(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdStopRawData"; }
    uint32_t execute() override;
};

}  // namespace kivUtilities
