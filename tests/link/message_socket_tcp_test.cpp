/*
 * Drives a CMessageSocketTcp against a simulated device on the loopback address and checks
 * framing, queueing, time-outs, connection loss and shutdown. The fixture brings up a live
 * connection; a test then scripts the device's answers, sends with queueMsg or blockingSend, and
 * looks at both ends: the frames the device got and what the owner was told. A matching answer
 * goes to the blockingSend that waits for it, and other messages go to the owner, so an empty or
 * filled owner.messages() shows which way a frame went. Script the device before sending the
 * request, or the answer may not be ready when the frame arrives.
 */
#include "link/message_socket_tcp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "kivUtilities/result.h"
#include "link_test_util.h"
#include "recording_owner.h"
#include "trace_capture.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Get mode (35) is answered by the mode record (34, 4 bytes); set mode (34) only by an ACK.
constexpr uint16_t kGetMode = 35;
constexpr uint16_t kMode = 34;
const Bytes kModeRecord = {1, 0, 0, 0};

// The socket is declared last and so destroyed first, while the owner and registry it was built
// with, and the device it talks to, still exist.
class MessageSocketTcpTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        registry.registerMessages(0, 0x020B06);
        socket = std::make_unique<CMessageSocketTcp>(owner, registry, fastTimings());
        ASSERT_EQ(0u, socket->initialize());
        ASSERT_EQ(0u, socket->connectTo("127.0.0.1", device.port()));
        ASSERT_TRUE(owner.waitForConnects(1, 2000));
        // Both ends are awaited because either may notice the connection first. Tests that
        // reconnect therefore wait for a count of 2, this first connection included.
        ASSERT_TRUE(device.waitForConnections(1, 2000));
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped the test before creating the socket, and after a
        // test that reset it.
        if (socket) {
            EXPECT_EQ(0u, socket->finalize());
        }
    }

    static CKivMessageInstance getMode() { return CKivMessageInstance(kGetMode, 0, ByteArray()); }
    // The value sits in the first of the four payload bytes.
    static CKivMessageInstance setMode(uint8_t value) { return CKivMessageInstance(kMode, 0, ByteArray{value, 0, 0, 0}); }

    SimulatedDevice device;
    RecordingOwner owner;
    CMessageRegistry registry;
    std::unique_ptr<CMessageSocketTcp> socket;
};

}  // namespace

// Pins the wire format: id and index as two bytes each, low byte first, then the payload. Id 48
// becomes 30 00 and index 2 becomes 02 00. The frame carries no length, so the device has to be
// told that this payload has 2 bytes.
TEST_F(MessageSocketTcpTest, QueueMsg_FramesIdIndexAndPayloadOnTheWire) {
    device.setPayloadSize(48, 2);
    EXPECT_EQ(0u, socket->queueMsg(CKivMessageInstance(48, 2, ByteArray{0xAB, 0xCD}), false));
    ASSERT_TRUE(device.waitForFrames(1, 2000));
    EXPECT_EQ((Bytes{0x30, 0x00, 0x02, 0x00, 0xAB, 0xCD}), device.rawBytes());
    EXPECT_EQ(0, socket->pendingCount());
}

// The second argument of queueMsg says whether the frame expects an answer. A frame that does
// holds back those behind it until the answer arrives; the two set-mode frames expect none and
// then go out one after the other in the order queued.
TEST_F(MessageSocketTcpTest, QueueMsg_OneAnsweredFrameInFlight_LaterFramesWaitForTheAnswer) {
    socket->queueMsg(getMode(), true);
    socket->queueMsg(setMode(2), false);
    socket->queueMsg(setMode(3), false);
    ASSERT_TRUE(device.waitForFrames(1, 2000));
    // Five poll slices of 20 ms, long enough for a frame written too early to show up at the
    // device.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, device.frames().size()) << "nothing more is written while the answer is awaited";
    // The frame in flight counts as pending until it is answered: one sent plus two waiting.
    EXPECT_EQ(3, socket->pendingCount());
    device.sendToClient(frames::frame(kMode, 0, kModeRecord));
    ASSERT_TRUE(device.waitForFrames(3, 2000));
    auto frames = device.frames();
    EXPECT_EQ(kGetMode, frames[0].id);
    EXPECT_EQ((Bytes{2, 0, 0, 0}), frames[1].payload);
    EXPECT_EQ((Bytes{3, 0, 0, 0}), frames[2].payload);
    EXPECT_TRUE(eventually([&] { return socket->pendingCount() == 0; }, 1000));
    ASSERT_TRUE(owner.waitForMessages(1, 1000)) << "an answer to queueMsg goes to the owner";
    EXPECT_EQ(kMode, owner.messages()[0].id);
}

