// The history readout command against the simulated device: the clock's drift, the entry
// filter, the end of the history, progress, and every way a readout ends early.
#include "acquisition/kiv_cmd_read_history.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "history_test_util.h"
#include "core/text_utilities.h"
#include "link/trace_capture.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Runs CKivCmdReadHistory through a connected session and checks its result code, the entries in
// its decoder and the number of block requests the device saw. connect() comes first, then
// newCommand() prepares a command with a fixed PC time, and run() blocks until the session has
// finished it. Limits such as blockLimit are changed between those last two calls. One test needs
// no session and feeds block answers straight into takeBlock, which decides whether the readout
// goes on, ends or fails.
class ReadHistoryCommandTest : public HistoryDeviceTest {
protected:
    std::shared_ptr<CKivCmdReadHistory> newCommand() {
        auto command = std::make_shared<CKivCmdReadHistory>(&session.commStack());
        session.setupCommand(command.get());
        // Fixes the PC's side of the clock comparison, so the drift does not depend on when the
        // test runs.
        command->timeSource = fixedPcTime();
        return command;
    }
    uint32_t run(const std::shared_ptr<CKivCmdReadHistory>& command) {
        // The base-class pointer shares ownership with the caller's, so the command and its
        // decoder can still be examined after the run.
        std::shared_ptr<CAbstractKivCmd> held = command;
        return session.runCommandSynchronous(held, WaitFunction());
    }
    static std::vector<int64_t> correctedTimes(CKivCmdReadHistory& command, uint8_t object) {
        std::vector<int64_t> times;
        for (const CKivAbstractHistoryEntry* entry : command.decoder.entriesOf(object))
            times.push_back(entry->correctedTime);
        return times;
    }
    static std::vector<int64_t> deviceTimes(CKivCmdReadHistory& command, uint8_t object) {
        std::vector<int64_t> times;
        for (const CKivAbstractHistoryEntry* entry : command.decoder.entriesOf(object))
            times.push_back(entry->deviceTime);
        return times;
    }
    // 43 is the request for one history block; the device answers it with a record 42.
    size_t blockRequests() const { return device.framesOf(43).size(); }
};

TEST_F(ReadHistoryCommandTest, AClockAheadGivesTheDriftTraceAndCorrectsByTheHoursElapsed) {
    connect();
    // The drift line is traced at the information level, so that level has to be on before the
    // run.
    trace::setEnabled(trace::kInformation, true);
    TraceCapture capture;
    auto command = newCommand();
    ASSERT_EQ(0u, run(command));
    // These 12 s spread over the 864 hours the clock has run give the 0.0138889 sec/hour in the
    // trace.
    EXPECT_DOUBLE_EQ(12.0, command->timeDifferenceSeconds);
    EXPECT_EQ(1u, capture.count(2, "History readout: diff actual time to KIV time is 12 sec; calculated drift is "
                                   "0.0138889 sec/hour "));
    size_t clockLines = 0;
    // The expected times are formatted with the same function as the trace, so the comparison
    // holds in any time zone.
    for (const TraceCapture::Line& line : capture.lines())
        clockLines += line.text.find("current KIV time (local time): " + timeAsString(kDeviceTime) +
                                     "; current system time (local time): " + timeAsString(kPcTime)) !=
                      std::string::npos;
    EXPECT_EQ(1u, clockLines);
    // 100 hours after the block's date: 1.39 s of drift, truncated to 1.
    const int64_t recorded = kFebruary1 + 100 * 3600;
    EXPECT_EQ((std::vector<int64_t>{kFebruary1 + 3600, recorded}), deviceTimes(*command, 0));
    // The first entry is one hour after its block's date. Its drift of 0.01 s truncates to 0, so
    // it stays unchanged.
    EXPECT_EQ((std::vector<int64_t>{kFebruary1 + 3600, recorded - 1}), correctedTimes(*command, 0));
    // Object 1 has no entries and is not listed, and the system entry is kept apart from the
    // object numbers.
    EXPECT_EQ((std::vector<uint8_t>{0, 2, 3}), command->decoder.objectNumbers());
    EXPECT_EQ(1u, command->decoder.systemEntries[0].size());
}

TEST_F(ReadHistoryCommandTest, WithoutAnElapsedHourThereIsNoDrift) {
    store.elapsedWord = history::timeWord(0, 0, 59, 0);
    // With less than an hour elapsed, the clock's date must itself lie after the February 1
    // entries. Otherwise they would be dropped as future ones, and the comparison below would hold
    // for two empty lists.
    store.day = 6;
    store.month = 2;
    connect();
    auto command = newCommand();
    ASSERT_EQ(0u, run(command));
    EXPECT_EQ(deviceTimes(*command, 0), correctedTimes(*command, 0));
}

