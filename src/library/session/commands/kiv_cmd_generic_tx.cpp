#include "session/commands/kiv_cmd_generic_tx.h"

#include "core/trace.h"

namespace kivUtilities {

uint32_t CKivCmdGenericTx::execute() {
    const size_t n = requests.size();
    for (size_t i = 0; i < n; ++i) {
        ExchangeResult answer = sendAndWaitForMatchingResponse(requests[i]);
        if (answer.second != 0) {
            KIV_TRACE_ERROR_CODE("CKivCmdGenericTx::execute", answer.second);
            return answer.second;
        }
        reportProgress(static_cast<uint32_t>(((i + 1) * 100) / n));
        messagePairs.push_back(MessagePair{requests[i], std::move(answer.first)});
    }
    reportProgress(100u);
    return 0;
}

}  // namespace kivUtilities
