#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivUtilities/result.h"
#include "link/message_socket_tcp.h"
#include "recording_owner.h"
#include "support/device_frames.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// A device played by the test: it keeps every frame the socket hands over and answers
// through the socket's receive callback from a thread of its own.
class FramePlayer {
public:
    void take(const ByteArray& frame) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.emplace_back(frame.begin(), frame.end());
        }
        arrived.notify_all();
    }
    bool waitForFrames(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(2), [&] { return frames.size() >= count; });
    }
    std::vector<Bytes> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> frames;
};

}  // namespace

TEST(MessageSocketFrameSink, WithoutATcpSocketEveryFrameGoesToTheSinkAndItsAnswerEndsTheRequest) {
    RecordingOwner owner;
    CMessageRegistry registry;
    registry.registerMessages(0, 0x020B06);
    CMessageSocketTcp socket(owner, registry);
    FramePlayer device;
    socket.setFrameSink([&device](const ByteArray& frame) { device.take(frame); });

    std::thread answering([&] {
        if (!device.waitForFrames(1)) return;
        const Bytes record = frames::frame(34, 0, {2, 0, 0, 0});
        socket.onReceived(std::string(record.begin(), record.end()));
    });
    const RequestResult r = socket.blockingSend(CKivMessageInstance(35, 0, ByteArray()), 2000);
    answering.join();
    EXPECT_EQ(0u, r.resultCode);
    EXPECT_EQ(34, r.response.id);
    EXPECT_EQ(ByteArray({2, 0, 0, 0}), r.response.payload);
    EXPECT_EQ(0, socket.pendingCount());

    // A frame that expects no answer goes out as well; once the sink is gone nothing does.
    socket.queueMsg(CKivMessageInstance(49, 0, ByteArray{7}), false);
    socket.setFrameSink(nullptr);
    socket.queueMsg(CKivMessageInstance(49, 1, ByteArray{8}), false);
    EXPECT_EQ((std::vector<Bytes>{{35, 0, 0, 0}, {49, 0, 0, 0, 7}}), device.taken());
    EXPECT_TRUE(owner.messages().empty());
}
