// CFrameDecoder: cuts complete frames off the front of a receive buffer by the message
// types of a registry. Short-lived: make one per burst of received bytes, on the thread
// that owns the buffer; it decodes by the registry as it stood when it was made.
// Consumed bytes leave the buffer in one erase, when decodeNext returns "none" or the
// decoder is destroyed, so resynchronising over garbage takes linear time.
#pragma once

#include <cstddef>
#include <memory>

#include "core/byte_array.h"
#include "protocol/kiv_message_instance.h"
#include "protocol/message_registry.h"

namespace kivUtilities {

class CFrameDecoder {
public:
    CFrameDecoder(const CMessageRegistry& registry, ByteArray& buffer);
    CFrameDecoder(std::shared_ptr<const CMessageRegistry::Snapshot> registry, ByteArray& buffer);
    ~CFrameDecoder();
    CFrameDecoder(const CFrameDecoder&) = delete;
    CFrameDecoder& operator=(const CFrameDecoder&) = delete;

    // The next complete frame at the front of the buffer, or "none" when none is there.
    // Bytes that start no frame of a registered id are skipped one at a time. A frame
    // that its type rejects (index out of range) is skipped whole once it has arrived;
    // one whose count field is above its type's maximum has no trustworthy length and
    // is skipped by one byte. An incomplete frame stays in the buffer.
    CKivMessageInstance decodeNext();

private:
    void compact();

    std::shared_ptr<const CMessageRegistry::Snapshot> registry_;
    ByteArray& buffer_;
    size_t offset_ = 0;  // bytes at the front already consumed but not yet erased
};

}  // namespace kivUtilities
