#include "session/commands/secret_text.h"

#include <utility>

namespace kivUtilities {

void wipeBytes(void* bytes, size_t count) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

void wipeBytes(std::vector<uint8_t>& bytes) {
    // The whole capacity: bytes beyond size() may still hold an earlier value.
    bytes.resize(bytes.capacity());
    wipeBytes(bytes.data(), bytes.size());
    bytes.clear();
}

CSecretText::CSecretText(const std::string& text) { assign(text); }

CSecretText::CSecretText(const CSecretText& other) { setFrom(other.data(), other.size()); }

CSecretText::CSecretText(CSecretText&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

CSecretText& CSecretText::operator=(const CSecretText& other) {
    if (this != &other) setFrom(other.data(), other.size());
    return *this;
}

CSecretText& CSecretText::operator=(CSecretText&& other) noexcept {
    if (this != &other) {
        wipeBytes(bytes_);
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

CSecretText::~CSecretText() { wipeBytes(bytes_); }

void CSecretText::assign(const std::string& text) {
    setFrom(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void CSecretText::clear() { wipeBytes(bytes_); }

void CSecretText::setFrom(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> fresh;
    fresh.reserve(count);
    if (count > 0) fresh.insert(fresh.end(), bytes, bytes + count);
    wipeBytes(bytes_);
    bytes_ = std::move(fresh);
}

}  // namespace kivUtilities