TEST_F(MessageSocketTcpTest, BlockingSend_ReturnsTheAnswerAndItsResponseTime) {
    device.always(kGetMode, 0, Action::record(kMode, 0, kModeRecord, 20));
    RequestResult r = socket->blockingSend(getMode(), 2000);
    EXPECT_EQ(0u, r.resultCode);
    EXPECT_EQ(kMode, r.response.id);
    EXPECT_EQ(ByteArray(kModeRecord), r.response.payload);
    // The device answers after 20 ms and responseTime is in microseconds, so about 20000 is
    // expected; the lower bound leaves 5 ms for timer inaccuracy.
    EXPECT_GE(r.responseTime, 15000);
    EXPECT_LT(r.responseTime, 1000000);
    EXPECT_TRUE(owner.messages().empty()) << "the answer goes to the waiting sender only";
    EXPECT_EQ(0, socket->pendingCount());
}

// The answer takes 300 ms, so the first request is still pending when the second one is made. The
// second must come back well before that with a refusal and no response, and must not disturb the
// first.
TEST_F(MessageSocketTcpTest, BlockingSend_ConcurrentSecondCallIsRefusedAndTheFirstStillSucceeds) {
    device.always(kGetMode, 0, Action::record(kMode, 0, kModeRecord, 300));
    auto first = std::async(std::launch::async, [&] { return socket->blockingSend(getMode(), 3000); });
    // Once the device has the frame, the first request is surely registered; without this wait the
    // second call could get in ahead of it.
    ASSERT_TRUE(device.waitForFrames(1, 2000));
    const auto start = Clock::now();
    RequestResult second = socket->blockingSend(CKivMessageInstance(29, 0, ByteArray()), 3000);
    EXPECT_EQ(ResultCode::ERR_NOT_POSSIBLE, second.resultCode);
    EXPECT_TRUE(second.response.isNone());
    EXPECT_LT(msBetween(start, Clock::now()), 200);
    RequestResult r = first.get();
    EXPECT_EQ(0u, r.resultCode);
    EXPECT_EQ(kMode, r.response.id);
}

TEST_F(MessageSocketTcpTest, BlockingSend_TimeOutLeavesQueueUsable) {
    // The list is used up first and the last argument answers what follows: the first request
    // meets silence, the second gets a record.
    device.on(kGetMode, 0, {Action::silence()}, Action::record(kMode, 0, kModeRecord));
    const auto start = Clock::now();
    RequestResult r = socket->blockingSend(getMode(), 150);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, r.resultCode);
    EXPECT_GE(msBetween(start, Clock::now()), 145);
    EXPECT_LT(msBetween(start, Clock::now()), 700);
    EXPECT_EQ(0, socket->pendingCount());
    RequestResult again = socket->blockingSend(getMode(), 2000);
    EXPECT_EQ(0u, again.resultCode);
    EXPECT_EQ(kMode, again.response.id);
}

// A time-out of 0 means the wait is already over, not that it lasts forever.
TEST_F(MessageSocketTcpTest, BlockingSend_ZeroTimeoutEndsAtOnce) {
    RequestResult r = socket->blockingSend(getMode(), 0);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, r.resultCode);
}

// The wait ends after 100 ms and the answer comes after 300 ms. With no request left to claim it,
// the record is handed to the owner like an unrequested message and is not lost.
TEST_F(MessageSocketTcpTest, BlockingSend_LateAnswerAfterTimeOutGoesToTheOwner) {
    device.on(kGetMode, 0, {Action::record(kMode, 0, kModeRecord, 300)});
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, socket->blockingSend(getMode(), 100).resultCode);
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    EXPECT_EQ(kMode, owner.messages()[0].id);
}

