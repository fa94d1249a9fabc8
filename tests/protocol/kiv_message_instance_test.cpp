/*
 * Builds messages from raw pointers, byte arrays and catalogue records, and checks the id, index
 * and payload they end up with. Later tests read such messages back through a move, ackCode() and
 * toFrame(). Each test makes its own objects, so the order in which they run does not matter.
 */
#include "protocol/kiv_message_instance.h"

#include <gtest/gtest.h>

#include <utility>

#include "protocol/frames.h"
#include "protocol/message_catalogue.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;

TEST(KivMessageInstance, DefaultIsNone) {
    const CKivMessageInstance none;
    EXPECT_TRUE(none.isNone());
    EXPECT_EQ(none.id, 0xFFFF);
    EXPECT_EQ(none.index, 0xFFFF);
    EXPECT_TRUE(none.payload.empty());
}

TEST(KivMessageInstance, PointerConstructorCopiesOnlyRealBytes) {
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(CKivMessageInstance(5, 6, bytes, 3).payload, ByteArray({1, 2, 3}));
    EXPECT_TRUE(CKivMessageInstance(5, 6, bytes, 0).payload.empty());
    EXPECT_TRUE(CKivMessageInstance(5, 6, nullptr, 3).payload.empty());
    EXPECT_EQ(CKivMessageInstance(9, ByteArray{7}).index, 0);
}

TEST(KivMessageInstance, FromMessageTakesItsCurrentSize) {
    nKIV::Msg<nKIV::Tesmar::MSG_TESMAR_RAW> tesmar;
    // The payload has 8 head bytes with the count 5 at offset 4, then 5 body bytes, so decode()
    // must report 13. The message built from the record must carry those same 13 bytes.
    const ByteArray bytes = kivUtilities::testing::variablePayload(8, 4, 5, 5);
    ASSERT_EQ(tesmar.decode(bytes.data(), static_cast<int32_t>(bytes.size()), 3), 13);
    const CKivMessageInstance message(207, 3, tesmar);
    EXPECT_EQ(message.id, 207);
    EXPECT_EQ(message.index, 3);
    EXPECT_EQ(message.payload, bytes);

    const nKIV::Msg<FWVersion> version;
    EXPECT_EQ(CKivMessageInstance(2, 0, version).payload, ByteArray(48, 0));
}

TEST(KivMessageInstance, MoveLeavesSourceAsNoneIdWithItsIndex) {
    CKivMessageInstance source(28, 4, ByteArray{1, 2});
    CKivMessageInstance target;
    target = std::move(source);
    EXPECT_EQ(target, CKivMessageInstance(28, 4, ByteArray{1, 2}));
    EXPECT_EQ(source.id, 0xFFFF);
    // The index survives the move, so a moved-from message differs from a default one, whose index
    // is 0xFFFF.
    EXPECT_EQ(source.index, 4);
    EXPECT_TRUE(source.payload.empty());
}

TEST(KivMessageInstance, AckCodeOfAcknowledgementsOnly) {
    EXPECT_EQ(CKivMessageInstance(0, 0, kivUtilities::testing::acknowledgement(34, 0, -12)).ackCode(), -12);
    EXPECT_EQ(CKivMessageInstance(0, 0, kivUtilities::testing::acknowledgement(34, 0, 0)).ackCode(), 0);
    // The payload holds code 0, yet the answer is -9, because only id 0 marks an acknowledgement.
    EXPECT_EQ(CKivMessageInstance(34, 0, kivUtilities::testing::acknowledgement(34, 0, 0)).ackCode(), -9);
    EXPECT_EQ(CKivMessageInstance(0, 0, ByteArray{1, 2, 3}).ackCode(), -9);  // too short to hold a code
}

TEST(KivMessageInstance, FrameIsHeaderThenPayload) {
    // Id and index go out low byte first: 48 becomes 0x30 0x00.
    EXPECT_EQ(CKivMessageInstance(48, 2, ByteArray{0xAB, 0xCD}).toFrame(),
              ByteArray({0x30, 0x00, 0x02, 0x00, 0xAB, 0xCD}));
}

}  // namespace
