// A bounded stress run of one connection: datagrams stream in while requests run, while
// listeners come and go, and while the device drops the connection twice. Meant for the
// ThreadSanitizer build; in the others it still checks that nothing hangs or is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "stack_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

// The steady listener stays registered for the whole run while four threads load the stack: two
// send requests, one streams datagrams and one adds and removes a listener. The main thread cuts
// the connection and afterwards checks the counters.
TEST(LinkStressTest, DatagramsRequestsListenersAndReconnectsTogether) {
    KIV_REQUIRE_PRIVATE_NETWORK();
    SimulatedDevice device;
    device.always(35, 0, Action::record(34, 0, Bytes{1, 0, 0, 0}));
    CKivCommStack stack(fastTimings());
    RecordingDispatchListener steady({107});
    stack.dispatcher().addListener(&steady);
    ASSERT_EQ(0u, stack.initialize(true));
    ASSERT_EQ(0u, stack.connectTo("127.0.0.1", device.port(), 0));
    ASSERT_TRUE(waitReady(stack, 3000));
    const uint16_t udpPort = stack.monitoringSocket().udpSocket().boundPort();

    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> unexpected{0};
    // What a request may end with here besides an answer: a time-out, the loss of the connection,
    // no connection yet, a cancel, or a refusal because the other requester's call is still
    // waiting.
    const std::set<uint32_t> allowed = {0, ResultCode::ERR_TIME_OUT, ResultCode::ERR_CONNECTION_LOST,
                                        ResultCode::ERR_NOT_CONNECTED, ResultCode::CANCEL, ResultCode::ERR_NOT_POSSIBLE};
    auto requester = [&] {
        while (!stop.load()) {
            RequestResult r = stack.blockingTcpSend(CKivMessageInstance(35, 0, ByteArray()), 300);
            if (r.resultCode == 0) {
                ++answered;
                if (r.response.id != 34) ++unexpected;
            } else if (!allowed.count(r.resultCode)) {
                ++unexpected;
            }
            // Without this pause the loop would spin at full speed for as long as the connection
            // is down.
            if (r.resultCode == ResultCode::ERR_NOT_CONNECTED) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    std::thread requesterA(requester), requesterB(requester);
    std::thread streamer([&] {
        uint8_t n = 0;
        while (!stop.load()) {
            // Two frames share one datagram, so the receiver has to split it. The counter wraps
            // from 255 to 0, which does no harm because only the number of messages is checked.
            Bytes datagram = frames::frame(107, 0, Bytes{n++, 0, 0, 0});
            Bytes second = frames::frame(107, 0, Bytes{n++, 0, 0, 0});
            datagram.insert(datagram.end(), second.begin(), second.end());
            SimulatedDevice::sendDatagram(udpPort, datagram);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::thread churner([&] {
        while (!stop.load()) {
            RecordingDispatchListener passing({107});
            stack.dispatcher().addListener(&passing);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The dispatcher was given the address of a local object, so the listener has to be
            // taken out before the loop body ends and destroys it.
            stack.dispatcher().removeListener(&passing);
        }
    });
    for (int loss = 0; loss < 2; ++loss) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        device.closeClient();
        ASSERT_TRUE(waitReady(stack, 3000));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The flag must be set before the joins, since the loops end only when they see it.
    stop = true;
    requesterA.join();
    requesterB.join();
    streamer.join();
    churner.join();

    EXPECT_EQ(0, unexpected.load());
    EXPECT_GT(answered.load(), 10);
    EXPECT_GT(steady.messages().size(), 10u);
    // One initial connection and one reconnect after each of the two losses make three.
    EXPECT_EQ(3, device.connectionCount());
    const auto start = Clock::now();
    EXPECT_EQ(0u, stack.finalize());
    EXPECT_LT(msBetween(start, Clock::now()), 1000);
    // Locals are destroyed in reverse order, so steady goes before stack; removing it here keeps
    // the dispatcher from holding a pointer to a dead listener.
    stack.dispatcher().removeListener(&steady);
}
