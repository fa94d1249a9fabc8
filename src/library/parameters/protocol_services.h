// What the parameter sets take from the protocol layer: message texts for trace lines,
// ACK-code results, the fieldbus tunnel telegram and response matching by the message
// set of a device. Stateless apart from the matcher's registry; callable from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/kiv_message_instance.h"

namespace kivUtilities {
namespace parameters {

std::string describeMessage(const CKivMessageInstance& message);
std::string describeHeader(uint16_t id, uint16_t index);
std::string describeReceivedHeader(const CKivMessageInstance& message);
uint32_t ackResult(int32_t ackCode);
CKivMessageInstance fieldbusTelegram(uint8_t command, uint32_t protocolVersion);

// Whether a stored answer is the device's answer to a stored request, by the message set
// that a device of this program type and protocol version speaks.
class CResponseMatcher {
public:
    CResponseMatcher(uint8_t programType, uint32_t protocolVersion);
    ~CResponseMatcher();
    bool isAnswer(const CKivMessageInstance& request, const CKivMessageInstance& response) const;
    // The id of the record that answers a request id; false when the device has none.
    bool answerId(uint16_t requestId, uint16_t& id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace parameters
}  // namespace kivUtilities
