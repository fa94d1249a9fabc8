// CKivCmdStartSpectrum: puts one measurement channel into spectrum measurement: system
// mode 3, the channel's measurement off, the FIR filter, the port announcement, then the
// spectrum measurement with the reader's settings. CKivCmdStopSpectrum ends it by
// returning to Supervise mode. The reader fills the fields before the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

// The 20-byte MSG_DO_MEASURE payload of a spectrum measurement.
struct SpectrumMeasureSettings {
    uint16_t mode = 1;
    uint16_t flags = 0;
    float startFrequency = 0.0f;
    uint32_t resolutionLow = 1;
    uint16_t resolutionHigh = 1;

    ByteArray payload() const;
};

class CKivCmdStartSpectrum : public CAbstractKivCmd {
public:
    static constexpr uint16_t kDoMeasure = 50;
    static constexpr uint16_t kSpectrumMode = 3;

    explicit CKivCmdStartSpectrum(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}
    ~CKivCmdStartSpectrum() override = default;

    std::string name() const override { return "CKivCmdStartSpectrum"; }
    uint32_t execute() override;

    uint16_t channelIndex = 0;
    std::vector<int16_t> firFilter;
    SpectrumMeasureSettings measureSettings;

private:
    uint32_t failed(uint32_t code) const;
};

class CKivCmdStopSpectrum : public CAbstractKivCmd {
public:
    explicit CKivCmdStopSpectrum(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}
    ~CKivCmdStopSpectrum() override = default;

    std::string name() const override { return "CKivCmdStopSpectrum"; }
    uint32_t execute() override;
};

}  // namespace kivUtilities
