// Connecting a session by MAC address: the telegram on the wire, the device's discovery
// record as its answer, the connect that follows, and every refusal before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/trace_capture.h"
#include "link/udp_socket.h"
#include "session/commands/kiv_cmd_connect_by_mac.h"
#include "session/kiv.h"
#include "session/loopback_adapters.h"
#include "session_test_util.h"
#include "support/discovery_responder.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

const std::string kMac = "00:02:01:AB:CD:EF";
const std::array<uint8_t, 6> kMacBytes = {0x00, 0x02, 0x01, 0xAB, 0xCD, 0xEF};

// The device's discovery record as its answer to the telegram.
DiscoveryRecord answerRecord() {
    DiscoveryRecord record;
    record.ip = {127, 0, 0, 1};
    record.mac = kMacBytes;
    return record;
}

uint16_t freeUdpPort() {
    CUdpSocket probe([](const ByteArray&) {});
    if (probe.connect(0) != 0) return 0;
    const uint16_t port = probe.boundPort();
    probe.disconnect();
    return port;
}

CKiv::Timings macTimings(int64_t replyWaitMs) {
    CKiv::Timings t = fastSessionTimings();
    t.macReplyWaitMs = replyWaitMs;
    return t;
}

// The device by its MAC address through the responder at 127.0.0.5, or by its address.
Result connectEither(bool byMac, CKiv& session, const SimulatedDevice& device, const WaitFunction& wait) {
    return byMac ? session.connect(kMac, "127.0.0.1", device.port(), 0, {"127.0.0.5"}, wait)
                 : session.connect("127.0.0.1", device.port(), wait);
}

class ConnectByMacTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
        session.setProgressFunction(progress.function());
        ASSERT_TRUE(responder.ok());
    }

    Result connect(const std::string& mac, const std::string& ip, uint16_t localPort = 0,
                   const std::vector<std::string>& addresses = {"127.0.0.5"}) {
        return session.connect(mac, ip, device.port(), localPort, addresses, WaitFunction());
    }

    SimulatedDevice device;
    DiscoveryResponder responder{"127.0.0.5", {{answerRecord().encode(), 20}}};
    ProgressRecorder progress;
    CKiv session{macTimings(3000)};
};

}  // namespace

TEST_F(ConnectByMacTest, DeviceGetsTheExactTelegram_Answers_AndTheSessionConnects) {
    const uint16_t localPort = freeUdpPort();
    ASSERT_NE(0, localPort);
    TraceCapture traces;
    const auto start = Clock::now();
    EXPECT_EQ(Result(0), connect(kMac, "127.0.0.1", localPort));
    EXPECT_LT(msBetween(start, Clock::now()), 2800) << "the reply ends the wait";
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(kMac, session.macAddress());

    Bytes expected = {0xCE, 0xEF, 0x21, 0x10};
    frames::putU16(expected, localPort);
    frames::putU16(expected, 0);
    expected.insert(expected.end(), {0x01, 0x00, 0x00, 0x7F});
    frames::putU16(expected, device.port());
    expected.insert(expected.end(), kMacBytes.begin(), kMacBytes.end());
    EXPECT_EQ(std::vector<Bytes>{expected}, responder.received());

    EXPECT_EQ(1u, traces.count(2, "async command 'CKivCmdConnectByMAC': Received broadcast reply"));
    EXPECT_EQ(0u, traces.count(1, "Received no broadcast reply - may be due to firewall rules"));
    const std::vector<int> p = progress.get();
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ((std::vector<int>{5, 10}), std::vector<int>(p.begin(), p.begin() + 2));
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << ::testing::PrintToString(p);
    EXPECT_EQ(100, p.back());
}

TEST_F(ConnectByMacTest, BroadcastList_EachDistinctAddressOnceInOrder) {
    DiscoveryResponder other("127.0.0.4");
    ASSERT_TRUE(other.ok());
    TraceCapture traces;
    EXPECT_EQ(Result(0), connect(kMac, "127.0.0.1", 0, {"127.0.0.5", "127.0.0.4", "127.0.0.5"}));
    EXPECT_EQ(1u, responder.received().size());
    EXPECT_EQ(1u, other.received().size());
    std::vector<std::string> order;
    for (const auto& line : traces.lines()) {
        const size_t at = line.text.find("Broadcasting to ");
        if (at != std::string::npos) order.push_back(line.text.substr(at + 16));
    }
    EXPECT_EQ((std::vector<std::string>{"127.0.0.4", "127.0.0.5"}), order);
}

