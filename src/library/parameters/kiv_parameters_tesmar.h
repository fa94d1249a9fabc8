// CKivParametersTesmar: the parameter set of the Tesmar firmware program (4): a shorter
// read list, no board-revision test and no fieldbus block. Used on one command's task.
#pragma once

#include "parameters/kiv_parameters.h"

namespace kivUtilities {

class CKivParametersTesmar : public CKivParameters {
public:
    static constexpr uint32_t kMinimumFirmware = 0x20003;

    CKivParametersTesmar() = default;
    ~CKivParametersTesmar() override;

    void clear() override;
    ParameterCompatibility deviceCompatibilityForReadingFromDevice(const IKivConnectionView* stack) const override;
    MessageList requestMessagesForReadingFromDevice(const IKivConnectionView* stack) const override;
    uint32_t addResponseWhenReadingFromDevice(const CKivMessageInstance& request,
                                              const RequestOutcome& outcome) override;
    bool isParameterCompatibleForWritingToDevice(const IKivConnectionView* stack) const override;
    std::pair<uint32_t, MessageList> messagesForWritingToDevice(const IKivConnectionView* stack) override;
};

}  // namespace kivUtilities
