// CKivCmdWriteConfigTesmar: writes a Tesmar setup to the device: finds the Tesmar raw-data
// subobject, switches to Setup mode, rewrites the sensor record, the sensor offsets and
// the records of the used inputs, writes the subobject "tesmar_raw" and returns to
// Supervise mode. Works on its own copy of the setup; execute runs on the command task.
#pragma once

#include <cstdint>
#include <string>

#include "kivUtilities/iparameters_tesmar.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdWriteConfigTesmar : public CAbstractKivCmd {
public:
    static constexpr uint16_t kSensor = 10;        // MSG_SET_SENSOR, requested with 11
    static constexpr uint16_t kAux = 14;           // MSG_SET_AUX
    static constexpr uint16_t kSensorOffset = 70;  // MSG_SET_SENSOROFFSET, requested with 71
    static constexpr size_t kSensorBytes = 92;

    CKivCmdWriteConfigTesmar(CKivCommStack* commStack, const IParametersTesmar::Setup& setup)
        : CAbstractKivCmd(commStack), setup(setup) {}
    ~CKivCmdWriteConfigTesmar() override = default;

    std::string name() const override { return "CKivCmdWriteConfigTesmar"; }
    uint32_t execute() override;

    // The payloads the command sends, from the setup (and the device's sensor record).
    static ByteArray sensorRecord(const IParametersTesmar::Setup& setup, const ByteArray& deviceRecord);
    static ByteArray sensorOffsets(const IParametersTesmar::Setup& setup);
    static ByteArray inputRecord(uint32_t mode);
    static ByteArray subobjectRecord(const IParametersTesmar::Setup& setup);

    int32_t subobjectIndex = 0;
    IParametersTesmar::Setup setup;

private:
    uint32_t writeRecord(uint16_t id, uint16_t index, ByteArray payload);
    uint32_t readSensorRecord(ByteArray& record);
};

}  // namespace kivUtilities