TEST_F(ConnectByMacTest, EmptyList_EveryLocalNetworksBroadcastAddress) {
    DiscoveryResponder onNetwork("127.0.1.255", {{answerRecord().encode(), 0}});
    ASSERT_TRUE(onNetwork.ok());
    LoopbackAdaptersInstalled adapters({"127.0.1.1"});
    EXPECT_EQ(Result(0), session.connect(kMac, "127.0.0.1", device.port(), WaitFunction()));
    EXPECT_EQ(1u, onNetwork.received().size());
    EXPECT_TRUE(responder.received().empty());
}

TEST_F(ConnectByMacTest, OtherDeviceAtTheAddress_AddressInUseAndTheStackFinalised) {
    DeviceIdentity identity;
    identity.mac = {0x00, 0x02, 0x01, 0xAB, 0xCD, 0xEE};
    device.setIdentity(identity);
    EXPECT_EQ(Result(ResultCode::ERR_ADDRESS_ALREADY_IN_USE), connect(kMac, "127.0.0.1"));
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.commStack().isInitialized());
    EXPECT_TRUE(device.waitForClientClosed(2000));
}

// Only a whole 56-byte record with the discovery magic and the requested MAC counts as
// the device's answer; without one the connect goes on all the same.
TEST(ConnectByMacReply, AnythingButTheDevicesOwnRecord_WarningAndTheConnectGoesOn) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    DiscoveryRecord otherDevice = answerRecord();
    otherDevice.mac[5] = 0x01;
    DiscoveryRecord otherMagic = answerRecord();
    otherMagic.magic = 0x1021EFCE;
    const Bytes record = answerRecord().encode();
    struct Case {
        const char* what;
        std::vector<DiscoveryResponder::Answer> answers;
    };
    const Case cases[] = {
        {"no answer", {}},
        {"garbage", {{Bytes(20, 0x33), 0}}},
        {"another device's record", {{otherDevice.encode(), 0}}},
        {"a record with another magic", {{otherMagic.encode(), 0}}},
        {"the record in two halves", {{Bytes(record.begin(), record.begin() + 28), 0},
                                      {Bytes(record.begin() + 28, record.end()), 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDevice device;
        answerProbes(device);
        DiscoveryResponder responder("127.0.0.5", c.answers);
        ASSERT_TRUE(responder.ok());
        CKiv session{macTimings(1000)};
        ProgressRecorder progress;
        session.setProgressFunction(progress.function());
        TraceCapture traces;
        const auto start = Clock::now();
        EXPECT_EQ(Result(0), session.connect(kMac, "127.0.0.1", device.port(), 0, {"127.0.0.5"}, WaitFunction()));
        EXPECT_GE(msBetween(start, Clock::now()), 1000) << "the whole wait passes";
        EXPECT_TRUE(session.isConnected());
        EXPECT_EQ(1u, traces.count(1, "Received no broadcast reply - may be due to firewall rules"));
        const std::vector<int> p = progress.get();
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](int v) { return v > 10 && v <= 50; }))
            << "the wait reports within 10..50: " << ::testing::PrintToString(p);
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << ::testing::PrintToString(p);
    }
}

