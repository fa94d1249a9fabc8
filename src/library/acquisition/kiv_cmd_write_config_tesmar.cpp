/*
 * Turns a Setup into device records and sends them in a fixed order. execute checks the device
 * program and picks the target subobject before it enters Setup mode; the static builders only
 * fill byte arrays, while writeRecord and readSensorRecord do the exchanges. Sensor data is merged
 * into the record the device already holds, the other records are built up from zeros. A failed
 * write ends the run with its code.
 */
#include "acquisition/kiv_cmd_write_config_tesmar.h"

#include <cstring>

#include "acquisition/stream_command_steps.h"
#include "core/trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

namespace {

const char* const kLocation = "CKivCmdWriteConfigTesmar::execute";

// The buffer must already hold offset + sizeof(value) bytes. memcpy keeps the host's byte order
// and does not care about alignment.
template <class T>
void put(ByteArray& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

}  // namespace

// Starts from the device's record, so bytes outside the codes and scales go back as they were
// read. Codes sit at bytes 0 to 7 and scales at 8 to 23: the sensor with index 2 has its code at 4
// and its scale at 16. In mode 3 it gets code 33 with isIEPE and 32 without.
ByteArray CKivCmdWriteConfigTesmar::sensorRecord(const IParametersTesmar::Setup& setup, const ByteArray& deviceRecord) {
    ByteArray record = deviceRecord;
    record.resize(kSensorBytes, 0);
    for (int i = 0; i < IParametersTesmar::Setup::Sensor_Count; ++i) {
        const IParametersTesmar::Setup::Sensor& sensor = setup.sensor[i];
        uint16_t code = 0;
        switch (sensor.mode) {
        case 1: code = 16; break;
        case 2: code = sensor.isIEPE ? 1 : 0; break;
        case 3: code = sensor.isIEPE ? 33 : 32; break;
        default: continue;  // the device's own entry stays
        }
        put<uint16_t>(record, 2 * static_cast<size_t>(i), code);
        put<float>(record, 8 + 4 * static_cast<size_t>(i), sensor.scale);
    }
    return record;
}

// An offset counts only in mode 1. Other sensors are written as 0, which also clears an offset the
// device held for them.
ByteArray CKivCmdWriteConfigTesmar::sensorOffsets(const IParametersTesmar::Setup& setup) {
    ByteArray record(16, 0);
    for (int i = 0; i < IParametersTesmar::Setup::Sensor_Count; ++i) {
        const IParametersTesmar::Setup::Sensor& sensor = setup.sensor[i];
        put<float>(record, 4 * static_cast<size_t>(i), sensor.mode == 1 ? sensor.offset : 0.0f);
    }
    return record;
}

ByteArray CKivCmdWriteConfigTesmar::inputRecord(uint32_t mode) {
    ByteArray record(52, 0);
    put<uint16_t>(record, 32, 1);
    // Mode 2 gives 24, any other mode 8; execute does not ask for a record when the mode is 0.
    record[34] = mode == 2 ? 24 : 8;
    put<float>(record, 44, 20.0f);
    put<float>(record, 48, 100.0f);
    return record;
}

ByteArray CKivCmdWriteConfigTesmar::subobjectRecord(const IParametersTesmar::Setup& setup) {
    ByteArray record(80, 0);
    static const char kName[] = "tesmar_raw";
    // The terminating zero is left out of the copy because the zero-filled record supplies it.
    std::memcpy(record.data(), kName, sizeof(kName) - 1);
    put<uint32_t>(record, 32, streamSteps::kTesmarRawSubobjectType);
    put<uint32_t>(record, 36, 0xFFFFFFFFu);
    put<float>(record, 44, 1.0f);
    // One bit per sensor with a nonzero mode: sensors 0 and 2 in use give 1 + 4 = 5. The inputs
    // get their own mask in the following byte.
    uint8_t sensors = 0;
    for (int i = 0; i < IParametersTesmar::Setup::Sensor_Count; ++i)
        if (setup.sensor[i].mode != 0) sensors = static_cast<uint8_t>(sensors | (1u << i));
    uint8_t inputs = 0;
    for (int i = 0; i < IParametersTesmar::Setup::Input_Count; ++i)
        if (setup.input[i].mode != 0) inputs = static_cast<uint8_t>(inputs | (1u << i));
    record[48] = sensors;
    record[49] = inputs;
    return record;
}

uint32_t CKivCmdWriteConfigTesmar::writeRecord(uint16_t id, uint16_t index, ByteArray payload) {
    // Only an acknowledgement counts as success. The failure is traced here, so execute just
    // returns the code.
    const uint32_t r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(id, index, std::move(payload))));
    if (r != 0) KIV_TRACE_ERROR_CODE(kLocation, r);
    return r;
}

