#include "protocol/frame_decoder.h"

#include <utility>

#include "core/trace.h"
#include "protocol/message_names.h"

namespace kivUtilities {

CFrameDecoder::CFrameDecoder(const CMessageRegistry& registry, ByteArray& buffer)
    : registry_(registry.snapshot()), buffer_(buffer) {}

CFrameDecoder::CFrameDecoder(std::shared_ptr<const CMessageRegistry::Snapshot> registry, ByteArray& buffer)
    : registry_(std::move(registry)), buffer_(buffer) {}

CFrameDecoder::~CFrameDecoder() { compact(); }

void CFrameDecoder::compact() {
    if (offset_ == 0) return;
    // The owner may have emptied the buffer meanwhile (after an exception in a listener).
    if (offset_ >= buffer_.size())
        buffer_.clear();
    else
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
    offset_ = 0;
}

CKivMessageInstance CFrameDecoder::decodeNext() {
    using Kind = nKIV::FrameMeasure::Kind;
    const CMessageRegistry::Snapshot* registry = registry_.get();
    const uint8_t* const base = buffer_.data();
    const size_t size = buffer_.size();

    while (registry != nullptr && offset_ < size && size - offset_ >= 4) {
        const uint8_t* frame = base + offset_;
        const uint16_t id = static_cast<uint16_t>(frame[0] | (frame[1] << 8));
        const uint16_t index = static_cast<uint16_t>(frame[2] | (frame[3] << 8));
        const nKIV::Message* prototype = registry->find(id);
        if (prototype == nullptr) {
            ++offset_;
            continue;
        }
        const size_t available = size - offset_ - 4;
        const nKIV::FrameMeasure m = prototype->measure(frame + 4, available, index);
        switch (m.kind) {
        case Kind::Complete: {
            CKivMessageInstance message(id, index, frame + 4, m.size);
            offset_ += 4 + m.size;
            return message;
        }
        case Kind::Incomplete:
            compact();
            return CKivMessageInstance();
        case Kind::IndexOutOfRange:
            // Its length is known: wait for all of it, then drop it whole, so that its
            // payload is never read as the next header.
            if (available < m.size) {
                compact();
                return CKivMessageInstance();
            }
            KIV_TRACE(trace::kVerbose, "CFrameDecoder::decodeNext",
                      "Dropped " + nKIV::messageDescription({id, index}) + ": index out of range");
            offset_ += 4 + m.size;
            break;
        case Kind::Corrupt:
            KIV_TRACE(trace::kVerbose, "CFrameDecoder::decodeNext",
                      "Dropped " + nKIV::messageDescription({id, index}) + ": count above the maximum");
            ++offset_;
            break;
        }
    }
    compact();
    return CKivMessageInstance();
}

}  // namespace kivUtilities
