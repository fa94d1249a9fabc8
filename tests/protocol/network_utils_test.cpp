#include "protocol/network_utils.h"

#include <gtest/gtest.h>

#include <memory>

#include "captured_trace.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace {

using testing::CapturedTrace;

TEST(NetworkUtilsParseIp, ThreeArgumentFormGivesAddressAndOctets) {
    uint32_t address = 0;
    CNetworkUtils::Octets octets{};
    EXPECT_EQ(CNetworkUtils::parseIPAddress("10.0.0.1", address, octets), ResultCode::OK);
    EXPECT_EQ(address, 0x0A000001u);
    EXPECT_EQ(octets, (CNetworkUtils::Octets{10, 0, 0, 1}));
    EXPECT_EQ(CNetworkUtils::parseIPAddress("192.168.0.10", address), ResultCode::OK);
    EXPECT_EQ(address, 0xC0A8000Au);
    EXPECT_EQ(CNetworkUtils::parseIPAddress("255.255.255.255", address), ResultCode::OK);
    EXPECT_EQ(address, 0xFFFFFFFFu);
}

TEST(NetworkUtilsParseIp, MalformedTextFailsWithTwoErrorLinesAndWritesNothing) {
    const char* const texts[] = {"256.1.1.1", "", "device.local", "1.2.3", "1.2.3.4.5", "1..2.3",
                                 "1.2.3.4 ", " 1.2.3.4", "1.2.3.-4", "1.2.3.0004", "0x1.2.3.4", "1.2.3.4."};
    for (const char* text : texts) {
        CapturedTrace trace;
        uint32_t address = 0x12345678;
        EXPECT_EQ(CNetworkUtils::parseIPAddress(text, address), ResultCode::ERR_INVALID_STRING) << text;
        EXPECT_EQ(address, 0x12345678u) << text;
        const auto lines = trace.matching(trace::kError, "CNetworkUtils::parseIPAddress-");
        ASSERT_EQ(lines.size(), 2u) << text;
        for (const auto& line : lines) {
            EXPECT_EQ(line.text.rfind(" CNetworkUtils::parseIPAddress-", 0), 0u) << line.text;
            EXPECT_NE(line.text.find(": ERR_INVALID_STRING"), std::string::npos) << line.text;
        }
    }
}

TEST(NetworkUtilsParseIp, ThreeArgumentFormTracesOnceAndWritesNothingOnFailure) {
    CapturedTrace trace;
    uint32_t address = 7;
    CNetworkUtils::Octets octets{1, 2, 3, 4};
    EXPECT_EQ(CNetworkUtils::parseIPAddress("10.0.0.256", address, octets), ResultCode::ERR_INVALID_STRING);
    EXPECT_EQ(address, 7u);
    EXPECT_EQ(octets, (CNetworkUtils::Octets{1, 2, 3, 4}));
    EXPECT_EQ(trace.matching(trace::kError, "CNetworkUtils::parseIPAddress-").size(), 1u);
    trace.lines.clear();
    EXPECT_EQ(CNetworkUtils::parseIPAddress("10.0.0.1", address), ResultCode::OK);
    EXPECT_TRUE(trace.lines.empty()) << "a parsed address is not traced";
}

TEST(NetworkUtilsParseMac, AcceptsEitherCaseAndShortGroups) {
    const CNetworkUtils::MacAddress expected{0x00, 0x02, 0x01, 0x2A, 0xFF, 0x0B};
    for (const char* text : {"00:02:01:2A:FF:0B", "0:2:1:2a:ff:b", "00:02:01:2a:Ff:0b"}) {
        CNetworkUtils::MacAddress bytes{};
        EXPECT_EQ(CNetworkUtils::parseMacAddress(text, bytes), ResultCode::OK) << text;
        EXPECT_EQ(bytes, expected) << text;
    }
}

