#include "protocol/frame_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "protocol/frames.h"
#include "protocol/message_registry.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CFrameDecoder;
using kivUtilities::CKivMessageInstance;
using kivUtilities::CMessageRegistry;
using kivUtilities::testing::acknowledgement;
using kivUtilities::testing::appendFrame;
using kivUtilities::testing::frame;
using kivUtilities::testing::pattern;
using kivUtilities::testing::spectrumFragment;

std::vector<CKivMessageInstance> decodeAll(const CMessageRegistry& registry, ByteArray& buffer) {
    std::vector<CKivMessageInstance> messages;
    CFrameDecoder decoder(registry, buffer);
    for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext())
        messages.push_back(m);
    return messages;
}

class FrameDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { registry.registerBasicMessages(); }
    CMessageRegistry registry;
};

TEST_F(FrameDecoderTest, FewerThanAHeaderGivesNoneAndKeepsTheBytes) {
    ByteArray buffer{2, 0, 0};
    CFrameDecoder decoder(registry, buffer);
    EXPECT_TRUE(decoder.decodeNext().isNone());
    EXPECT_EQ(buffer, ByteArray({2, 0, 0}));
}

TEST_F(FrameDecoderTest, GarbageByteBeforeAFrameIsSkipped) {
    ByteArray buffer{0x55};
    appendFrame(buffer, 2, 0, pattern(48));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CKivMessageInstance(2, 0, pattern(48)));
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FrameDecoderTest, UnregisteredIdIsDroppedByteByByte) {
    ByteArray buffer{0xC8, 0x00};  // id 200: not registered
    appendFrame(buffer, 2, 0, pattern(48));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, 2);
}

TEST_F(FrameDecoderTest, PartialFrameIsKeptAndCompletedLater) {
    const ByteArray whole = frame(2, 0, pattern(48));
    ByteArray buffer(whole.begin(), whole.begin() + 34);
    {
        CFrameDecoder decoder(registry, buffer);
        EXPECT_TRUE(decoder.decodeNext().isNone());
    }
    EXPECT_EQ(buffer.size(), 34u);
    buffer.insert(buffer.end(), whole.begin() + 34, whole.end());
    CFrameDecoder decoder(registry, buffer);
    EXPECT_EQ(decoder.decodeNext(), CKivMessageInstance(2, 0, pattern(48)));
    EXPECT_TRUE(decoder.decodeNext().isNone());
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FrameDecoderTest, BytesAppendedBetweenCallsCompleteAFrame) {
    const ByteArray whole = frame(0, 0, acknowledgement(3, 0, 0));
    ByteArray buffer(whole.begin(), whole.begin() + 5);
    CFrameDecoder decoder(registry, buffer);
    EXPECT_TRUE(decoder.decodeNext().isNone());
    buffer.insert(buffer.end(), whole.begin() + 5, whole.end());
    EXPECT_EQ(decoder.decodeNext().id, 0);
}

TEST_F(FrameDecoderTest, TwoFramesNeedTwoCalls) {
    ByteArray buffer = frame(0, 0, acknowledgement(3, 0, -12));
    appendFrame(buffer, 73, 7000, pattern(256));
    CFrameDecoder decoder(registry, buffer);
    const CKivMessageInstance first = decoder.decodeNext();
    const CKivMessageInstance second = decoder.decodeNext();
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.ackCode(), -12);
    EXPECT_EQ(second, CKivMessageInstance(73, 7000, pattern(256)));
    EXPECT_TRUE(decoder.decodeNext().isNone());
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FrameDecoderTest, BareHeaderOfARequestIdDecodesAsItsRecord) {
    ByteArray buffer = frame(3, 0, pattern(48));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, 3);
    EXPECT_EQ(messages[0].payload.size(), 48u);
}

// The rejected frame's payload holds a complete acknowledgement frame; it must not be
// found, and the real frame behind the rejected one must.
TEST_F(FrameDecoderTest, FrameWithIndexOutOfRangeIsSkippedWhole) {
    ByteArray hidden = frame(0, 0, acknowledgement(99, 0, 0));
    hidden.resize(48, 0x11);
    ByteArray buffer = frame(2, 1, hidden);  // FWVersion has one instance
    appendFrame(buffer, 0, 0, acknowledgement(3, 0, -3));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CKivMessageInstance(0, 0, acknowledgement(3, 0, -3)));
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FrameDecoderTest, FrameWithIndexOutOfRangeWaitsUntilItHasArrived) {
    const ByteArray rejected = frame(2, 0x8000, pattern(48));
    ByteArray buffer(rejected.begin(), rejected.begin() + 20);
    EXPECT_TRUE(decodeAll(registry, buffer).empty());
    EXPECT_EQ(buffer.size(), 20u);
    buffer.insert(buffer.end(), rejected.begin() + 20, rejected.end());
    appendFrame(buffer, 2, 0, pattern(48, 9));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CKivMessageInstance(2, 0, pattern(48, 9)));
}