TEST_F(MessageSocketTcpTest, BlockingSend_CancelEndsTheWaitAndLaterFramesAreWritten) {
    auto waiting = std::async(std::launch::async, [&] { return socket->blockingSend(getMode(), 5000); });
    // The cancel must not come before the request is pending, because it would then have no
    // effect, as the next test shows.
    ASSERT_TRUE(device.waitForFrames(1, 2000));
    const auto start = Clock::now();
    socket->cancelBlockingRequest();
    RequestResult r = waiting.get();
    EXPECT_EQ(ResultCode::CANCEL, r.resultCode);
    EXPECT_LT(msBetween(start, Clock::now()), 500);
    socket->queueMsg(setMode(7), false);
    ASSERT_TRUE(device.waitForFrames(2, 2000)) << "the cancelled request no longer holds the queue";
    EXPECT_EQ(kMode, device.frames()[1].id);
}

// A cancel is not remembered: it ends a request that is waiting now, and one made with nothing
// pending leaves the next request alone.
TEST_F(MessageSocketTcpTest, CancelWithoutPendingRequest_DoesNotReachTheNextRequest) {
    device.always(kGetMode, 0, Action::record(kMode, 0, kModeRecord));
    socket->cancelBlockingRequest();
    EXPECT_EQ(0u, socket->blockingSend(getMode(), 2000).resultCode);
}

// A loss has to end the wait with its own error instead of letting the 5000 ms run out. The
// repeated request must then travel over the new connection, which the device numbers 2.
TEST_F(MessageSocketTcpTest, BlockingSend_ConnectionLossEndsWithItsErrorAndTheQueueRunsAfterReconnect) {
    device.on(kGetMode, 0, {Action::silence()}, Action::record(kMode, 0, kModeRecord));
    auto waiting = std::async(std::launch::async, [&] { return socket->blockingSend(getMode(), 5000); });
    ASSERT_TRUE(device.waitForFrames(1, 2000));
    device.closeClient();
    RequestResult r = waiting.get();
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, r.resultCode);
    ASSERT_TRUE(owner.waitForConnects(2, 3000));
    ASSERT_TRUE(device.waitForConnections(2, 3000));
    RequestResult again = socket->blockingSend(getMode(), 2000);
    EXPECT_EQ(0u, again.resultCode);
    EXPECT_EQ(2, device.framesOf(kGetMode).back().connection);
}

TEST_F(MessageSocketTcpTest, BlockingSend_RegisteredJustAfterALoss_EndsWithTheLossAtOnce) {
    // The owner learns of the loss after the socket has ended the pending request; a
    // request that registers in between (a command's follow-up after its failed request)
    // must see the loss too, not wait out its time-out for a frame that cannot go out.
    std::promise<void> lossReported;
    // The two promises work in opposite directions: lossReported tells the test that the worker is
    // inside the hook, and requestEnded lets the worker leave it.
    std::promise<void> requestEnded;
    std::shared_future<void> ended = requestEnded.get_future().share();
    std::atomic<bool> held{false};
    owner.setOnStateChanged([&](uint32_t state, uint32_t) {
        // Only the first loss is held. The exchange also keeps set_value from being called twice,
        // which would throw.
        if (state != SocketCallbackInterface::kUnconnected || held.exchange(true)) return;
        lossReported.set_value();
        // Holding the worker here keeps the connection from coming back meanwhile.
        ended.wait_for(std::chrono::seconds(5));
    });
    std::future<void> loss = lossReported.get_future();
    device.closeClient();
    ASSERT_EQ(std::future_status::ready, loss.wait_for(std::chrono::seconds(3)));
    const auto start = Clock::now();
    // The worker is stuck in the hook during this call, so the request can end early only if the
    // socket has already noted the loss where blockingSend sees it.
    RequestResult r = socket->blockingSend(getMode(), 2000);
    const auto took = Clock::now() - start;
    requestEnded.set_value();
    EXPECT_EQ(ResultCode::ERR_CONNECTION_LOST, r.resultCode);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(0, socket->pendingCount()) << "nothing queued for the next connection";

    device.always(kGetMode, 0, Action::record(kMode, 0, kModeRecord));
    ASSERT_TRUE(owner.waitForConnects(2, 3000));
    EXPECT_EQ(0u, socket->blockingSend(getMode(), 2000).resultCode) << "the next connection serves requests";
    // The hook refers to locals of this test, so it is removed before they go out of scope;
    // TearDown still finalizes the socket after that.
    owner.setOnStateChanged(nullptr);
}

