#include "platform/ipv4_endpoint.h"

#include <gtest/gtest.h>

#include "support/simulated_device.h"

using namespace kivUtilities::platform;

TEST(Ipv4EndpointTest, ParseAndFormat_RoundTrip) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    };
    const Case cases[] = {
        {"10.0.0.1", true, 0x0A000001},     {"192.168.0.10", true, 0xC0A8000A}, {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.1.1.1", false, 0},            {"", false, 0},                     {"host", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        EXPECT_EQ(c.ok, parseIPv4(c.text, address));
        if (c.ok) {
            EXPECT_EQ(c.address, address);
            EXPECT_EQ(c.text, formatIPv4(address));
        }
    }
}

TEST(Ipv4EndpointTest, Resolve_NumericAndUnknownNames) {
    if (!kivtest::insidePrivateNetwork()) GTEST_SKIP() << "resolves names: runs only inside the private network namespace";
    auto numeric = resolveIPv4("127.0.0.1", "1", SocketKind::datagram);
    ASSERT_EQ(ResolveStatus::ok, numeric.status);
    EXPECT_EQ(0x7F000001u, numeric.endpoint.address);
    EXPECT_EQ(1, numeric.endpoint.port);
    EXPECT_EQ(ResolveStatus::hostNotFound, resolveIPv4("no such host", "80", SocketKind::stream).status);
}
