#include "platform/network_adapters_linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "protocol/network_utils.h"
#include "support/simulated_device.h"

using namespace kivUtilities;

namespace {

const NetworkAdapterInfo* find(const NetworkAdapterQuery& query, const std::string& name) {
    for (const NetworkAdapterInfo& adapter : query.adapters)
        if (adapter.name == name) return &adapter;
    return nullptr;
}

// A veth pair inside the test's own namespace, left down: an Ethernet-type adapter with an
// address from which nothing is ever sent.
class NetworkAdaptersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kivtest::insidePrivateNetwork())
            GTEST_SKIP() << "changes interfaces: runs only inside the private network namespace";
        if (std::system("ip link add kivtest0 type veth peer name kivtest1 2>/dev/null") != 0 ||
            std::system("ip addr add 10.77.1.20/24 dev kivtest0") != 0)
            GTEST_SKIP() << "no veth interface can be made in this namespace";
    }
    void TearDown() override {
        if (kivtest::insidePrivateNetwork()) (void)std::system("ip link del kivtest0 2>/dev/null");
    }
};

}  // namespace

TEST_F(NetworkAdaptersTest, SystemSource_TypesEthernetAndLoopbackWithTheirAddresses) {
    NetworkAdapterQuery query = makeSystemNetworkAdapterSource()->queryAdapters();
    ASSERT_EQ(0u, query.error);
    const NetworkAdapterInfo* veth = find(query, "kivtest0");
    ASSERT_NE(nullptr, veth);
    EXPECT_EQ(kAdapterTypeEthernet, veth->type);
    EXPECT_EQ(6u, veth->hardwareAddress.size());
    EXPECT_GT(veth->index, 0u);
    ASSERT_EQ(1u, veth->ipAddresses.size());
    EXPECT_EQ("10.77.1.20", veth->ipAddresses[0].ipAddress);
    EXPECT_EQ("255.255.255.0", veth->ipAddresses[0].ipMask);
    const NetworkAdapterInfo* peer = find(query, "kivtest1");
    ASSERT_NE(nullptr, peer);
    EXPECT_TRUE(peer->ipAddresses.empty());
    const NetworkAdapterInfo* lo = find(query, "lo");
    ASSERT_NE(nullptr, lo);
    EXPECT_EQ(kAdapterTypeLoopback, lo->type);
}

TEST_F(NetworkAdaptersTest, BroadcastAddresses_ComeFromEthernetAdaptersOnly) {
    std::vector<std::string> broadcasts = CNetworkUtils::broadcastAddressesOfNetworkInterfaces();
    EXPECT_NE(broadcasts.end(), std::find(broadcasts.begin(), broadcasts.end(), "10.77.1.255"));
    for (const std::string& address : broadcasts) EXPECT_NE(0u, address.rfind("127.", 0)) << address;
}