// The five bytes are the 4-byte header and one payload byte. Were they kept, the first three bytes
// of the next session's answer would complete them to a mode record with payload 1, 34, 0, 0, and
// the rest of the stream would be cut in the wrong places.
TEST_F(MessageSocketTcpTest, HalfFrameBeforeALoss_DoesNotCorruptTheNextSession) {
    Bytes answer = frames::frame(kMode, 0, kModeRecord);
    // Five bytes of a mode record, then the device goes away.
    device.on(kGetMode, 0, {Action::partial(answer, 5)}, Action::record(kMode, 0, Bytes{9, 9, 9, 9}));
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, socket->blockingSend(getMode(), 150).resultCode);
    device.closeClient();
    ASSERT_TRUE(owner.waitForConnects(2, 3000));
    ASSERT_TRUE(device.waitForConnections(2, 3000));
    RequestResult r = socket->blockingSend(getMode(), 2000);
    ASSERT_EQ(0u, r.resultCode);
    EXPECT_EQ(ByteArray({9, 9, 9, 9}), r.response.payload);
    EXPECT_TRUE(owner.messages().empty()) << "no message made of old and new bytes";
}

// A frame has no end mark, so a broken answer left in the buffer would swallow later ones. The
// version header still lacks 38 of its 48 bytes, more than the three following 8-byte answers
// bring together. The socket therefore drops such leftovers when the request times out, and does
// so without reconnecting.
TEST_F(MessageSocketTcpTest, BrokenAnswer_CostsOneRequestAndTheNextOnesSucceedOnTheSameConnection) {
    struct Case {
        const char* what;
        Bytes answer;  // a plausible header whose payload never comes whole
    };
    const Bytes mode = frames::frame(kMode, 0, kModeRecord);
    const Case cases[] = {
        {"half a mode record", Bytes(mode.begin(), mode.begin() + 6)},
        {"a version record header with 10 of its 48 bytes", frames::frame(2, 0, Bytes(10, 0x5A))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceCapture trace;
        // The first request gets the broken bytes, the next three get numbered records, so that
        // each answer can be matched to its request.
        device.on(kGetMode, 0,
                  {Action::send(c.answer), Action::record(kMode, 0, Bytes{1, 0, 0, 0}),
                   Action::record(kMode, 0, Bytes{2, 0, 0, 0}), Action::record(kMode, 0, Bytes{3, 0, 0, 0})});
        EXPECT_EQ(ResultCode::ERR_TIME_OUT, socket->blockingSend(getMode(), 300).resultCode);
        for (uint8_t n = 1; n <= 3; ++n) {
            RequestResult r = socket->blockingSend(getMode(), 2000);
            ASSERT_EQ(0u, r.resultCode) << "request " << int(n) << " after the broken answer";
            EXPECT_EQ(ByteArray({n, 0, 0, 0}), r.response.payload) << "not cut from the broken bytes";
        }
        // Expects exactly one warning per case, with the number of bytes dropped: 6 for the half
        // mode record, 14 for the 4-byte header with 10 payload bytes.
        EXPECT_EQ(1u, trace.count(trace::kWarning, "dropped " + std::to_string(c.answer.size()) +
                                                       " received bytes that formed no frame when a request timed out"));
    }
    EXPECT_TRUE(owner.messages().empty()) << "no record made of broken and later bytes";
    EXPECT_EQ(1, device.connectionCount());
}

// The counterpart to the broken answer above. There the bytes had lain still for nearly the whole
// 300 ms wait and were dropped; here they come about 150 ms before the time-out and must survive
// it. A change to the drop rule has to satisfy both tests.
TEST_F(MessageSocketTcpTest, FrameStillArrivingWhenARequestTimesOut_IsKept) {
    const Bytes mode = frames::frame(kMode, 0, kModeRecord);
    // The first bytes of the answer come late in the wait, the rest just after it ends.
    device.on(kGetMode, 0, {Action::partial(mode, 5, 250)});
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, socket->blockingSend(getMode(), 400).resultCode);
    device.sendToClient(Bytes(mode.begin() + 5, mode.end()));
    ASSERT_TRUE(owner.waitForMessages(1, 2000)) << "the late answer was dropped";
    EXPECT_EQ(kMode, owner.messages()[0].id);
    EXPECT_EQ(ByteArray(kModeRecord), owner.messages()[0].payload);
}