TEST_F(ConnectByMacTest, BadMacText_InvalidStringBeforeAnySocketOpens) {
    CUdpSocket holder([](const ByteArray&) {});
    ASSERT_EQ(0u, holder.connect(0));
    for (const char* mac : {"00:02:01:AB:CD", "00:02:01:AB:CD:GG", "100:02:01:AB:CD:EF", ""}) {
        SCOPED_TRACE(mac);
        // The reply port is taken: a socket opened first would fail with its own code.
        EXPECT_EQ(Result(ResultCode::ERR_INVALID_STRING), connect(mac, "127.0.0.1", holder.boundPort()));
        EXPECT_FALSE(session.isConnected());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(responder.received().empty());
    EXPECT_EQ(0, device.connectionCount());
}

TEST_F(ConnectByMacTest, BadIpText_InvalidArgumentBeforeAnythingIsSent) {
    for (const char* ip : {"127.0.0.300", "device", ""}) {
        SCOPED_TRACE(ip);
        EXPECT_EQ(Result(ResultCode::ERR_INVALID_ARGUMENT), connect(kMac, ip));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(responder.received().empty());
    EXPECT_EQ(0, device.connectionCount());
}

TEST_F(ConnectByMacTest, ReplyPortInUse_AddressInUseBeforeAnythingIsSent) {
    CUdpSocket holder([](const ByteArray&) {});
    ASSERT_EQ(0u, holder.connect(0));
    EXPECT_EQ(Result(ResultCode::ERR_ADDRESS_ALREADY_IN_USE), connect(kMac, "127.0.0.1", holder.boundPort()));
    EXPECT_TRUE(responder.received().empty());
}

TEST_F(ConnectByMacTest, AlreadyConnected_RefusedAndTheConnectionStays) {
    ASSERT_EQ(Result(0), session.connect("127.0.0.1", device.port(), WaitFunction()));
    EXPECT_EQ(Result(ResultCode::ERR_ALREADY_CONNECTED), connect(kMac, "127.0.0.1"));
    EXPECT_TRUE(session.isConnected());
    EXPECT_TRUE(responder.received().empty());
}

// A disconnect from the host's wait function ends a connect by MAC as it ends a plain
// connect, although the MAC command's own steps never look at it; a wait function that
// only waits changes nothing.
TEST(ConnectByMacDisconnect, FromTheWaitFunction_CancelledLikeThePlainConnect_OtherwiseConnected) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    struct Case {
        const char* what;
        bool byMac;
        bool disconnect;
        uint32_t expected;
    };
    const Case cases[] = {
        {"by MAC, disconnect at once", true, true, ResultCode::CANCEL},
        {"by MAC, left alone", true, false, 0},
        {"plain, disconnect at once", false, true, ResultCode::CANCEL},
        {"plain, left alone", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDevice device;
        answerProbes(device);
        DiscoveryResponder responder("127.0.0.5", {{answerRecord().encode(), 20}});
        ASSERT_TRUE(responder.ok());
        CKiv session{macTimings(3000)};
        int waits = 0;
        const WaitFunction wait = [&] {
            if (++waits == 1 && c.disconnect) {
                EXPECT_EQ(Result(0), session.disconnect());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        const Result r = connectEither(c.byMac, session, device, wait);
        EXPECT_EQ(c.expected, r.code());
        EXPECT_GE(waits, 1);
        EXPECT_EQ(!c.disconnect, session.isConnected());
        EXPECT_EQ(!c.disconnect, session.commStack().isInitialized());
        if (c.byMac) {
            EXPECT_EQ(1u, responder.received().size()) << "the broadcast went out all the same";
        }
        if (c.disconnect && device.connectionCount() > 0) {
            EXPECT_TRUE(device.waitForClientClosed(2000));
        }
    }
}

// However the session came to be closed while its connect ran, neither form reports
// success for it: here the host's progress function disconnects once the command is done.
TEST(ConnectByMacDisconnect, ClosedAfterTheCommandEnded_NeitherFormReportsSuccess) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    for (const bool byMac : {true, false}) {
        SCOPED_TRACE(byMac ? "by MAC" : "plain");
        SimulatedDevice device;
        answerProbes(device);
        DiscoveryResponder responder("127.0.0.5", {{answerRecord().encode(), 20}});
        ASSERT_TRUE(responder.ok());
        CKiv session{macTimings(3000)};
        bool closed = false;
        session.setProgressFunction([&](int8_t percent) {
            if (percent == 100 && !closed) {
                closed = true;
                session.disconnect();
            }
        });
        const Result r = connectEither(byMac, session, device, WaitFunction());
        EXPECT_TRUE(closed);
        EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, r.code());
        EXPECT_FALSE(session.isConnected());
        EXPECT_TRUE(device.waitForClientClosed(2000));
    }
}

// A connect that returns 0 without leaving a ready stack must not pass for a connection.
TEST(ConnectByMacCommand, StackNotReadyAfterTheConnect_NotConnected) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    DiscoveryResponder responder("127.0.0.5", {{answerRecord().encode(), 0}});
    ASSERT_TRUE(responder.ok());
    CKivCommStack stack(fastTimings());
    CKivCmdConnectByMAC command(&stack, kMac, "127.0.0.1", 4711, 0, {"127.0.0.5"});
    command.replyWaitMs = 1000;
    int connects = 0;
    command.runConnect = [&connects](CAbstractKivCmd&) {
        ++connects;
        return 0u;
    };
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, command.execute());
    EXPECT_EQ(1, connects);
}

TEST(ConnectByMacCommand, NoStack_InternalError) {
    CKivCmdConnectByMAC withoutStack(nullptr, kMac, "127.0.0.1", 4711, 0, {"127.0.0.5"});
    EXPECT_EQ(ResultCode::ERR_INTERNAL_ERROR, withoutStack.execute());
    EXPECT_EQ("CKivCmdConnectByMAC", withoutStack.name());
    EXPECT_FALSE(withoutStack.requiresConnection());
}
