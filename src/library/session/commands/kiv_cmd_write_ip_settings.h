// CKivCmdWriteIpSettings: writes the network settings of the device's main connection
// (MSG_SET_COMMUNICATION), or those of a Fieldbus device's Industrial-Ethernet module (its
// settings block in 256-byte pages between two tunnel telegrams), between a switch to
// Setup and one back to Supervise. The main connection's record and board type 3's block
// are read first, so that the bytes this library does not model go back unchanged; board
// types 4 and 6 are sent a new block with those bytes zero.
// Built on the owner's thread; execute runs on the pool task; `writtenRecord` is read by
// the owner after the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/byte_array.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/ip_settings_value.h"

namespace kivUtilities {

class CKivCmdWriteIpSettings : public CAbstractKivCmd {
public:
    CKivCmdWriteIpSettings(CKivCommStack* commStack, const IpSettings& settings, bool fieldbusConnection)
        : CAbstractKivCmd(commStack), settings(settings), fieldbusConnection(fieldbusConnection) {}

    std::string name() const override { return "CKivCmdWriteIpSettings"; }
    uint32_t execute() override;
    uint32_t execute_mainConnection();
    uint32_t execute_fieldbusConnection();
    // Sends a settings block to the module: Setup, telegram 1, the pages, telegram 3,
    // Supervise.
    uint32_t sendForIE(const ByteArray& data);

    // Dotted decimal IPv4 text to a number with the first octet in bits 31..24, or to four
    // bytes in network order. ERR_INVALID_STRING leaves the output unchanged.
    static uint32_t stringToIP(const std::string& text, uint32_t& address);
    static uint32_t stringToIP(const std::string& text, std::array<uint8_t, 4>& address);

    IpSettings settings;
    bool fieldbusConnection;
    // The 52-byte record that the device acknowledged; empty until then. The session keeps
    // what it wrote so that a later reboot knows where the device is to be found.
    ByteArray writtenRecord;
};

}  // namespace kivUtilities