TEST_F(ReadHistoryCommandTest, EntriesOutsideTheClocksWindowAreDropped) {
    history::ObjectRecord earliest, tooEarly, future;
    // One second before midnight in the block of December 26, which is 630719999 and just misses
    // the limit.
    tooEarly.seconds = 59;
    tooEarly.minutes = 59;
    tooEarly.hours = 23;
    future.days = 5;  // Feb 6 00:00:01 of the second block: after the device time
    future.seconds = 1;
    store.blocks = {history::block(27, 12, 1989, 3, {history::objectRecord(earliest)}),
                    history::block(26, 12, 1989, 3, {history::objectRecord(tooEarly)}),
                    history::block(1, 2, 2024, 3, {history::objectRecord(future)})};
    connect();
    auto command = newCommand();
    ASSERT_EQ(0u, run(command));
    // The lower limit is inclusive: 630720000 is 1989-12-27 00:00:00 UTC, exactly the time of the
    // first record.
    EXPECT_EQ((std::vector<int64_t>{630720000}), deviceTimes(*command, 0));
}

TEST_F(ReadHistoryCommandTest, AClockSetBeforeTheEarliestDateWarnsInsteadOfAnEmptySuccess) {
    // The device time is then in 1980, so the entries of 2024 all lie after it and none is kept.
    store.year = 1980;
    connect();
    TraceCapture capture;
    auto command = newCommand();
    EXPECT_EQ(ResultCode::WARN_DEVICE_CLOCK_NOT_SET, run(command));
    EXPECT_TRUE(Result(ResultCode::WARN_DEVICE_CLOCK_NOT_SET).isWarning());
    EXPECT_TRUE(command->decoder.entries.empty());
    EXPECT_EQ(1u, capture.count(1, "is set before the earliest history date; every history entry is left out "));
}

TEST_F(ReadHistoryCommandTest, AnEmptyHistoryEndsWithProgress100AndNoEntries) {
    store.blocks.clear();
    connect();
    trace::setEnabled(trace::kInformation, true);
    TraceCapture capture;
    ProgressRecorder progress;
    session.setProgressFunction(progress.function());
    auto command = newCommand();
    EXPECT_EQ(0u, run(command));
    EXPECT_TRUE(command->decoder.entries.empty());
    EXPECT_EQ((std::vector<int>{100, 100}), progress.get());  // the block loop's end, then the run's
    size_t informationLines = 0;
    for (const TraceCapture::Line& line : capture.lines())
        informationLines += line.level == 2 && line.text.find("CKivCmdReadHistory::execute") != std::string::npos;
    EXPECT_EQ(2u, informationLines);
    // Even an empty history costs one request, since only its answer tells that there are no
    // blocks.
    EXPECT_EQ(1u, blockRequests());
}

TEST_F(ReadHistoryCommandTest, ProgressFollowsTheBlockCountAndNeverPasses100OrGoesBack) {
    struct Case {
        size_t blocks;
        uint16_t announced;
        std::vector<int> progress;
    };
    // Each value is the block index times 100 over the announced count: 0, 33 and 66 for three
    // blocks. The block loop does not repeat a value, so with two announced and four sent it
    // reports 100 once; the last 100 comes from the run.
    const Case cases[] = {
        {3, 3, {0, 33, 66, 100, 100}},
        {4, 2, {0, 50, 100, 100}},  // more blocks than announced: held at 100
        {2, 0, {100, 100}},         // no count: 100 at once
    };
    for (const Case& c : cases) {
        store.blocks.assign(c.blocks, history::block(1, 2, 2024, 0, {}));
        // Only the first block carries the announced count; the others hold 0, which must not
        // disturb the progress.
        store.blocks[0] = history::block(1, 2, 2024, c.announced, {});
        connect();
        ProgressRecorder progress;
        session.setProgressFunction(progress.function());
        auto command = newCommand();
        EXPECT_EQ(0u, run(command)) << c.blocks;
        EXPECT_EQ(c.progress, progress.get()) << c.blocks;
        // The session outlives this round's recorder, so the recorder's function is removed before
        // the next round.
        session.setProgressFunction(ProgressFunction());
        session.disconnect();
    }
}

