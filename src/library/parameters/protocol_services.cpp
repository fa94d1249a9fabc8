#include "parameters/protocol_services.h"

#include "protocol/ack_codes.h"
#include "protocol/frame_header.h"
#include "protocol/message_names.h"
#include "protocol/message_registry.h"
#include "protocol/special_telegrams.h"

namespace kivUtilities {
namespace parameters {

std::string describeMessage(const CKivMessageInstance& message) { return nKIV::rawMessageDescription(message); }

std::string describeHeader(uint16_t id, uint16_t index) {
    return nKIV::messageDescription(nKIV::FrameHeader{id, index});
}

std::string describeReceivedHeader(const CKivMessageInstance& message) {
    return nKIV::headerDescription(nKIV::FrameHeader{message.id, message.index});
}

uint32_t ackResult(int32_t ackCode) { return nKIV::ackCodeToResult(ackCode); }

CKivMessageInstance fieldbusTelegram(uint8_t command, uint32_t protocolVersion) {
    return nKIV::createFieldbusTelegram(command, protocolVersion);
}

struct CResponseMatcher::Impl {
    CMessageRegistry registry;
};

CResponseMatcher::CResponseMatcher(uint8_t programType, uint32_t protocolVersion) : impl_(std::make_unique<Impl>()) {
    impl_->registry.registerMessages(programType, protocolVersion);
}

CResponseMatcher::~CResponseMatcher() = default;

bool CResponseMatcher::answerId(uint16_t requestId, uint16_t& id) const {
    const CMessageRegistry::Entry entry = impl_->registry.entry(requestId);
    if (entry.name.empty() || entry.id == requestId) return false;
    id = entry.id;
    return true;
}

bool CResponseMatcher::isAnswer(const CKivMessageInstance& request, const CKivMessageInstance& response) const {
    return impl_->registry.isMatchingResponse(nKIV::FrameHeader{request.id, request.index}, response);
}

}  // namespace parameters
}  // namespace kivUtilities
