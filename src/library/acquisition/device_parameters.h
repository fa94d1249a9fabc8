// What a Zarn device record needs to know of a connected device (its Zarn device type and
// its IPv4 address) and how it is asked for: the device type comes from the model code
// of the stored version record, the address from one MSG_GET_COMMUNICATION request.
// getDeviceParameters runs on the caller's thread and blocks until its command is done.
#pragma once

#include <cstdint>
#include <string>

#include "kivUtilities/result.h"

namespace kivUtilities {

class IKiv;

struct DeviceParameters {
    // Zarn device type; -1 while the model has none.
    int32_t type = -1;
    // Dotted decimal IPv4 address.
    std::string address;
};

// The Zarn device type of a model code (byte 23 of the version record), -1 for KIVBE,
// KIVJ, KIVK and codes without a model.
int32_t zarnDeviceType(uint8_t modelCode);

// Fills `parameters` for the library's own session `kiv`: `type` as soon as the version
// record is read, `address` only from a well-formed answer. ERR_INVALID_ARGUMENT for a
// null or foreign session, ERR_NOT_CONNECTED, the command's code, ERR_READ_DATA unless
// exactly one exchange took place, and ERR_INVALID_DATA when the answer is not a 52-byte
// MSG_SET_COMMUNICATION. Every failure is traced as an error line.
Result getDeviceParameters(IKiv* kiv, DeviceParameters& parameters);

}  // namespace kivUtilities
