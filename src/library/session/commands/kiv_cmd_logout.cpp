#include "session/commands/kiv_cmd_logout.h"

#include "protocol/message_catalogue.h"
#include "session/commands/security_payloads.h"

namespace kivUtilities {

uint32_t CKivCmdLogout::execute() {
    const RawMessage request(nKIV::MSG_LOGIN::kId, 0, security::loginPayload(CSecretText()));
    return evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(request));
}

}  // namespace kivUtilities
