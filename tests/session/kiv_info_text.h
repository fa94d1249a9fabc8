// Every field of a KivInfo as one line of text, in member order, so that a test states
// the device it expects in one line and a mismatch shows the field by its label.
#pragma once

#include <sstream>
#include <string>

#include "kivUtilities/idevice_scanner.h"

namespace kivtest {

inline std::string kivInfoText(const kivUtilities::IDeviceScanner::KivInfo& i) {
    std::ostringstream out;
    out << "mac=" << i.macAddress << " host=" << i.hostname << " port=" << i.port << " dhcp=" << i.dhcp
        << " ip=" << i.ipAddress << " gw=" << i.gateway << " mask=" << i.subnetMask << " temp=" << i.ipIsTemporary
        << " wrongSubnet=" << i.wrongSubnet << " serial=" << i.serialNumber << " production=" << i.productionCode
        << " board=" << int(i.boardRevision) << " fw=" << std::hex << i.firmwareVersion << std::dec << " '"
        << i.firmwareVersionAsString << "' program=" << int(i.firmwareType) << " '" << i.firmwareTypeAsString
        << "' device=" << int(i.deviceType) << " '" << i.deviceTypeAsString << "'";
    return out.str();
}

}  // namespace kivtest