TEST(NetworkUtilsParseMac, MalformedTextFailsAndWritesNothing) {
    struct Case {
        const char* text;
        bool malformed;  // false: six well-formed groups, one of them above 0xFF
    };
    const Case cases[] = {{"00:02:01:2A:FF", true},        {"00:02:01:2A:FF:100", false},
                          {"00:02:01:2A:FF:0B:77", true},  {"00:02:01:2A:FF:0B ", true},
                          {"00-02-01-2A-FF-0B", true},     {"00:02::2A:FF:0B", true},
                          {"", true},                      {"0x0:2:1:2a:ff:b", true},
                          {"00:02:01:2A:FF:G0", true},     {"+0:02:01:2A:FF:0B", true},
                          {"1FF:02:01:2A:FF:0B", false},   {"00:02:01:2A:FF:", true},
                          {"00:02:01:2A:FF:FFFFFFFFFFFF", false}, {"00:02:01:2A:100:0B:", true}};
    for (const Case& c : cases) {
        CapturedTrace trace;
        CNetworkUtils::MacAddress bytes{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(CNetworkUtils::parseMacAddress(c.text, bytes), ResultCode::ERR_INVALID_STRING) << c.text;
        EXPECT_EQ(bytes, (CNetworkUtils::MacAddress{9, 9, 9, 9, 9, 9})) << c.text;
        // A text that does not read as six groups says so; a group above a byte gives
        // only the code's line.
        EXPECT_EQ(trace.matching(trace::kError, std::string("MAC parsing failed (") + c.text + ")").size(),
                  c.malformed ? 1u : 0u)
            << c.text;
        const auto codeLines = trace.matching(trace::kError, ": ERR_INVALID_STRING");
        ASSERT_EQ(codeLines.size(), 1u) << c.text;
        EXPECT_EQ(codeLines[0].text.rfind(" CNetworkUtils::parseMacAddress-", 0), 0u) << codeLines[0].text;
        EXPECT_EQ(trace.lines.size(), c.malformed ? 2u : 1u) << c.text;
    }
}

TEST(NetworkUtilsMacText, TwoUpperCaseDigitsPerByte) {
    EXPECT_EQ(CNetworkUtils::macAddressToString({0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}), "0A:0B:0C:0D:0E:0F");
    EXPECT_EQ(CNetworkUtils::macAddressToString({0x00, 0x02, 0x01, 0x2A, 0xFF, 0x0B}), "00:02:01:2A:FF:0B");
}

class FakeAdapterSource : public INetworkAdapterSource {
public:
    explicit FakeAdapterSource(NetworkAdapterQuery query) : query(std::move(query)) {}
    NetworkAdapterQuery queryAdapters() override { return query; }
    NetworkAdapterQuery query;
};

// Installs a list of adapters for one test and restores the previous source after it.
class InjectedAdapters {
public:
    explicit InjectedAdapters(std::vector<NetworkAdapterInfo> adapters, uint32_t error = 0)
        : previous(setNetworkAdapterSource(std::make_shared<FakeAdapterSource>(NetworkAdapterQuery{error, std::move(adapters)}))) {}
    ~InjectedAdapters() { setNetworkAdapterSource(previous); }

private:
    std::shared_ptr<INetworkAdapterSource> previous;
};

NetworkAdapterInfo adapter(const std::string& name, uint32_t type, std::vector<NetworkAdapterAddress> addresses) {
    NetworkAdapterInfo info;
    info.name = name;
    info.type = type;
    info.ipAddresses = std::move(addresses);
    return info;
}

TEST(NetworkUtilsBroadcast, InjectedAdapterListsGiveTheirSubnetBroadcasts) {
    struct Case {
        const char* what;
        std::vector<NetworkAdapterInfo> adapters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/24", {adapter("eth0", kAdapterTypeEthernet, {{"192.168.1.20", "255.255.255.0"}})}, {"192.168.1.255"}},
        {"/16", {adapter("eth0", kAdapterTypeEthernet, {{"192.168.1.20", "255.255.0.0"}})}, {"192.168.255.255"}},
        {"first address only",
         {adapter("eth0", kAdapterTypeEthernet, {{"10.1.2.3", "255.0.0.0"}, {"172.16.0.1", "255.255.0.0"}})},
         {"10.255.255.255"}},
        {"without IPv4", {adapter("eth0", kAdapterTypeEthernet, {})}, {"255.255.255.255"}},
        {"reported as 0.0.0.0", {adapter("eth0", kAdapterTypeEthernet, {{"0.0.0.0", "0.0.0.0"}})}, {"255.255.255.255"}},
        {"duplicates kept, in adapter order",
         {adapter("eth0", kAdapterTypeEthernet, {{"192.168.1.20", "255.255.255.0"}}),
          adapter("eth1", kAdapterTypeEthernet, {{"10.0.0.7", "255.255.255.252"}}),
          adapter("eth2", kAdapterTypeEthernet, {{"192.168.1.21", "255.255.255.0"}})},
         {"192.168.1.255", "10.0.0.7", "192.168.1.255"}},
        {"non-Ethernet ignored",
         {adapter("lo", kAdapterTypeLoopback, {{"127.0.0.1", "255.0.0.0"}}),
          adapter("wlan0", kAdapterTypeIeee80211, {{"192.168.7.3", "255.255.255.0"}}),
          adapter("ppp0", kAdapterTypePpp, {{"10.64.0.1", "255.255.255.255"}}),
          adapter("eth0", kAdapterTypeEthernet, {{"172.20.5.9", "255.255.240.0"}})},
         {"172.20.15.255"}},
        {"unconvertible address skipped",
         {adapter("eth0", kAdapterTypeEthernet, {{"not an address", "255.255.255.0"}}),
          adapter("eth1", kAdapterTypeEthernet, {{"192.168.3.4", "255.255.255.999"}}),
          adapter("eth2", kAdapterTypeEthernet, {{"192.168.3.4", "255.255.255.128"}})},
         {"192.168.3.127"}},
        {"no adapters", {}, {}},
    };
    for (const Case& c : cases) {
        InjectedAdapters injected(c.adapters);
        EXPECT_EQ(CNetworkUtils::broadcastAddressesOfNetworkInterfaces(), c.expected) << c.what;
    }
}

TEST(NetworkUtilsBroadcast, TracesEachAdapterAndEachBroadcast) {
    InjectedAdapters injected({adapter("lo", kAdapterTypeLoopback, {{"127.0.0.1", "255.0.0.0"}}),
                               adapter("x", 71, {}),
                               adapter("eth0", kAdapterTypeEthernet, {{"192.168.1.20", "255.255.255.0"}}),
                               adapter("eth1", kAdapterTypeEthernet, {{"bad", "255.255.255.0"}})});
    CapturedTrace trace;
    CNetworkUtils::broadcastAddressesOfNetworkInterfaces();
    EXPECT_EQ(trace.matching(trace::kInformation,
                             "Found adapter of type 'Loopback' with address : 127.0.0.1 and mask : 255.0.0.0")
                  .size(),
              1u);
    EXPECT_EQ(trace.matching(trace::kInformation,
                             "Found adapter of type 'Unknown type71' with address : 0.0.0.0 and mask : 0.0.0.0")
                  .size(),
              1u);
    EXPECT_EQ(trace.matching(trace::kInformation, "Found broadcast address 192.168.1.255").size(), 1u);
    EXPECT_EQ(trace.matching(trace::kWarning, "Could not convert network address strings to numbers").size(), 1u);
    for (const auto& line : trace.matching(trace::kInformation, "Found"))
        EXPECT_EQ(line.text.rfind(" CNetworkUtils::", 0), 0u) << line.text;
}

TEST(NetworkUtilsAdapters, TypeSetSelectsAdaptersInPlatformOrder) {
    InjectedAdapters injected({adapter("eth0", kAdapterTypeEthernet, {}), adapter("lo", kAdapterTypeLoopback, {}),
                               adapter("eth1", kAdapterTypeEthernet, {}), adapter("tr", kAdapterTypeTokenRing, {})});
    auto names = [](const std::vector<NetworkAdapterInfo>& adapters) {
        std::vector<std::string> result;
        for (const NetworkAdapterInfo& a : adapters) result.push_back(a.name);
        return result;
    };
    EXPECT_EQ(names(CNetworkUtils::adapterInfos({})), (std::vector<std::string>{"eth0", "lo", "eth1", "tr"}));
    EXPECT_EQ(names(CNetworkUtils::adapterInfos({kAdapterTypeEthernet})), (std::vector<std::string>{"eth0", "eth1"}));
    EXPECT_EQ(names(CNetworkUtils::adapterInfos({kAdapterTypeLoopback, kAdapterTypeTokenRing})),
              (std::vector<std::string>{"lo", "tr"}));
    EXPECT_TRUE(CNetworkUtils::adapterInfos({kAdapterTypeSlip}).empty());
}

TEST(NetworkUtilsAdapters, FailedQueryGivesEmptyListsAndAWarning) {
    InjectedAdapters injected({adapter("eth0", kAdapterTypeEthernet, {{"192.168.1.20", "255.255.255.0"}})}, 87);
    CapturedTrace trace;
    EXPECT_TRUE(CNetworkUtils::adapterInfos({}).empty());
    EXPECT_TRUE(CNetworkUtils::broadcastAddressesOfNetworkInterfaces().empty());
    EXPECT_EQ(trace.matching(trace::kWarning, "GetAdaptersInfo failed with error: 87").size(), 2u);
}

TEST(NetworkAdapterSource, InstallingReturnsThePreviousSourceAndNullRestoresTheSystemOne) {
    const std::shared_ptr<INetworkAdapterSource> system = networkAdapterSource();
    ASSERT_NE(system, nullptr);
    auto fake = std::make_shared<FakeAdapterSource>(NetworkAdapterQuery{});
    const std::shared_ptr<INetworkAdapterSource> before = setNetworkAdapterSource(fake);
    EXPECT_EQ(networkAdapterSource(), fake);
    EXPECT_EQ(setNetworkAdapterSource(before), fake);
    EXPECT_EQ(networkAdapterSource(), system);
}

TEST(NetworkUtilsAdapters, TypeNames) {
    struct Case {
        uint32_t type;
        const char* name;
    };
    for (const Case& c : {Case{1, "Other"}, Case{6, "Ethernet"}, Case{9, "Token Ring"}, Case{15, "FDDI"},
                          Case{23, "PPP"}, Case{24, "Loopback"}, Case{28, "Slip"}, Case{71, "Unknown type71"},
                          Case{0, "Unknown type0"}})
        EXPECT_EQ(CNetworkUtils::adapterTypeName(c.type), c.name);
}

}  // namespace
}  // namespace kivUtilities
