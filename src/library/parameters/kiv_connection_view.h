// IKivConnectionView: the read-only facts of a connected device that the parameter sets
// need (readiness and the version record with what derives from it). The communication
// stack provides them; tests and tools give any device through CKivConnectionFacts.
// Read on the command's task while the connection stays initialised.
#pragma once

#include <cstdint>

#include "core/byte_array.h"

namespace kivUtilities {

class IKivConnectionView {
public:
    virtual ~IKivConnectionView() = default;

    // Initialised and status 0.
    virtual bool isReady() const = 0;
    // The 48-byte version record (FWVersion payload) as last read.
    virtual ByteArray version() const = 0;
    // Record byte 7.
    virtual uint8_t versionType() const = 0;
    // Record bytes 2, 1, 0 as major * 65536 + minor * 256 + patch.
    virtual uint32_t firmwareVersion() const = 0;
    // Record bytes 6, 5, 4 likewise.
    virtual uint32_t protocolVersion() const = 0;
    // Record byte 23, the device model code.
    virtual uint8_t boardType() const = 0;
    // The fieldbus module's protocol version (Fieldbus firmware only; 0 otherwise).
    virtual uint32_t ieProtocolVersion() const = 0;
};

// A device described by its version record alone: every getter derives from the record,
// as the communication stack's do.
class CKivConnectionFacts : public IKivConnectionView {
public:
    static constexpr uint8_t kProgramStandard = 0;
    static constexpr uint8_t kProgramTesmar = 4;
    static constexpr uint8_t kProgramFieldbus = 6;

    CKivConnectionFacts() : record_(48, 0) {}
    // A ready device with the given program, firmware (also used as protocol version),
    // device model code and board revision.
    static CKivConnectionFacts device(uint8_t programType, uint32_t firmware, uint8_t model,
                                      uint8_t boardRevision = 0);

    bool isReady() const override { return ready_; }
    ByteArray version() const override { return record_; }
    uint8_t versionType() const override { return byteAt(7); }
    uint32_t firmwareVersion() const override { return triple(0); }
    uint32_t protocolVersion() const override { return triple(4); }
    uint8_t boardType() const override { return byteAt(23); }
    uint32_t ieProtocolVersion() const override { return ieProtocolVersion_; }

    CKivConnectionFacts& setReady(bool ready) { ready_ = ready; return *this; }
    CKivConnectionFacts& setRecord(const ByteArray& record);
    CKivConnectionFacts& setFirmwareVersion(uint32_t version) { return setTriple(0, version); }
    CKivConnectionFacts& setProtocolVersion(uint32_t version) { return setTriple(4, version); }
    CKivConnectionFacts& setProgramType(uint8_t type) { record_[7] = type; return *this; }
    CKivConnectionFacts& setBoardRevision(uint8_t revision) { record_[22] = revision; return *this; }
    CKivConnectionFacts& setBoardType(uint8_t model) { record_[23] = model; return *this; }
    CKivConnectionFacts& setIeProtocolVersion(uint32_t version) { ieProtocolVersion_ = version; return *this; }

private:
    uint8_t byteAt(size_t i) const { return i < record_.size() ? record_[i] : 0; }
    uint32_t triple(size_t at) const {
        return (static_cast<uint32_t>(byteAt(at + 2)) << 16) | (static_cast<uint32_t>(byteAt(at + 1)) << 8) | byteAt(at);
    }
    CKivConnectionFacts& setTriple(size_t at, uint32_t value);

    bool ready_ = false;
    ByteArray record_;
    uint32_t ieProtocolVersion_ = 0;
};

}  // namespace kivUtilities
