// CKivCmdGenericTx: sends a caller-built list of requests one after the other and keeps
// every request paired with the answer it received, without judging the answers. Stops
// at the first exchange that got no answer; the pairs collected so far stay.
// Filled before the run on the owner's thread; messagePairs is read after the run.
#pragma once

#include <string>
#include <vector>

#include "parameters/message_pair.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdGenericTx : public CAbstractKivCmd {
public:
    explicit CKivCmdGenericTx(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdGenericTx"; }
    uint32_t execute() override;

    void addMessage(const RawMessage& request) { requests.push_back(request); }

    std::vector<RawMessage> requests;
    MessagePairs messagePairs;
};

}  // namespace kivUtilities
