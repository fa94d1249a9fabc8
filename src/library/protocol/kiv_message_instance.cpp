#include "protocol/kiv_message_instance.h"

#include <utility>

#include "protocol/message.h"

namespace kivUtilities {

CKivMessageInstance::CKivMessageInstance(uint16_t id_, uint16_t index_, const uint8_t* bytes, size_t count)
    : id(id_), index(index_) {
    if (bytes != nullptr && count > 0) payload.assign(bytes, bytes + count);
}

CKivMessageInstance::CKivMessageInstance(uint16_t id_, uint16_t index_, ByteArray payload_)
    : id(id_), index(index_), payload(std::move(payload_)) {}

CKivMessageInstance::CKivMessageInstance(uint16_t id_, ByteArray payload_)
    : id(id_), index(0), payload(std::move(payload_)) {}

CKivMessageInstance::CKivMessageInstance(uint16_t id_, uint16_t index_, const nKIV::Message& message)
    : id(id_), index(index_) {
    const uint8_t* bytes = message.data();
    const uint32_t count = message.size();
    if (bytes != nullptr && count > 0) payload.assign(bytes, bytes + count);
}

CKivMessageInstance::CKivMessageInstance(CKivMessageInstance&& other) noexcept
    : id(other.id), index(other.index), payload(std::move(other.payload)) {
    other.id = kNoneId;
    other.payload.clear();
}

CKivMessageInstance& CKivMessageInstance::operator=(CKivMessageInstance&& other) noexcept {
    if (this != &other) {
        id = other.id;
        index = other.index;
        payload = std::move(other.payload);
        other.id = kNoneId;
        other.payload.clear();
    }
    return *this;
}

int32_t CKivMessageInstance::ackCode() const {
    if (id != 0 || payload.size() < 6) return -9;
    return static_cast<int16_t>(static_cast<uint16_t>(payload[4] | (payload[5] << 8)));
}

ByteArray CKivMessageInstance::toFrame() const {
    ByteArray frame;
    frame.reserve(4 + payload.size());
    frame.appendUInt16(id);
    frame.appendUInt16(index);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

}  // namespace kivUtilities
