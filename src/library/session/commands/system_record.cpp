#include "session/commands/system_record.h"

#include <ctime>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "session/commands/setup_mode.h"

namespace kivUtilities {
namespace systemRecord {
namespace {

constexpr uint16_t kSetSystem = 18;
constexpr uint16_t kGetSystem = 19;
constexpr size_t kSize = 108;
constexpr uint32_t kControlWord = 8;

void report(CAbstractKivCmd& command, int percent) {
    if (percent >= 0) command.reportProgress(static_cast<uint32_t>(percent));
}

void writeDateAndTime(ByteArray& record, const UtcFields& now) {
    record[0] = now.day;
    record[1] = now.month;
    record[2] = static_cast<uint8_t>(now.year & 0xFF);
    record[3] = static_cast<uint8_t>(now.year >> 8);
    record[4] = now.hour;
    record[5] = now.minute;
    record[6] = now.second;
}

void setControlBits(ByteArray& record, uint16_t bits) {
    uint16_t word = static_cast<uint16_t>(record[kControlWord] | record[kControlWord + 1] << 8);
    word = static_cast<uint16_t>((word & ~(kDateAndTimeBits | kClearHistoryBit)) | bits);
    record[kControlWord] = static_cast<uint8_t>(word & 0xFF);
    record[kControlWord + 1] = static_cast<uint8_t>(word >> 8);
}

}  // namespace

UtcFields utcFields(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    UtcFields fields;
    if (gmtime_r(&t, &parts) == nullptr) return fields;
    fields.day = static_cast<uint8_t>(parts.tm_mday);
    fields.month = static_cast<uint8_t>(parts.tm_mon + 1);
    fields.year = static_cast<uint16_t>(parts.tm_year + 1900);
    fields.hour = static_cast<uint8_t>(parts.tm_hour);
    fields.minute = static_cast<uint8_t>(parts.tm_min);
    fields.second = static_cast<uint8_t>(parts.tm_sec);
    return fields;
}

uint32_t rewrite(CAbstractKivCmd& command, const char* location, const Edit& edit, const Progress& progress,
                 const TimeSource& timeSource) {
    uint32_t r = command.setSystemMode(CAbstractKivCmd::kModeSetup);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(location, r);
        return r;
    }
    report(command, progress.afterSetup);
    CAbstractKivCmd::ExchangeResult current = command.requestMessage(kGetSystem, 0);
    report(command, progress.afterRequest);
    r = command.evaluateResult_onlyResponseAccepted(kSetSystem, 0, current);
    if (r == 0 && current.first.payload.size() != kSize) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(location, r);
        return leaveSetupAfterFailure(command, r);
    }
    report(command, progress.afterRead);

    ByteArray record = current.first.payload;
    uint16_t bits = 0;
    if (edit.clearHistory) bits |= kClearHistoryBit;
    if (edit.dateAndTime) {
        writeDateAndTime(record, utcFields(timeSource ? timeSource() : std::chrono::system_clock::now()));
        bits |= kDateAndTimeBits;
    }
    setControlBits(record, bits);
    report(command, progress.afterEdit);

    CAbstractKivCmd::ExchangeResult written = command.sendAndWaitForMatchingResponse(RawMessage(kSetSystem, 0, record));
    report(command, progress.afterSend);
    r = command.evaluateResult_onlyAckAccepted(written);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(location, r);
        return leaveSetupAfterFailure(command, r);
    }
    report(command, progress.afterWrite);
    r = command.setSystemMode(CAbstractKivCmd::kModeSupervise);
    report(command, 100);
    return r;
}

}  // namespace systemRecord
}  // namespace kivUtilities
