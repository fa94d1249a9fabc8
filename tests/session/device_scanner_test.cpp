#include "session/device_scanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kivUtilities/result.h"
#include "link/link_test_util.h"
#include "link/trace_capture.h"
#include "link/udp_socket.h"
#include "platform/network_adapters.h"
#include "protocol/network_utils.h"
#include "support/discovery_responder.h"
#include "session/kiv_info_text.h"
#include "session/loopback_adapters.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

using Answer = DiscoveryResponder::Answer;

class ProgressLog {
public:
    ProgressFunction function() {
        return [this](int8_t percent) {
            std::lock_guard<std::mutex> lock(mutex_);
            values_.push_back(percent);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<int> values() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<int>(values_.begin(), values_.end());
    }
    bool allOn(std::thread::id thread) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread::id id : threads_)
            if (id != thread) return false;
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int8_t> values_;
    std::vector<std::thread::id> threads_;
};

class DeviceScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        scanner.setWaitTimeForScanResultMs(300);
        scanner.setProgressFunction(progress.function());
    }

    DiscoveryRecord device(uint8_t last, const std::string& hostname) {
        DiscoveryRecord record;
        record.ip = {127, 0, 0, last};
        record.mac = {0x00, 0x02, 0x01, 0x00, 0x00, last};
        record.hostname = hostname;
        record.serialNumber = 0x00100000u + last;
        return record;
    }

    CDeviceScanner scanner;
    ProgressLog progress;
};

long long msSince(Clock::time_point start) { return msBetween(start, Clock::now()); }

}  // namespace

TEST_F(DeviceScannerTest, ThreeDevices_ListedInArrivalOrder_DuplicateTwice_GarbageSkipped) {
    DiscoveryRecord first = device(3, "first");
    first.flags = 0x0005;  // wrong subnet, temporary address, no program type
    first.firmware = {9, 8, 7};
    first.productionCode = {'A', 0};
    first.port = 1001;
    DiscoveryRecord second = device(4, "second");
    second.programType = 6;
    second.deviceType = 9;
    second.boardRevision = 2;
    second.gateway = {127, 0, 0, 1};
    DiscoveryRecord third = device(2, "third");
    third.serialNumber = 0x7F000001;

    DiscoveryResponder a("127.0.0.2", {{third.encode(), 200}});
    DiscoveryResponder b("127.0.0.3", {{Bytes(20, 0x55), 20}, {first.encode(), 50}});
    DiscoveryResponder c("127.0.0.4", {{second.encode(), 110}, {second.encode(), 150}});
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    TraceCapture traces;

    scanner.setWaitTimeForScanResultMs(500);
    const auto start = Clock::now();
    const auto result = scanner.scan({"127.0.0.2", "127.0.0.3", "127.0.0.4"}, WaitFunction());
    const long long took = msSince(start);

    EXPECT_EQ(0u, result.first.code());
    EXPECT_EQ("", result.first.text());
    EXPECT_GE(took, 500);
    EXPECT_LT(took, 1500);
    ASSERT_EQ(4u, result.second.size());

    EXPECT_EQ("mac=00:02:01:00:00:03 host=first port=1001 dhcp=0 ip=127.0.0.3 gw=10.1.2.254 mask=255.255.252.0 "
              "temp=1 wrongSubnet=1 serial=1 1 01048579 production=A board=7 fw=70809 '7.8.9' "
              "program=255 'Unknown program' device=3 'KIVC'",
              kivInfoText(result.second[0]));
    const std::string secondText =
        "mac=00:02:01:00:00:04 host=second port=4711 dhcp=1 ip=127.0.0.4 gw=127.0.0.1 mask=255.255.252.0 "
        "temp=0 wrongSubnet=0 serial=1 1 01048580 production=QZ board=2 fw=20401 '2.4.1' "
        "program=6 'Fieldbus' device=9 'KIVK'";
    EXPECT_EQ(secondText, kivInfoText(result.second[1]));
    EXPECT_EQ(secondText, kivInfoText(result.second[2]));
    EXPECT_EQ("third", result.second[3].hostname);
    EXPECT_EQ("127.0.0.2", result.second[3].ipAddress);
    EXPECT_EQ("1 1 00000001", result.second[3].serialNumber);

    EXPECT_EQ(1u, traces.count(1, "Unknown message - clearing receive buffer. "));
    EXPECT_EQ(1u, traces.count(2, "Received " + std::to_string(20 + 4 * 56) + " bytes of broadcast replies "));
}

