#include "protocol/special_telegrams.h"

#include <gtest/gtest.h>

#include "captured_trace.h"

namespace nKIV {
namespace {

using kivUtilities::ByteArray;
using kivUtilities::testing::CapturedTrace;
namespace trace = kivUtilities::trace;

ByteArray withZeros(ByteArray head, size_t total) {
    head.resize(total, 0);
    return head;
}

TEST(FieldbusTelegram, ExactBytes) {
    struct Case {
        uint8_t command;
        uint32_t version;
        ByteArray head;  // the first 16 bytes; the other 240 are zero
    };
    const Case cases[] = {
        {3, 0x200, {0x00, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x00, 0x00, 0x00}},
        {0x2A, 0x00010203,
         {0x00, 0x01, 0x02, 0x03, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x2A, 0x00, 0x00, 0x00}},
        {1, 0x100, {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00}},
        {0xFF, 0xFFFFFFFF,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const kivUtilities::CKivMessageInstance telegram = createFieldbusTelegram(c.command, c.version);
        EXPECT_EQ(telegram.id, 73);
        EXPECT_EQ(telegram.index, 7000);
        EXPECT_EQ(telegram.payload, withZeros(c.head, 256)) << int(c.command);
    }
}

TEST(BroadcastTelegram, ExactBytes) {
    struct Case {
        const char* mac;
        const char* ip;
        uint16_t callerValue;
        uint16_t replyPort;
        ByteArray expected;
    };
    const Case cases[] = {
        {"00:02:01:AB:cd:EF", "192.168.0.10", 0, 50000,
         {0xCE, 0xEF, 0x21, 0x10, 0x50, 0xC3, 0x00, 0x00, 0x0A, 0x00, 0xA8, 0xC0, 0x00, 0x00, 0x00, 0x02, 0x01, 0xAB,
          0xCD, 0xEF}},
        {"0:2:1:a:b:c", "10.0.0.1", 0x1234, 1,
         {0xCE, 0xEF, 0x21, 0x10, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x34, 0x12, 0x00, 0x02, 0x01, 0x0A,
          0x0B, 0x0C}},
    };
    for (const Case& c : cases) {
        CapturedTrace capture;
        EXPECT_EQ(createBroadcastTelegram(c.mac, c.ip, c.callerValue, c.replyPort), c.expected) << c.mac;
        EXPECT_TRUE(capture.matching(trace::kError).empty());
    }
}

TEST(BroadcastTelegram, BadMacGivesTwentyZerosAndOneErrorLine) {
    for (const char* mac : {"00:02:01:AB:cd", "00:02:01:AB:cd:1EF", "00:02:01:AB:cd:EF:00", "", "zz:02:01:AB:cd:EF"}) {
        CapturedTrace capture;
        EXPECT_EQ(createBroadcastTelegram(mac, "192.168.0.10", 502, 50000), ByteArray(20, 0)) << mac;
        const auto errors = capture.matching(trace::kError);
        ASSERT_EQ(errors.size(), 1u) << mac;
        EXPECT_EQ(errors[0].text.rfind(" nKIV::createBroadcastTelegram-", 0), 0u) << errors[0].text;
        EXPECT_NE(errors[0].text.find(std::string(": MAC parsing failed (") + mac + ")"), std::string::npos)
            << errors[0].text;
    }
}

TEST(BroadcastTelegram, BadIpGivesTwentyZerosAndItsLine) {
    for (const char* ip : {"192.168.0", "192.168.0.256", "", "device.local"}) {
        CapturedTrace capture;
        EXPECT_EQ(createBroadcastTelegram("00:02:01:AB:cd:EF", ip, 502, 50000), ByteArray(20, 0)) << ip;
        EXPECT_EQ(capture.matching(trace::kError, std::string(": IP address parsing failed (") + ip + ")").size(), 1u)
            << ip;
        EXPECT_EQ(capture.matching(trace::kError, "CNetworkUtils::parseIPAddress-").size(), 2u) << ip;
    }
}

}  // namespace
}  // namespace nKIV