uint32_t CKivCmdWriteConfigTesmar::readSensorRecord(ByteArray& record) {
    const ExchangeResult answer = requestMessage(kSensor, 0);
    uint32_t r = evaluateResult_onlyResponseAccepted(kSensor, 0, answer);
    // A shorter answer is an error because the assign below reads kSensorBytes bytes; a longer one
    // is cut to that size.
    if (r == 0 && answer.first.payload.size() < kSensorBytes) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    record.assign(answer.first.payload.begin(), answer.first.payload.begin() + kSensorBytes);
    return 0;
}

uint32_t CKivCmdWriteConfigTesmar::execute() {
    uint32_t r = streamSteps::checkTesmarProgram(*this, kLocation);
    if (r != 0) return r;
    streamSteps::SubobjectSearch search;
    r = streamSteps::searchTesmarSubobject(*this, kLocation, search);
    // Set before the result is checked, so the search outcome can be read even when execute ends
    // here.
    subobjectIndex = search.found;
    if (r != 0) return r;
    // Without a Tesmar subobject the new one goes into a free place; one that exists with
    // another purpose is never written over.
    const int32_t target = search.found != streamSteps::kNoSubobject ? search.found : search.lastFree;
    if (target == streamSteps::kNoSubobject) {
        KIV_TRACE(trace::kError, kLocation, "Tesmar configuration error: no free subobject.");
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_INVALID_PARAMETER);
        return ResultCode::ERR_INVALID_PARAMETER;
    }

    KIV_TRACE(trace::kInformation, kLocation, "Writing Tesmar configuration.");
    KIV_TRACE(trace::kInformation, kLocation, "Set SystemMode Setup ..");
    // The program check and the subobject choice come first, so when they refuse, execute has not
    // yet switched the mode.
    r = setSystemMode(kModeSetup);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }

    KIV_TRACE(trace::kInformation, kLocation, "Request Sensor ..");
    ByteArray deviceSensors;
    r = readSensorRecord(deviceSensors);
    if (r != 0) {
        // Nothing is written on an unknown base; the device is not left in Setup mode
        // when it still answers.
        setSystemMode(kModeSupervise);
        return r;
    }
    KIV_TRACE(trace::kInformation, kLocation, "Writing Sensor ..");
    r = writeRecord(kSensor, 0, sensorRecord(setup, deviceSensors));
    if (r != 0) return r;

    KIV_TRACE(trace::kInformation, kLocation, "Request SensorOffset ..");
    requestMessage(kSensorOffset, 0);  // the device's offsets are replaced whatever they were
    KIV_TRACE(trace::kInformation, kLocation, "Write SensorOffset ..");
    r = writeRecord(kSensorOffset, 0, sensorOffsets(setup));
    if (r != 0) return r;

    for (uint16_t i = 0; i < IParametersTesmar::Setup::Input_Count; ++i) {
        // An unused input is not written, and its bit stays clear in the subobject's input mask.
        if (setup.input[i].mode == 0) continue;
        KIV_TRACE(trace::kInformation, kLocation, "Writing Auxiliary Input" + std::to_string(i + 1) + " ..");
        r = writeRecord(kAux, i, inputRecord(setup.input[i].mode));
        if (r != 0) return r;
    }

    KIV_TRACE(trace::kInformation, kLocation, "Writing Subobject ..");
    // Comes after the sensor and input records, whose use its masks declare.
    r = writeRecord(streamSteps::kSubobject, static_cast<uint16_t>(target), subobjectRecord(setup));
    if (r != 0) return r;

    KIV_TRACE(trace::kInformation, kLocation, "Set SystemMode Supervise ..");
    r = setSystemMode(kModeSupervise);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    return 0;
}

}  // namespace kivUtilities