TEST_F(ReadHistoryCommandTest, BlockAnswersThatEndTheReadout) {
    // No communication stack is needed, because takeBlock only judges an answer handed to it.
    auto command = std::make_shared<CKivCmdReadHistory>(nullptr);
    const Bytes good = history::block(1, 2, 2024, 2, {history::objectRecord(history::ObjectRecord())});
    const ByteArray goodBytes(good.begin(), good.end());
    uint32_t code = 99;
    // Block 0 is accepted and leaves one entry, which the last check of this test relies on.
    ASSERT_EQ(CKivCmdReadHistory::BlockStep::next,
              command->takeBlock(0, {RawMessage(42, 0, goodBytes), 0}, code));

    struct Case {
        const char* what;
        RawMessage answer;
        CKivCmdReadHistory::BlockStep step;
        uint32_t code;
    };
    auto ack = [](int16_t value) {
        // The payload names request 43 and index 1, followed by the code with its low byte first:
        // -12 is 0xFFF4 and goes out as F4 FF.
        ByteArray payload{43, 0, 1, 0, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF), 0, 0};
        return RawMessage(0, 0, payload);
    };
    // A block has exactly 264 bytes, and one more or less fails. An acknowledgement of success
    // fails too, as it brings no block; only -5 marks the regular end.
    const Case cases[] = {
        {"263 bytes", RawMessage(42, 1, ByteArray(goodBytes.begin(), goodBytes.end() - 1)),
         CKivCmdReadHistory::BlockStep::failed, ResultCode::ERR_INVALID_DATA},
        {"265 bytes", RawMessage(42, 1, ByteArray(265, 0)), CKivCmdReadHistory::BlockStep::failed,
         ResultCode::ERR_INVALID_DATA},
        {"ACK 0", ack(0), CKivCmdReadHistory::BlockStep::failed, ResultCode::ERR_INVALID_DATA},
        {"ACK -12", ack(-12), CKivCmdReadHistory::BlockStep::failed, 0x8000000Au},
        {"ACK -1", ack(-1), CKivCmdReadHistory::BlockStep::failed, 0x8300000Cu},
        {"ACK -5", ack(-5), CKivCmdReadHistory::BlockStep::end, 0},
    };
    for (const Case& c : cases) {
        // Preset to a value that no case expects, so a takeBlock that left the code unset would be
        // noticed, also for the 0 at the end.
        code = 99;
        EXPECT_EQ(c.step, command->takeBlock(1, {c.answer, 0}, code)) << c.what;
        EXPECT_EQ(c.code, code) << c.what;
    }
    // A record cut short by the end of the area.
    // 42 system records fill 252 bytes; the object record header after them has no room
    // left for its flags.
    std::vector<Bytes> records(42, history::systemEntry(0, 0, 0, 0));
    // These four bytes follow the 252 and bring the records to 256, the end of the area.
    records.push_back(Bytes{0x00, 0x00, 0x00, 0x20});
    const Bytes cut = history::block(1, 2, 2024, 2, records);
    code = 99;
    EXPECT_EQ(CKivCmdReadHistory::BlockStep::failed,
              command->takeBlock(1, {RawMessage(42, 1, ByteArray(cut.begin(), cut.end())), 0}, code));
    EXPECT_EQ(ResultCode::ERR_INVALID_DATA, code);
    // The entries of the blocks before stay.
    EXPECT_EQ(1u, command->decoder.entriesOf(0).size());
}

TEST_F(ReadHistoryCommandTest, ADeviceThatNeverEndsItsHistoryIsBounded) {
    store.blocks.assign(6, history::block(1, 2, 2024, 6, {}));
    connect();
    auto command = newCommand();
    command->blockLimit = 4;  // stands for the 65536 that the index width allows
    EXPECT_EQ(ResultCode::ERR_INVALID_DATA, run(command));
    // The limit stops the loop after exactly four requests, although the device still has two
    // blocks to give.
    EXPECT_EQ(4u, blockRequests());

    session.disconnect();
    store.blocks.resize(2);
    // After its two blocks the device now stays silent instead of reporting the end, so only the
    // time-out can finish the readout.
    store.end = HistoryStore::End::silence;
    connect();
    command = newCommand();
    // A short time-out and a single retry keep the wait well below the five seconds allowed.
    command->responseTimeout = 150;
    command->messageRetryCount = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, run(command));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ReadHistoryCommandTest, ASystemRecordAnsweredByAnAcknowledgementFails) {
    connect();
    device.always(19, 0, Action::ack(19, 0, -3));
    auto command = newCommand();
    EXPECT_EQ(0x80000028u, run(command));
    // The failure ends the command before it asks for the first block.
    EXPECT_EQ(0u, blockRequests());
}

}  // namespace
