// CKivCmdReadIpSettings: reads the network settings of the device's main connection
// (MSG_GET_COMMUNICATION) or, on a Fieldbus device, those of its Industrial-Ethernet module
// (the settings block of the module's board type, in 256-byte pages through the fieldbus
// tunnel) into `settings`.
// Built and read on the owner's thread; execute fills `settings` on the pool task.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/byte_array.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/ie_blocks.h"
#include "session/commands/ip_settings_value.h"

namespace kivUtilities {

class CKivCmdReadIpSettings : public CAbstractKivCmd {
public:
    CKivCmdReadIpSettings(CKivCommStack* commStack, bool fieldbusConnection)
        : CAbstractKivCmd(commStack), fieldbusConnection(fieldbusConnection) {}

    std::string name() const override { return "CKivCmdReadIpSettings"; }
    uint32_t execute() override;
    uint32_t execute_mainConnection();
    uint32_t execute_fieldbusConnection();

    // The module's settings block of `size` bytes, read page by page (whole pages in
    // `out`); its header's version and checksum are checked.
    uint32_t readContentForIe(uint16_t size, ByteArray& out);
    // One settings block; the block is changed only when it was read and checked.
    template <size_t Size>
    uint32_t readIESettings(IESettingsBlock<Size>& block);

    // Dotted decimal text of an address whose bits 31..24 hold the first octet, and of
    // four bytes in network order.
    static std::string ipToString(uint32_t address);
    static std::string ipToString(const std::array<uint8_t, 4>& address);

    IpSettings settings;
    bool fieldbusConnection;
};

}  // namespace kivUtilities
