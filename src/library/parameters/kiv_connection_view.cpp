#include "parameters/kiv_connection_view.h"

namespace kivUtilities {

CKivConnectionFacts CKivConnectionFacts::device(uint8_t programType, uint32_t firmware, uint8_t model,
                                                uint8_t boardRevision) {
    CKivConnectionFacts facts;
    facts.setReady(true)
        .setProgramType(programType)
        .setFirmwareVersion(firmware)
        .setProtocolVersion(firmware)
        .setBoardType(model)
        .setBoardRevision(boardRevision);
    return facts;
}

CKivConnectionFacts& CKivConnectionFacts::setRecord(const ByteArray& record) {
    record_ = record;
    record_.resize(48, 0);
    return *this;
}

CKivConnectionFacts& CKivConnectionFacts::setTriple(size_t at, uint32_t value) {
    record_[at] = static_cast<uint8_t>(value);
    record_[at + 1] = static_cast<uint8_t>(value >> 8);
    record_[at + 2] = static_cast<uint8_t>(value >> 16);
    return *this;
}

}  // namespace kivUtilities