// The cut after 3 bytes falls inside the 4-byte header, so the first delivery does not even give a
// complete index. The pause keeps TCP from delivering both parts as one.
TEST_F(MessageSocketTcpTest, FrameSplitOverTwoDeliveries_IsJoined) {
    Bytes frame = frames::frame(107, 0, Bytes{4, 0, 0, 0});
    device.sendToClient(Bytes(frame.begin(), frame.begin() + 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.sendToClient(Bytes(frame.begin() + 3, frame.end()));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    EXPECT_EQ(107, owner.messages()[0].id);
    EXPECT_EQ(ByteArray({4, 0, 0, 0}), owner.messages()[0].payload);
}

// No request is pending, so the acknowledgement has no sender to go to. The owner sees it as a
// message with id 0.
TEST_F(MessageSocketTcpTest, UnexpectedAcknowledgement_GoesToTheOwner) {
    device.sendToClient(frames::ackFrame(34, 0, 0));
    ASSERT_TRUE(owner.waitForMessages(1, 2000));
    EXPECT_EQ(0, owner.messages()[0].id);
}

TEST_F(MessageSocketTcpTest, ExceptionInTheOwner_DropsTheBufferAndTheConnectionGoesOn) {
    // Only id 107 throws, so the later mode answer is unaffected. That the last request succeeds
    // shows that the worker outlived the exception.
    owner.setOnReceived([](const CKivMessageInstance& m) {
        if (m.id == 107) throw std::runtime_error("owner fault");
    });
    device.sendToClient(frames::frame(107, 0, Bytes{1, 0, 0, 0}));
    ASSERT_TRUE(owner.waitForMessages(0, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.always(kGetMode, 0, Action::record(kMode, 0, kModeRecord));
    EXPECT_EQ(0u, socket->blockingSend(getMode(), 2000).resultCode);
}

// Finalize meets one frame that still waits for its answer and one queued behind it; both must go,
// along with the host name and the worker thread.
TEST_F(MessageSocketTcpTest, Finalize_JoinsTheWorkerAndEmptiesTheQueue) {
    const int threads = platform::CThread::liveCount();
    socket->queueMsg(getMode(), true);
    socket->queueMsg(setMode(1), false);
    EXPECT_EQ(0u, socket->finalize());
    EXPECT_EQ(0, socket->pendingCount());
    EXPECT_EQ("", socket->remoteHost());
    EXPECT_EQ(threads - 1, platform::CThread::liveCount());
    EXPECT_EQ(0u, socket->finalize()) << "finalize twice is harmless";
    socket.reset();
}

// The worker cannot join itself, so finalize called from its own callback returns 0 and leaves the
// thread to end after the callback. The next initialize joins it, which is why the thread count is
// back at its starting value and not one higher.
TEST_F(MessageSocketTcpTest, FinalizeFromTheWorkerThread_IsDeferredAndTheSocketCanStartAgain) {
    const int threads = platform::CThread::liveCount();
    // Starts at a value other than 0, so that reading 0 proves the call in the worker has returned
    // with success.
    std::atomic<uint32_t> fromWorker{0xFFFFFFFF};
    owner.setOnReceived([&](const CKivMessageInstance& m) {
        if (m.id == 107) fromWorker = socket->finalize();
    });
    device.sendToClient(frames::frame(107, 0, Bytes{1, 0, 0, 0}));
    ASSERT_TRUE(eventually([&] { return fromWorker.load() == 0; }, 2000));
    ASSERT_TRUE(device.waitForClientClosed(2000));
    EXPECT_TRUE(eventually([&] { return platform::CThread::liveCount() == threads - 1; }, 2000))
        << "the worker ends once its call returns";
    owner.setOnReceived(nullptr);
    ASSERT_EQ(0u, socket->initialize());
    ASSERT_EQ(0u, socket->connectTo("127.0.0.1", device.port()));
    ASSERT_TRUE(owner.waitForConnects(2, 2000));
    EXPECT_EQ(threads, platform::CThread::liveCount()) << "the old worker has been joined";
}
