// CKivCommStackView: the read-only facts of a device (IKivConnectionView) as the session's
// communication stack holds them, for the parameter sets. Borrows the stack, which must
// outlive the view; read on any thread, like the stack's own getters.
#pragma once

#include "parameters/kiv_connection_view.h"

namespace kivUtilities {

class CKivCommStack;

class CKivCommStackView : public IKivConnectionView {
public:
    explicit CKivCommStackView(const CKivCommStack& stack) : stack_(stack) {}

    bool isReady() const override;
    ByteArray version() const override;
    uint8_t versionType() const override;
    uint32_t firmwareVersion() const override;
    uint32_t protocolVersion() const override;
    uint8_t boardType() const override;
    uint32_t ieProtocolVersion() const override;

private:
    const CKivCommStack& stack_;
};

}  // namespace kivUtilities
