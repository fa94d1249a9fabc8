#include "session/kiv_comm_stack_view.h"

#include "link/kiv_comm_stack.h"

namespace kivUtilities {

bool CKivCommStackView::isReady() const { return stack_.isReady(); }

ByteArray CKivCommStackView::version() const {
    const CKivCommStack::VersionRecord record = stack_.version();
    return ByteArray(record.begin(), record.end());
}

uint8_t CKivCommStackView::versionType() const { return stack_.versionType(); }

uint32_t CKivCommStackView::firmwareVersion() const { return stack_.firmwareVersion(); }

uint32_t CKivCommStackView::protocolVersion() const { return stack_.protocolVersion(); }

uint8_t CKivCommStackView::boardType() const { return stack_.boardType(); }

uint32_t CKivCommStackView::ieProtocolVersion() const { return stack_.ieProtocolVersion(); }

}  // namespace kivUtilities
