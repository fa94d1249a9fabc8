// The shared library is assembled from the subsystem archives. This unit, which sees all
// of them, fills the core's creation slots when the library is loaded; it starts nothing.
#include "core/creation_slots.h"
#include "protocol/network_utils.h"
#include "session/kiv.h"

namespace {

const bool slotsInstalled = [] {
    kivUtilities::CreationSlots slots;
    slots.createKiv = &kivUtilities::createKivSession;
    // The device scanner arrives with discovery; until then its slot stays empty.
    slots.subnetBroadcastAddresses = &kivUtilities::CNetworkUtils::broadcastAddressesOfNetworkInterfaces;
    kivUtilities::installCreationSlots(slots);
    return true;
}();

}  // namespace
