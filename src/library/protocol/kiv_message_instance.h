// CKivMessageInstance: one framed device message as a value (u16 id, u16 index, payload).
// The unit that commands send and receive and that parameter sets store. A plain value:
// copies are deep, so instances may be handed between threads freely.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_array.h"
#include "protocol/frame_header.h"

namespace nKIV {
class Message;
}

namespace kivUtilities {

class CKivMessageInstance {
public:
    static constexpr uint16_t kNoneId = 0xFFFF;
    static constexpr uint16_t kNoneIndex = 0xFFFF;

    // The "none" value: id 0xFFFF, index 0xFFFF, no payload.
    CKivMessageInstance() = default;
    CKivMessageInstance(uint16_t id, uint16_t index, const uint8_t* bytes, size_t count);
    CKivMessageInstance(uint16_t id, uint16_t index, ByteArray payload);
    CKivMessageInstance(uint16_t id, ByteArray payload);
    // A copy of the record's data() with its size() bytes; empty when that size is 0 or
    // the record has no data.
    CKivMessageInstance(uint16_t id, uint16_t index, const nKIV::Message& message);

    CKivMessageInstance(const CKivMessageInstance&) = default;
    CKivMessageInstance& operator=(const CKivMessageInstance&) = default;
    CKivMessageInstance(CKivMessageInstance&& other) noexcept;
    // Leaves the source with id 0xFFFF (index unchanged) and an empty payload.
    CKivMessageInstance& operator=(CKivMessageInstance&& other) noexcept;

    bool isNone() const { return id == kNoneId; }
    nKIV::FrameHeader header() const { return {id, index}; }

    // For an acknowledgement (id 0) the signed 16-bit code at payload bytes 4 and 5;
    // -9 ("UnknownError") for any other message or a payload too short to hold one.
    int32_t ackCode() const;

    // The frame on the wire: id, index (little-endian), then the payload.
    ByteArray toFrame() const;

    friend bool operator==(const CKivMessageInstance& a, const CKivMessageInstance& b) {
        return a.id == b.id && a.index == b.index && a.payload == b.payload;
    }
    friend bool operator!=(const CKivMessageInstance& a, const CKivMessageInstance& b) { return !(a == b); }

    uint16_t id = kNoneId;
    uint16_t index = kNoneIndex;
    ByteArray payload;
};

// The overview's name for the same value.
using RawMessage = CKivMessageInstance;

}  // namespace kivUtilities
