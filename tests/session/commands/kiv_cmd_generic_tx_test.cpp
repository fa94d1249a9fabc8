#include "session/commands/kiv_cmd_generic_tx.h"

#include <gtest/gtest.h>

#include "command_test_util.h"
#include "kivUtilities/result.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

class GenericTxTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(connectStack(stack, device));
    }
    uint32_t run(CKivCmdGenericTx& cmd) {
        cmd.progressFunction = progress.function();
        cmd.messageRetryCount = 0;
        cmd.responseTimeout = 200;
        CompletionProbe probe;
        cmd.executeAsync(probe.function());
        EXPECT_TRUE(probe.waitDone(5000));
        cmd.terminate();
        return probe.code.load();
    }
    static RawMessage get(uint16_t id, uint16_t index) { return RawMessage(id, index, ByteArray()); }

    SimulatedDevice device;
    CKivCommStack stack{fastTimings()};
    ProgressLog progress;
};

}  // namespace

TEST_F(GenericTxTest, EmptyListSendsNothing) {
    const size_t before = device.frames().size();
    CKivCmdGenericTx cmd(&stack);
    EXPECT_EQ("CKivCmdGenericTx", cmd.name());
    EXPECT_EQ(0u, run(cmd));
    EXPECT_TRUE(cmd.messagePairs.empty());
    EXPECT_EQ((std::vector<uint32_t>{100}), progress.get());
    EXPECT_EQ(before, device.frames().size());
}

TEST_F(GenericTxTest, StopsAtTheFirstUnansweredRequestAndKeepsThePairsSoFar) {
    device.always(29, 0, Action::record(28, 0, Bytes(100, 7)));
    device.always(29, 1, Action::silence());
    CKivCmdGenericTx cmd(&stack);
    cmd.addMessage(get(29, 0));
    cmd.addMessage(get(29, 1));
    cmd.addMessage(get(29, 2));
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, run(cmd));
    ASSERT_EQ(1u, cmd.messagePairs.size());
    EXPECT_EQ(get(29, 0), cmd.messagePairs[0].request);
    EXPECT_EQ(28, cmd.messagePairs[0].response.id);
    EXPECT_EQ(ByteArray(Bytes(100, 7)), cmd.messagePairs[0].response.payload);
    EXPECT_EQ((std::vector<uint32_t>{33}), progress.get());
    EXPECT_TRUE(device.framesOf(29).size() == 2u) << "the third request is not sent";
}

TEST_F(GenericTxTest, AcknowledgementsAreKeptUnjudgedInOrder) {
    device.always(29, 0, Action::ack(29, 0, -1));
    device.always(29, 3, Action::record(28, 3, Bytes(100, 1)));
    CKivCmdGenericTx cmd(&stack);
    cmd.addMessage(get(29, 0));
    cmd.addMessage(get(29, 3));
    cmd.addMessage(get(29, 3));
    EXPECT_EQ(0u, run(cmd));
    ASSERT_EQ(3u, cmd.messagePairs.size());
    EXPECT_EQ(0, cmd.messagePairs[0].response.id);
    EXPECT_EQ(-1, cmd.messagePairs[0].response.ackCode());
    EXPECT_EQ(get(29, 3), cmd.messagePairs[1].request);
    EXPECT_EQ(cmd.messagePairs[1], cmd.messagePairs[2]);
    EXPECT_EQ((std::vector<uint32_t>{33, 66, 100}), progress.get());
}
