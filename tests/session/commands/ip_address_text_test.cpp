#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kivUtilities/result.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/kiv_cmd_write_ip_settings.h"

using namespace kivUtilities;

namespace {

struct TextCase {
    std::string text;
    uint32_t number;
};

const TextCase kAddresses[] = {
    {"192.168.0.10", 0xC0A8000Au}, {"0.0.0.0", 0u},        {"255.255.255.255", 0xFFFFFFFFu},
    {"10.0.0.1", 0x0A000001u},     {"1.2.3.4", 0x01020304u}, {"255.255.255.0", 0xFFFFFF00u},
};

}  // namespace

TEST(IpAddressText, DottedTextsAndNumbers_ConvertBothWays) {
    for (const TextCase& c : kAddresses) {
        uint32_t number = 0x5A5A5A5A;
        EXPECT_EQ(0u, CKivCmdWriteIpSettings::stringToIP(c.text, number)) << c.text;
        EXPECT_EQ(c.number, number) << c.text;
        EXPECT_EQ(c.text, CKivCmdReadIpSettings::ipToString(c.number));

        std::array<uint8_t, 4> bytes{};
        EXPECT_EQ(0u, CKivCmdWriteIpSettings::stringToIP(c.text, bytes)) << c.text;
        const std::array<uint8_t, 4> expected{static_cast<uint8_t>(c.number >> 24), static_cast<uint8_t>(c.number >> 16),
                                              static_cast<uint8_t>(c.number >> 8), static_cast<uint8_t>(c.number)};
        EXPECT_EQ(expected, bytes) << "network order: first octet first, " << c.text;
        EXPECT_EQ(c.text, CKivCmdReadIpSettings::ipToString(bytes));
    }
}

TEST(IpAddressText, NotADottedAddress_IsInvalidStringAndLeavesTheOutputAlone) {
    const std::string bad[] = {"",        "192.168.0.300", "1.2.3",    "1.2.3.4.5",     "a.b.c.d",
                               " 1.2.3.4", "1.2.3.4 ",     "localhost", std::string("1.2.3.4\0junk", 12)};
    for (const std::string& text : bad) {
        uint32_t number = 0x5A5A5A5A;
        EXPECT_EQ(ResultCode::ERR_INVALID_STRING, CKivCmdWriteIpSettings::stringToIP(text, number)) << text;
        EXPECT_EQ(0x5A5A5A5Au, number);
        std::array<uint8_t, 4> bytes{9, 9, 9, 9};
        EXPECT_EQ(ResultCode::ERR_INVALID_STRING, CKivCmdWriteIpSettings::stringToIP(text, bytes)) << text;
        EXPECT_EQ((std::array<uint8_t, 4>{9, 9, 9, 9}), bytes);
    }
}