TEST_F(DeviceScannerTest, Request_CarriesTheBoundReplyPortAndGoesToPortOneOfEachAddress) {
    DiscoveryResponder a("127.0.0.2");
    DiscoveryResponder b("127.0.0.3");
    ASSERT_TRUE(a.ok() && b.ok());
    CUdpSocket probe([](const ByteArray&) {});
    ASSERT_EQ(0u, probe.connect(0));
    const uint16_t port = probe.boundPort();
    probe.disconnect();

    scanner.setWaitTimeForScanResultMs(50);
    const auto result = scanner.scan({"127.0.0.2", "127.0.0.3"}, port, WaitFunction());
    EXPECT_EQ(0u, result.first.code());
    EXPECT_TRUE(result.second.empty());
    const Bytes expected = {0xCF, 0xEF, 0x20, 0x10, static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0};
    for (const DiscoveryResponder* r : {&a, &b}) {
        ASSERT_TRUE(r->waitForReceived(1, 1000));
        EXPECT_EQ(std::vector<Bytes>{expected}, r->received());
    }
}

TEST_F(DeviceScannerTest, BadAddressText_InvalidStringBeforeAnyTraffic) {
    DiscoveryResponder a("127.0.0.2", {{DiscoveryRecord().encode(), 0}});
    ASSERT_TRUE(a.ok());
    for (const char* bad : {"127.0.0.256", "not an address", "", "127.0.0"}) {
        SCOPED_TRACE(bad);
        const auto result = scanner.scan({"127.0.0.2", bad}, WaitFunction());
        EXPECT_EQ(ResultCode::ERR_INVALID_STRING, result.first.code());
        EXPECT_TRUE(result.second.empty());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(a.received().empty());
    EXPECT_TRUE(progress.values().empty());
}

TEST_F(DeviceScannerTest, PortInUse_AddressAlreadyInUseWithoutProgress) {
    CUdpSocket holder([](const ByteArray&) {});
    ASSERT_EQ(0u, holder.connect(0));
    TraceCapture traces;
    const auto result = scanner.scan({"127.0.0.2"}, holder.boundPort(), WaitFunction());
    EXPECT_EQ(ResultCode::ERR_ADDRESS_ALREADY_IN_USE, result.first.code());
    EXPECT_TRUE(result.second.empty());
    EXPECT_TRUE(progress.values().empty());
    EXPECT_EQ(1u, traces.count(0, "UDP connection failed. "));
}

TEST_F(DeviceScannerTest, CancelFromAnotherThread_ReturnsCancelWithWhatArrived) {
    DiscoveryResponder a("127.0.0.2", {{DiscoveryRecord().encode(), 0}});
    ASSERT_TRUE(a.ok());
    scanner.setWaitTimeForScanResultMs(10000);
    std::thread canceller([&] {
        a.waitForReceived(1, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        scanner.cancel();
    });
    const auto start = Clock::now();
    const auto result = scanner.scan({"127.0.0.2"}, WaitFunction());
    const long long took = msSince(start);
    canceller.join();
    EXPECT_EQ(ResultCode::CANCEL, result.first.code());
    ASSERT_EQ(1u, result.second.size());
    EXPECT_EQ("kiv-sim", result.second[0].hostname);
    EXPECT_LT(took, 5000);
    EXPECT_EQ(100, progress.values().back());
}

TEST_F(DeviceScannerTest, CancelBeforeTheScan_HasNoEffect) {
    DiscoveryResponder a("127.0.0.2", {{DiscoveryRecord().encode(), 0}});
    ASSERT_TRUE(a.ok());
    scanner.cancel();
    const auto result = scanner.scan({"127.0.0.2"}, WaitFunction());
    EXPECT_EQ(0u, result.first.code());
    EXPECT_EQ(1u, result.second.size());
}

// Two addresses: 27 steps; 1, 2, one per address, one per twentieth of the wait, the
// close, the split, then 100; all on the scanning thread.
TEST_F(DeviceScannerTest, ProgressForTwoAddresses_StepsOfTwentySeven) {
    scanner.setWaitTimeForScanResult(std::chrono::seconds(2));
    const auto start = Clock::now();
    const auto result = scanner.scan({"127.0.0.2", "127.0.0.3"}, WaitFunction());
    const long long took = msSince(start);
    EXPECT_EQ(0u, result.first.code());
    EXPECT_GE(took, 2000);
    EXPECT_LT(took, 3000);

    const std::vector<int> values = progress.values();
    ASSERT_GE(values.size(), 4u + 15 + 3);
    ASSERT_LE(values.size(), 4u + 20 + 3);
    EXPECT_EQ((std::vector<int>{3, 7, 11, 14}), std::vector<int>(values.begin(), values.begin() + 4));
    for (size_t i = 0; i + 1 < values.size(); ++i) EXPECT_EQ(static_cast<int>((i + 1) * 100 / 27), values[i]) << i;
    EXPECT_EQ(100, values.back());
    EXPECT_TRUE(progress.allOn(std::this_thread::get_id()));
}

TEST_F(DeviceScannerTest, ManyAddresses_ProgressNeverWrapsAndEndsAtHundred) {
    scanner.setWaitTimeForScanResultMs(0);
    const std::vector<std::string> addresses(300, "127.0.0.9");
    const auto result = scanner.scan(addresses, WaitFunction());
    EXPECT_EQ(0u, result.first.code());
    const std::vector<int> values = progress.values();
    ASSERT_EQ(2u + 300 + 2 + 1, values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_GE(values[i], 0) << i;
        EXPECT_LE(values[i], 100) << i;
        if (i > 0) {
            EXPECT_GE(values[i], values[i - 1]) << i;
        }
    }
    EXPECT_EQ(304 * 100 / 325, values[values.size() - 2]);
    EXPECT_EQ(100, values.back());
}

TEST_F(DeviceScannerTest, ZeroWait_EndsAtOnce) {
    scanner.setWaitTimeForScanResult(std::chrono::seconds(0));
    const auto start = Clock::now();
    const auto result = scanner.scan({"127.0.0.2"}, WaitFunction());
    EXPECT_EQ(0u, result.first.code());
    EXPECT_LT(msSince(start), 500);
}

TEST_F(DeviceScannerTest, WaitFunctionAndWaiter_CalledWhileWaiting) {
    struct Waiter : IWaiter {
        std::atomic<int> calls{0};
        void wait() override {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } waiter;
    int functionCalls = 0;
    const auto byFunction = scanner.scan({"127.0.0.2"}, [&] {
        ++functionCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    EXPECT_EQ(0u, byFunction.first.code());
    EXPECT_GT(functionCalls, 5);
    const auto byWaiter = scanner.scan({"127.0.0.2"}, 0, &waiter);
    EXPECT_EQ(0u, byWaiter.first.code());
    EXPECT_GT(waiter.calls.load(), 5);
    const auto withoutWaiter = scanner.scan({"127.0.0.2"}, static_cast<IWaiter*>(nullptr));
    EXPECT_EQ(0u, withoutWaiter.first.code());
}

TEST_F(DeviceScannerTest, ProgressListener_ReceivesProgressUntilCleared) {
    struct Listener : IProgressListener {
        std::vector<int> values;
        void progress(int8_t percent) override { values.push_back(percent); }
    } listener;
    scanner.setWaitTimeForScanResultMs(0);
    scanner.setProgressListener(&listener);
    scanner.scan({"127.0.0.2"}, WaitFunction());
    ASSERT_FALSE(listener.values.empty());
    EXPECT_EQ(100, listener.values.back());
    const size_t seen = listener.values.size();
    scanner.setProgressListener(nullptr);
    scanner.scan({"127.0.0.2"}, WaitFunction());
    EXPECT_EQ(seen, listener.values.size());
}

TEST_F(DeviceScannerTest, ReplyBuffer_IsBounded) {
    const Bytes record = DiscoveryRecord().encode();
    DiscoveryResponder a("127.0.0.2", std::vector<Answer>(5, Answer{record, 0}));
    ASSERT_TRUE(a.ok());
    TraceCapture traces;
    scanner.setReplyLimitBytes(3 * 56 + 20);
    const auto result = scanner.scan({"127.0.0.2"}, WaitFunction());
    EXPECT_EQ(0u, result.first.code());
    EXPECT_EQ(3u, result.second.size());
    EXPECT_EQ(1u, traces.count(1, "Reply buffer full - later broadcast replies dropped. "));
}

// The forms without an address list take the local networks' broadcast addresses; here
// two loopback subnets stand in for the machine's adapters.
TEST_F(DeviceScannerTest, EveryNetworkForms_UseTheLocalBroadcastAddresses) {
    DiscoveryRecord first = device(1, "on-net-1");
    DiscoveryRecord second = device(2, "on-net-2");
    DiscoveryResponder a("127.0.1.255", {{first.encode(), 0}});
    DiscoveryResponder b("127.0.2.255", {{second.encode(), 60}});
    ASSERT_TRUE(a.ok() && b.ok());
    LoopbackAdaptersInstalled adapters({"127.0.1.1", "127.0.2.1"});

    struct Form {
        const char* what;
        std::function<IDeviceScanner::PairResultKivInfoVector()> scan;
    };
    const Form forms[] = {
        {"wait function", [&] { return scanner.scan(WaitFunction()); }},
        {"waiter", [&] { return scanner.scan(static_cast<IWaiter*>(nullptr)); }},
        {"empty list", [&] { return scanner.scan(std::vector<std::string>(), WaitFunction()); }},
        {"empty list and port", [&] { return scanner.scan(std::vector<std::string>(), 0, WaitFunction()); }},
        {"empty list and waiter", [&] { return scanner.scan(std::vector<std::string>(), nullptr); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        ProgressLog log;
        scanner.setProgressFunction(log.function());
        const auto result = form.scan();
        EXPECT_EQ(0u, result.first.code());
        ASSERT_EQ(2u, result.second.size());
        EXPECT_EQ("on-net-1", result.second[0].hostname);
        EXPECT_EQ("on-net-2", result.second[1].hostname);
        const std::vector<int> values = log.values();
        ASSERT_GE(values.size(), 4u);
        EXPECT_EQ((std::vector<int>{3, 7, 11, 14}), std::vector<int>(values.begin(), values.begin() + 4));
    }
}

// The machine's own adapter list, in a namespace whose only network interface besides
// loopback is a dummy made here, so that the broadcast cannot leave the machine.
TEST_F(DeviceScannerTest, EveryNetworkForm_OnTheSystemAdapterList) {
    if (std::system("ip link add kivscan0 type dummy >/dev/null 2>&1 && "
                    "ip addr add 10.213.7.1/24 dev kivscan0 >/dev/null 2>&1 && "
                    "ip link set kivscan0 up >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "a dummy network interface cannot be made in this namespace";
    const std::vector<std::string> broadcasts = CNetworkUtils::broadcastAddressesOfNetworkInterfaces();
    if (broadcasts != std::vector<std::string>{"10.213.7.255"})
        GTEST_SKIP() << "the namespace holds network interfaces besides the dummy";
    TraceCapture traces;
    scanner.setWaitTimeForScanResultMs(100);
    const auto result = scanner.scan(WaitFunction());
    EXPECT_EQ(0u, result.first.code());
    EXPECT_TRUE(result.second.empty());
    EXPECT_EQ(1u, traces.count(2, "Broadcasting to 10.213.7.255 "));
    EXPECT_EQ(100, progress.values().back());
}

// A routing rule of the private namespace refuses one loopback address, so that its
// send fails. Only done in a namespace that holds no interface but loopback, and undone.
TEST_F(DeviceScannerTest, SendFailure_WriteDataCodeAfterProgressHundred_LaterAddressesNotTried) {
    const size_t adapters = CNetworkUtils::adapterInfos({}).size();
    if (CNetworkUtils::adapterInfos({kAdapterTypeLoopback}).size() != adapters)
        GTEST_SKIP() << "the namespace holds network interfaces besides loopback";
    if (std::system("ip rule add pref 10 prohibit to 127.0.0.77 >/dev/null 2>&1 && "
                    "ip rule add pref 100 lookup local >/dev/null 2>&1 && "
                    "ip rule del pref 0 lookup local >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the namespace's routing rules cannot be changed";
    struct Restore {
        ~Restore() {
            (void)std::system("ip rule add pref 0 lookup local >/dev/null 2>&1; ip rule del pref 100 >/dev/null 2>&1; "
                              "ip rule del pref 10 >/dev/null 2>&1");
        }
    } restore;
    DiscoveryResponder before("127.0.0.2");
    DiscoveryResponder after("127.0.0.3");
    ASSERT_TRUE(before.ok() && after.ok());
    const auto result = scanner.scan({"127.0.0.2", "127.0.0.77", "127.0.0.3"}, WaitFunction());
    EXPECT_EQ(ResultCode::ERR_WRITE_DATA, result.first.code());
    EXPECT_TRUE(result.second.empty());
    EXPECT_EQ((std::vector<int>{1 * 100 / 28, 2 * 100 / 28, 3 * 100 / 28, 100}), progress.values());
    EXPECT_TRUE(before.waitForReceived(1, 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(after.received().empty());
}
