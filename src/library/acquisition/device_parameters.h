// What a Zarn device record needs to know of a connected device (its Zarn device type and
// its IPv4 address) and how it is asked for: the device type comes from the model code
// of the stored version record, the address from one MSG_GET_COMMUNICATION request.
// readDeviceParameters runs on the caller's thread and blocks until its command is done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kivUtilities/result.h"

namespace kivUtilities {

class CAbstractKivCmd;
class CKivCmdGenericTx;
class CKivCommStack;

struct DeviceParameters {
    // Zarn device type; -1 while the model has none.
    int32_t type = -1;
    // Dotted decimal IPv4 address.
    std::string address;
};

// The Zarn device type of a model code (byte 23 of the version record), -1 for KIVBE,
// KIVJ, KIVK and codes without a model.
int32_t zarnDeviceType(uint8_t modelCode);

// What reading the device parameters takes from a session.
class IDeviceParameterSource {
public:
    virtual ~IDeviceParameterSource() = default;
    // Null when the session never had a stack.
    virtual CKivCommStack* commStack() = 0;
    virtual bool isConnected() = 0;
    // A generic request command on the session's stack, wired to the session.
    virtual std::shared_ptr<CKivCmdGenericTx> createCmdGenericTx() = 0;
    // Runs the command to its end without a wait function; its result code.
    virtual uint32_t runCommandSynchronous(std::shared_ptr<CAbstractKivCmd>& command) = 0;
};

// Fills `parameters`: `type` as soon as the version record is read, `address` only from a
// well-formed answer. ERR_INVALID_ARGUMENT without a stack, ERR_NOT_CONNECTED, the
// command's code, ERR_READ_DATA unless exactly one exchange took place, and
// ERR_INVALID_DATA when the answer is not a 52-byte MSG_SET_COMMUNICATION. Every
// failure is traced as an error line of kivUtilities::getDeviceParameters.
Result readDeviceParameters(IDeviceParameterSource& session, DeviceParameters& parameters);

}  // namespace kivUtilities
