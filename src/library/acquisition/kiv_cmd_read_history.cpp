#include "acquisition/kiv_cmd_read_history.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "core/text_utilities.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/ack_codes.h"

namespace kivUtilities {

namespace {

constexpr const char* kExecute = "CKivCmdReadHistory::execute";
constexpr uint16_t kGetSystem = 19;
constexpr uint16_t kSystem = 18;
constexpr uint16_t kGetHistory = 43;
constexpr size_t kDateAndTimeSize = 8;
constexpr int32_t kAckDoesNotExist = -5;

uint32_t packedWord(const uint8_t* record) {
    return static_cast<uint32_t>(record[4]) | (static_cast<uint32_t>(record[5]) << 8) |
           (static_cast<uint32_t>(record[6]) << 16) | (static_cast<uint32_t>(record[7]) << 24);
}

}  // namespace

CKivCmdReadHistory::CKivCmdReadHistory(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

CKivCmdReadHistory::~CKivCmdReadHistory() = default;

int64_t CKivCmdReadHistory::timegmUtc(const uint8_t* record) {
    const uint32_t word = packedWord(record);
    const int64_t year = record[2] | (record[3] << 8);
    return CKivHistoryDecoder::utcTime(year, record[1], record[0], (word >> 12) & 0x1F, (word >> 6) & 0x3F,
                                       word & 0x3F) +
           static_cast<int64_t>((word >> 17) & 0xFFF) * 86400;
}

int64_t CKivCmdReadHistory::elapsedHours(const uint8_t* record) {
    const uint32_t word = packedWord(record);
    return static_cast<int64_t>((word >> 17) & 0xFFF) * 24 + ((word >> 12) & 0x1F);
}

double CKivCmdReadHistory::timeDifference(int64_t deviceTime, int64_t pcTime) {
    return static_cast<double>(deviceTime - pcTime);
}

double CKivCmdReadHistory::driftPerHour(double difference, int64_t hours) {
    return hours == 0 ? 0.0 : difference / static_cast<double>(hours);
}

void CKivCmdReadHistory::reportBlockProgress(uint32_t percent) {
    // A device that holds more blocks than block 0 announced must not push the progress
    // past 100, and nothing may make it run backwards.
    const int32_t value = static_cast<int32_t>(std::min<uint32_t>(percent, 100));
    if (value < lastBlockProgress_) return;
    lastBlockProgress_ = value;
    reportProgress(static_cast<uint32_t>(value));
}

CKivCmdReadHistory::BlockStep CKivCmdReadHistory::takeBlock(uint32_t n, const ExchangeResult& answer,
                                                            uint32_t& code) {
    const RawMessage& block = answer.first;
    if (block.id == 0) {
        const int32_t ack = block.ackCode();
        if (ack == kAckDoesNotExist) {
            reportBlockProgress(100);
            code = 0;
            return BlockStep::end;
        }
        code = ack == 0 ? ResultCode::ERR_INVALID_DATA : nKIV::ackCodeToResult(ack);
        KIV_TRACE_ERROR_CODE(kExecute, code);
        return BlockStep::failed;
    }
    if (block.payload.size() != CKivHistoryDecoder::kBlockSize) {
        code = ResultCode::ERR_INVALID_DATA;
        KIV_TRACE_ERROR_CODE(kExecute, code);
        return BlockStep::failed;
    }
    const uint8_t* bytes = block.payload.data();
    if (n == 0) blockCount_ = static_cast<uint32_t>(bytes[4] | (bytes[5] << 8));
    if (!decoder.decode(bytes, drift_)) {
        code = ResultCode::ERR_INVALID_DATA;
        KIV_TRACE_ERROR_CODE(kExecute, code);
        return BlockStep::failed;
    }
    reportBlockProgress(blockCount_ == 0 ? 100 : static_cast<uint32_t>(uint64_t{n} * 100 / blockCount_));
    return BlockStep::next;
}

uint32_t CKivCmdReadHistory::execute() {
    const ExchangeResult system = requestMessage(kGetSystem, 0);
    uint32_t code = evaluateResult_onlyResponseAccepted(kSystem, 0, system);
    if (code == 0 && system.first.payload.size() < kDateAndTimeSize) code = ResultCode::ERR_INVALID_DATA;
    if (code != 0) {
        KIV_TRACE_ERROR_CODE(kExecute, code);
        return code;
    }
    const auto now = timeSource ? timeSource() : std::chrono::system_clock::now();
    const int64_t pcTime = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const uint8_t* record = system.first.payload.data();
    const int64_t deviceTime = timegmUtc(record);

    decoder.entryFilter = [deviceTime](const CKivAbstractHistoryEntry& entry) {
        return entry.deviceTime >= kEarliestEntryTime && entry.deviceTime <= deviceTime;
    };
    // With such a clock the filter drops every entry: an empty history would look like a
    // device that recorded nothing.
    uint32_t outcome = 0;
    if (deviceTime < kEarliestEntryTime) {
        outcome = ResultCode::WARN_DEVICE_CLOCK_NOT_SET;
        KIV_TRACE(trace::kWarning, kExecute,
                  "The device clock (" + timeAsString(deviceTime) +
                      ") is set before the earliest history date; every history entry is left out");
    }
    timeDifferenceSeconds = timeDifference(deviceTime, pcTime);
    drift_ = driftPerHour(timeDifferenceSeconds, elapsedHours(record));

    if (trace::isEnabled(trace::kInformation)) {
        KIV_TRACE(trace::kInformation, kExecute,
                  "current KIV time (local time): " + timeAsString(deviceTime) +
                      "; current system time (local time): " + timeAsString(pcTime));
        std::ostringstream text;
        text << "History readout: diff actual time to KIV time is " << timeDifferenceSeconds
             << " sec; calculated drift is " << drift_ << " sec/hour";
        KIV_TRACE(trace::kInformation, kExecute, text.str());
    }

    for (uint32_t n = 0; n < blockLimit; ++n) {
        if (cancelQuery && cancelQuery()) {
            KIV_TRACE(trace::kInformation, kExecute, "History readout cancelled by user");
            KIV_TRACE_ERROR_CODE(kExecute, ResultCode::CANCEL);
            return ResultCode::CANCEL;
        }
        const ExchangeResult answer = requestMessage(kGetHistory, static_cast<uint16_t>(n));
        if (answer.second != 0) {
            KIV_TRACE_ERROR_CODE(kExecute, answer.second);
            return answer.second;
        }
        switch (takeBlock(n, answer, code)) {
            case BlockStep::next: break;
            case BlockStep::end: return outcome;
            case BlockStep::failed: return code;
        }
    }
    KIV_TRACE(trace::kError, kExecute,
              "The device did not end its history after " + std::to_string(blockLimit) + " blocks");
    KIV_TRACE_ERROR_CODE(kExecute, ResultCode::ERR_INVALID_DATA);
    return ResultCode::ERR_INVALID_DATA;
}

}  // namespace kivUtilities