// The same for a variable record: its length follows from its count, so it is skipped
// whole too, once all of it has arrived.
TEST_F(FrameDecoderTest, VariableFrameWithIndexOutOfRangeIsSkippedWhole) {
    registry.registerMessages(0, 0x20000);
    ByteArray rejectedPayload = spectrumFragment(0, 1, 4);  // 28 bytes; MSG_SPECTRUM has 4 instances
    const ByteArray hidden = frame(0, 0, acknowledgement(99, 0, 0));
    std::copy(hidden.begin(), hidden.end(), rejectedPayload.begin() + 12);
    const ByteArray rejected = frame(201, 4, rejectedPayload);
    ByteArray buffer(rejected.begin(), rejected.end() - 1);
    EXPECT_TRUE(decodeAll(registry, buffer).empty());
    EXPECT_EQ(buffer.size(), rejected.size() - 1) << "an incomplete rejected frame waits for its rest";
    buffer.push_back(rejected.back());
    appendFrame(buffer, 201, 3, spectrumFragment(0, 1, 2));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CKivMessageInstance(201, 3, spectrumFragment(0, 1, 2)));
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FrameDecoderTest, CountAboveTheMaximumIsSkippedByOneByte) {
    registry.registerMessages(0, 0x20000);
    ByteArray buffer = frame(201, 0, kivUtilities::testing::variablePayload(12, 2, 1025, 0));
    appendFrame(buffer, 201, 1, spectrumFragment(0, 1, 2));
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CKivMessageInstance(201, 1, spectrumFragment(0, 1, 2)));
}

// Every kind of rejected input in a row, then a real frame: the frame is found and the
// buffer ends empty. The filler 0xEE keeps the bytes inside the rejected frames from
// spelling a registered id.
TEST_F(FrameDecoderTest, GarbageOfEveryKindBeforeAFrameIsSkipped) {
    registry.registerMessages(0, 0x20000);
    ByteArray buffer{0x55};                                // a stray byte
    appendFrame(buffer, 200, 0xEEEE, ByteArray(6, 0xEE));  // an id the device set lacks
    ByteArray corrupt(12, 0xEE);                           // spectrum counting 1025 values
    corrupt[2] = 0x01;
    corrupt[3] = 0x04;
    appendFrame(buffer, 201, 0xEEEE, corrupt);
    appendFrame(buffer, 2, 1, ByteArray(48, 0xEE));        // FWVersion has one instance
    const ByteArray ack = acknowledgement(35, 0, -12);
    appendFrame(buffer, 0, 0, ack);
    const auto messages = decodeAll(registry, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CKivMessageInstance(0, 0, ack));
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FrameDecoderTest, EmptyRegistryDropsAllButTheLastThreeBytes) {
    CMessageRegistry empty;
    ByteArray buffer = frame(2, 0, pattern(48));
    EXPECT_TRUE(decodeAll(empty, buffer).empty());
    EXPECT_EQ(buffer.size(), 3u);
}

TEST_F(FrameDecoderTest, DecodesByTheRegistryAsItStoodWhenMade) {
    ByteArray buffer = frame(2, 0, pattern(48));
    CFrameDecoder decoder(registry, buffer);
    registry.clear();
    EXPECT_EQ(decoder.decodeNext().id, 2);
}

// Random streams never stall the loop: every call ends, and when the loop stops what is
// left is either shorter than a header or starts with an incomplete frame of a known id.
TEST(FrameDecoderRobustness, RandomStreamsAlwaysMakeProgress) {
    CMessageRegistry registry;
    registry.registerMessages(0, 0x20000);
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        ByteArray buffer;
        const size_t total = 1 + random() % 6000;
        for (size_t i = 0; i < total; ++i) buffer.push_back(static_cast<uint8_t>(random() % 8 == 0 ? 0 : random()));
        if (round % 3 == 0) appendFrame(buffer, 0, 0, acknowledgement(35, 0, 0));
        size_t calls = 0;
        {
            CFrameDecoder decoder(registry, buffer);
            while (!decoder.decodeNext().isNone()) ASSERT_LT(++calls, total);
        }
        if (buffer.size() >= 4) {
            const uint16_t id = static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
            const uint16_t index = static_cast<uint16_t>(buffer[2] | (buffer[3] << 8));
            const auto prototype = registry.prototype(id);
            ASSERT_NE(prototype, nullptr) << "stopped in front of an unknown id";
            const auto kind = prototype->measure(buffer.data() + 4, buffer.size() - 4, index).kind;
            EXPECT_TRUE(kind == nKIV::FrameMeasure::Kind::Incomplete ||
                        kind == nKIV::FrameMeasure::Kind::IndexOutOfRange);
        }
    }
}

// The TCP worker and the UDP listener decode at once while the initialisation task
// clears and refills the registry, as on a reconnect (run under TSan and ASan).
TEST(FrameDecoderConcurrency, DecodingWhileTheRegistryIsRefilled) {
    CMessageRegistry registry;
    registry.registerMessages(0, 0x20000);
    std::atomic<bool> stop{false};
    std::thread refill([&] {
        for (int i = 0; i < 300; ++i) {
            registry.clear();
            registry.registerBasicMessages();
            registry.registerMessages(static_cast<uint8_t>(i % 7), i % 2 ? 0x0600 : 0x20000);
        }
        stop = true;
    });
    auto receiver = [&](uint16_t id, const ByteArray& payload) {
        size_t decoded = 0;
        while (!stop) {
            ByteArray buffer;
            for (int i = 0; i < 20; ++i) appendFrame(buffer, id, 0, payload);
            CFrameDecoder decoder(registry, buffer);
            for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext()) {
                // A message is one the sender framed, or none; never a torn one.
                if (m.id == id && m.index == 0) {
                    EXPECT_EQ(m.payload, payload);
                    ++decoded;
                }
            }
        }
        return decoded;
    };
    size_t tcpDecoded = 0;
    std::thread tcp([&] { tcpDecoded = receiver(0, acknowledgement(35, 0, 0)); });
    const size_t udpDecoded = receiver(201, spectrumFragment(0, 1, 30));
    tcp.join();
    refill.join();
    EXPECT_GT(tcpDecoded + udpDecoded, 0u);
}

}  // namespace
