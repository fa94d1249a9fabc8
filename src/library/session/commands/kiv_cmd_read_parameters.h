// CKivCmdReadParameters: reads the connected device's whole parameter set, request by
// request as the device's parameter set lists them, and stores it as a new .mirl file
// (file mode) or keeps the file image and the request/answer pairs (bytes mode).
// Built on the owner's thread; execute runs on the pool task; the owner reads
// `parameterSetBytes` and `messagePairs` after the run.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_array.h"
#include "parameters/message_pair.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CKivCmdReadParameters : public CAbstractKivCmd {
public:
    explicit CKivCmdReadParameters(CKivCommStack* commStack) : CAbstractKivCmd(commStack) {}

    std::string name() const override { return "CKivCmdReadParameters"; }
    uint32_t execute() override;

    // 0 when the path may name a new parameter file.
    static uint32_t isDestinationFileValid(const std::string& path);

    bool toFile = false;
    ByteArray parameterSetBytes;
    MessagePairs messagePairs;
    std::string fileName;
};

}  // namespace kivUtilities
