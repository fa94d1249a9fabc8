// CKivParametersStandardFieldbus: the parameter set of the Standard (0) and Fieldbus (6)
// firmware programs, with the fieldbus parameter block that a Fieldbus device keeps in
// 101 pages. Used on one command's task only, like every parameter set.
#pragma once

#include <cstdint>

#include "core/byte_array.h"
#include "parameters/kiv_parameters.h"

namespace kivUtilities {

class CKivParametersStandardFieldbus : public CKivParameters {
public:
    static constexpr uint16_t kFirstFieldbusPage = 1000;
    static constexpr uint16_t kLastFieldbusPage = 1100;

    CKivParametersStandardFieldbus() = default;
    ~CKivParametersStandardFieldbus() override;

    void clear() override;
    ParameterCompatibility deviceCompatibilityForReadingFromDevice(const IKivConnectionView* stack) const override;
    MessageList requestMessagesForReadingFromDevice(const IKivConnectionView* stack) const override;
    uint32_t addResponseWhenReadingFromDevice(const CKivMessageInstance& request,
                                              const RequestOutcome& outcome) override;
    bool isParameterCompatibleForWritingToDevice(const IKivConnectionView* stack) const override;
    std::pair<uint32_t, MessageList> messagesForWritingToDevice(const IKivConnectionView* stack) override;

    // Takes the block header from the payload of page 1000.
    uint32_t processIEParameterHeader(const CKivMessageInstance& page);
    // Checks the collected block against the header's checksum.
    uint32_t verifyIEParameterChecksum() const;

    uint32_t ieParameterDataLength() const { return ieParameterDataLength_; }
    uint32_t ieParameterMessageCount() const { return ieParameterMessageCount_; }
    uint32_t ieParameterProtocolVersion() const { return ieParameterProtocolVersion_; }

private:
    void resetFieldbusBlock();
    // Takes the header page and checks that the block it announces can be written; traces
    // and returns the refusal code otherwise.
    uint32_t openFieldbusBlock(const CKivMessageInstance& headerPage, const char* function);
    // Verifies the collected block; the code of a wrong checksum otherwise.
    uint32_t closeFieldbusBlock(const char* function);
    // Refuses configuration-tool messages that would reach the fieldbus tunnel other than as
    // one complete, verified parameter block between its start and end telegram.
    uint32_t checkFieldbusFraming(const MessageList& messages, const char* function);

    uint32_t ieParameterDataLength_ = 0;
    uint32_t ieParameterMessageCount_ = 0;
    uint32_t ieParameterProtocolVersion_ = 0;
    uint16_t ieParameterChecksum_ = 0;
    ByteArray ieParameterBlock_;
};

}  // namespace kivUtilities
