#include "session/commands/kiv_cmd_read_access_rights.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "protocol/message_catalogue.h"
#include "session/commands/security_levels.h"

namespace kivUtilities {

uint32_t readAccessRightsValue(CAbstractKivCmd& command, uint16_t index, uint32_t& value) {
    using Record = nKIV::MSG_XET_ACCESS_RIGHTS;
    const CAbstractKivCmd::ExchangeResult answer =
        command.requestMessage(static_cast<uint16_t>(Record::kRequestId), index);
    const uint32_t r = command.evaluateResult_onlyResponseAccepted(Record::kId, index, answer);
    if (r != 0) return r;
    const ByteArray& payload = answer.first.payload;
    if (payload.size() < 4) return ResultCode::ERR_INVALID_DATA;  // the decoder never lets one through
    value = static_cast<uint32_t>(payload[0]) | static_cast<uint32_t>(payload[1]) << 8 |
            static_cast<uint32_t>(payload[2]) << 16 | static_cast<uint32_t>(payload[3]) << 24;
    return 0;
}

uint32_t CKivCmdReadAccessRights::execute() {
    static const char* const kFunction = "CKivCmdReadAccessRights::execute";
    if (!security::isReadableAccessRightsLevel(level)) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_ARGUMENT);
        return ResultCode::ERR_INVALID_ARGUMENT;
    }
    uint32_t value = 0;
    const uint32_t r = readAccessRightsValue(*this, level, value);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kFunction, r);
        return r;
    }
    accessRights = value;
    return 0;
}

}  // namespace kivUtilities
