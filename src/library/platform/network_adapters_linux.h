// The system's network adapters on Linux, read with getifaddrs: every interface of the
// calling thread's network namespace, typed as the adapter list expects (Ethernet,
// loopback, IEEE 802.11, PPP, other). Stateless; callable from any thread.
#pragma once

#include <memory>

#include "platform/network_adapters.h"

namespace kivUtilities {

std::shared_ptr<INetworkAdapterSource> makeSystemNetworkAdapterSource();

}  // namespace kivUtilities
