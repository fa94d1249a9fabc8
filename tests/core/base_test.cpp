#include "core/base.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/creation_slots.h"
#include "core/trace.h"
#include "platform/network_adapters.h"
#include "protocol/network_utils.h"
#include "core_fixture.h"

namespace kivUtilities {
namespace {

using testing::CoreFixture;

TEST(GetKIVUtilitiesAPITest, AcceptedVersionGivesOneSharedObject) {
    ICore* first = GetKIVUtilitiesAPI(0x00080000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetKIVUtilitiesAPI(0x00080000), first);
    EXPECT_EQ(GetKIVUtilitiesAPI(KIV_UTILITIES_API_VERSION), first);
}

TEST(GetKIVUtilitiesAPITest, EveryOtherVersionGivesNull) {
    for (uint32_t version : {0x00080001u, 0x00070000u, 0x00090000u, 0x01080000u, 0u, 0x0008FFFFu, 0xFFFFFFFFu})
        EXPECT_EQ(GetKIVUtilitiesAPI(version), nullptr) << std::hex << version;
}

TEST(GetKIVUtilitiesAPITest, ConcurrentFirstCallsShareOneObject) {
    std::vector<ICore*> seen(8, nullptr);
    std::vector<std::thread> callers;
    for (size_t i = 0; i < seen.size(); ++i)
        callers.emplace_back([&seen, i] { seen[i] = GetKIVUtilitiesAPI(0x00080000); });
    for (std::thread& caller : callers) caller.join();
    for (ICore* core : seen) EXPECT_EQ(core, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}

class CoreVersionsTest : public CoreFixture {};

TEST_F(CoreVersionsTest, VersionsAndTheirTexts) {
    EXPECT_EQ(core->apiVersion(), 0x00080000u);
    EXPECT_EQ(core->libraryVersion(), 0x00010400u);
    EXPECT_EQ(core->libraryBuildNr(), 16162u);
    EXPECT_EQ(core->libraryVersionAsString(false), "1.04.00");
    EXPECT_EQ(core->libraryVersionAsString(true), "1.04.00.16162");
    EXPECT_EQ(core->libraryVersionAsString(), "1.04.00.16162");
    EXPECT_EQ(core->apiVersionAsString(), "8.0");
}

TEST_F(CoreVersionsTest, NotificationNamesComeFromTheCamelCaseTable) {
    EXPECT_EQ(core->notificationCodeToString(0x80000003), "timeOut");
    EXPECT_EQ(core->notificationCodeToString(0x80000011), "configuationNotValid");
    EXPECT_EQ(core->notificationCodeToString(2), "2");
    EXPECT_EQ(core->notificationCodeToString(0x4FFFFFFF), "");
}

TEST_F(CoreVersionsTest, SetTraceLevelSwitchesEveryLevelUpToIt) {
    struct Case {
        int8_t level;
        bool error, warning, information, verbose;
    };
    const Case cases[] = {
        {-128, false, false, false, false}, {-1, false, false, false, false}, {0, true, false, false, false},
        {1, true, true, false, false},      {2, true, true, true, false},     {3, true, true, true, true},
        {100, true, true, true, true},      {127, true, true, true, true},
    };
    for (const Case& c : cases) {
        core->setTraceLevel(c.level);
        EXPECT_EQ(trace::isEnabled(trace::kError), c.error) << int(c.level);
        EXPECT_EQ(trace::isEnabled(trace::kWarning), c.warning) << int(c.level);
        EXPECT_EQ(trace::isEnabled(trace::kInformation), c.information) << int(c.level);
        EXPECT_EQ(trace::isEnabled(trace::kVerbose), c.verbose) << int(c.level);
    }
}

TEST_F(CoreVersionsTest, SetTraceLevelsStoresTheFourSwitchesInOrder) {
    core->setTraceLevels(false, true, false, true);
    EXPECT_FALSE(trace::isEnabled(trace::kError));
    EXPECT_TRUE(trace::isEnabled(trace::kWarning));
    EXPECT_FALSE(trace::isEnabled(trace::kInformation));
    EXPECT_TRUE(trace::isEnabled(trace::kVerbose));
    EXPECT_FALSE(trace::isEnabled(4));
}

TEST_F(CoreVersionsTest, LibraryInfoReportsThisBuild) {
    const std::string text = CBase::instance().libraryInfoText();
    const std::string expectedWidth = sizeof(void*) == 8 ? "64 bit" : "32 bit";
    EXPECT_EQ(text.rfind("Compiled as " + expectedWidth + " for ", 0), 0u) << text;
#if defined(__linux__)
    EXPECT_NE(text.find(" for Linux; "), std::string::npos) << text;
#endif
    EXPECT_NE(text.find("; library version: 1.04.00.16162; API version: 8.0"), std::string::npos) << text;
}

TEST_F(CoreVersionsTest, NotificationFunctionIsStoredButNeverCalled) {
    bool called = false;
    core->setNotificationFunction([&](uint32_t, const std::string&) { called = true; });
    registerRecorder();
    KIV_TRACE_ERROR_CODE("Test::owner", ResultCode::ERR_TIME_OUT);
    drain();
    EXPECT_FALSE(called);
    core->setNotificationFunction(nullptr);
}

class FixedAdapters : public INetworkAdapterSource {
public:
    explicit FixedAdapters(NetworkAdapterQuery query) : query(std::move(query)) {}
    NetworkAdapterQuery queryAdapters() override { return query; }

private:
    NetworkAdapterQuery query;
};

// The core knows no subsystem above it: what its slots give is what was installed.
TEST_F(CoreVersionsTest, SlotsThatNothingFilledGiveNullAndAnEmptyList) {
    const CreationSlots previous = installCreationSlots(CreationSlots{});
    EXPECT_EQ(core->createKiv(), nullptr);
    EXPECT_EQ(core->createDeviceScanner(), nullptr);
    EXPECT_EQ(core->createKivRawData(0), nullptr);
    EXPECT_TRUE(core->subnetBroadcastAddresses().empty());
    installCreationSlots(previous);
}

TEST_F(CoreVersionsTest, InstalledSlotsAreCalledAnewForEveryObject) {
    static int kivCalls = 0;
    static int scannerCalls = 0;
    static int32_t rawFormat = -1;
    CreationSlots slots;
    slots.createKivRawData = [](int32_t format) { rawFormat = format; return static_cast<IRawData*>(nullptr); };
    slots.createKiv = [] { ++kivCalls; return static_cast<IKiv*>(nullptr); };
    slots.createDeviceScanner = [] { ++scannerCalls; return static_cast<IDeviceScanner*>(nullptr); };
    slots.subnetBroadcastAddresses = [] { return std::vector<std::string>{"10.0.0.255"}; };
    const CreationSlots previous = installCreationSlots(slots);
    core->createKiv();
    core->createKiv();
    core->createDeviceScanner();
    core->createKivRawData(7);
    EXPECT_EQ(rawFormat, 7) << "the format is handed on unchecked";
    EXPECT_EQ(kivCalls, 2);
    EXPECT_EQ(scannerCalls, 1);
    EXPECT_EQ(core->subnetBroadcastAddresses(), std::vector<std::string>{"10.0.0.255"});
    installCreationSlots(previous);
}

// With the slot the library installs.
class SubnetBroadcastTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        CreationSlots slots;
        slots.subnetBroadcastAddresses = &CNetworkUtils::broadcastAddressesOfNetworkInterfaces;
        previousSlots = installCreationSlots(slots);
    }
    void install(NetworkAdapterQuery query) {
        previous = setNetworkAdapterSource(std::make_shared<FixedAdapters>(std::move(query)));
    }
    void TearDown() override {
        setNetworkAdapterSource(previous);
        installCreationSlots(previousSlots);
        CoreFixture::TearDown();
    }
    std::shared_ptr<INetworkAdapterSource> previous;
    CreationSlots previousSlots;
};

TEST_F(SubnetBroadcastTest, OneAddressPerEthernetAdapterInAdapterOrder) {
    NetworkAdapterQuery query;
    query.adapters.push_back({"eth0", "", {}, 1, kAdapterTypeEthernet, {{"192.168.10.7", "255.255.255.0"}}});
    query.adapters.push_back({"lo", "", {}, 2, kAdapterTypeLoopback, {{"127.0.0.1", "255.0.0.0"}}});
    query.adapters.push_back({"eth1", "", {}, 3, kAdapterTypeEthernet, {{"10.1.2.3", "255.255.0.0"}}});
    install(query);
    EXPECT_EQ(core->subnetBroadcastAddresses(), (std::vector<std::string>{"192.168.10.255", "10.1.255.255"}));
}

TEST_F(SubnetBroadcastTest, NoEthernetAdapterGivesEmptyList) {
    NetworkAdapterQuery query;
    query.adapters.push_back({"wlan0", "", {}, 1, kAdapterTypeIeee80211, {{"192.168.1.2", "255.255.255.0"}}});
    install(query);
    EXPECT_TRUE(core->subnetBroadcastAddresses().empty());
    install(NetworkAdapterQuery{});
    EXPECT_TRUE(core->subnetBroadcastAddresses().empty());
}

}  // namespace
}  // namespace kivUtilities
