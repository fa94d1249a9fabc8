// CKivCmdWriteMeasurementFirFilter: writes the measurement FIR filter (at most 111
// coefficients) with one MSG_SET_MEASURE_FIR. Runs alone or inside the spectrum start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdWriteMeasurementFirFilter : public CAbstractKivCmd {
public:
    static constexpr uint16_t kSetMeasureFir = 52;
    static constexpr size_t kMaxCoefficients = 111;
    static constexpr size_t kPayloadBytes = 224;

    explicit CKivCmdWriteMeasurementFirFilter(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}
    ~CKivCmdWriteMeasurementFirFilter() override = default;

    std::string name() const override { return "CKivCmdWriteMeasurementFirFilter"; }
    uint32_t execute() override;

    // More than 111: ERR_INVALID_ARGUMENT and the coefficients stay; else a copy, 0.
    uint32_t setFilterCoefficients(const std::vector<int16_t>& values);
    static ByteArray payload(const std::vector<int16_t>& coefficients);

    std::vector<int16_t> coefficients;
};

}  // namespace kivUtilities
