// CKivCmdReadHistory: fetches a device's whole measurement history. It reads the device's
// clock from the system record, derives how far and how fast the clock has drifted from
// the PC's, then requests the 264-byte history blocks one after the other until the
// device answers that there are no more, and decodes each into its decoder, which keeps
// the entries for the history reader after the run.
// Built and read on the owner's thread; execute runs on the command's pool task, which
// alone touches the decoder while the command runs.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/kiv_history_decoder.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/system_record.h"

namespace kivUtilities {

class CKivCmdReadHistory : public CAbstractKivCmd {
public:
    // Entries recorded before this time (1989-12-27 00:00:00 UTC) are dropped: the clock
    // had not been set when they were recorded.
    static constexpr int64_t kEarliestEntryTime = 630720000;
    // Block indexes are 16 bits wide: a device that still answers after the last one
    // would otherwise be asked for ever.
    static constexpr uint32_t kBlockLimit = 65536;

    // What one block answer means for the readout.
    enum class BlockStep { next, end, failed };

    explicit CKivCmdReadHistory(CKivCommStack* commStack);
    ~CKivCmdReadHistory() override;

    std::string name() const override { return "CKivCmdReadHistory"; }
    uint32_t execute() override;
    // The result reaches the owner through the run's completion alone.
    void notifyDSResult(uint32_t) override {}

    // The device time of the first 8 bytes of a system record: its date at 0:00 UTC plus
    // the elapsed time of its packed word.
    static int64_t timegmUtc(const uint8_t* record);
    // Hours of the packed word's days and hours.
    static int64_t elapsedHours(const uint8_t* record);
    static double timeDifference(int64_t deviceTime, int64_t pcTime);
    // Seconds per hour; 0 without an elapsed hour.
    static double driftPerHour(double difference, int64_t hours);

    // Judges the answer to the request for block n and decodes it: `code` receives the
    // result when the step is `end` or `failed`. Reports the progress after the block.
    BlockStep takeBlock(uint32_t n, const ExchangeResult& answer, uint32_t& code);

    CKivHistoryDecoder decoder;
    // Device time minus PC time, seconds; 0 until the system record has been read.
    double timeDifferenceSeconds = 0;
    // Shortened by tests; the device's index width otherwise.
    uint32_t blockLimit = kBlockLimit;
    // Where the PC time comes from; a test may fix it.
    systemRecord::TimeSource timeSource;

private:
    void reportBlockProgress(uint32_t percent);

    double drift_ = 0;
    uint32_t blockCount_ = 0;
    int32_t lastBlockProgress_ = -1;
};

}  // namespace kivUtilities
