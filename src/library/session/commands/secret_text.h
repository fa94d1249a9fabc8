// CSecretText: a password held by the session and its security commands. Its bytes are
// overwritten with zeros whenever the value is replaced or cleared and when it is
// destroyed, so that a password does not linger in freed memory. It has no text
// conversion on purpose: a password must never end up in a trace line.
// A plain value without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivUtilities {

// Overwrites the bytes with zeros in a way the optimiser may not drop.
void wipeBytes(void* bytes, size_t count);
// Zeros every byte of the vector, then empties it.
void wipeBytes(std::vector<uint8_t>& bytes);

class CSecretText {
public:
    CSecretText() = default;
    // Copies the bytes of the text as they stand, without character conversion.
    explicit CSecretText(const std::string& text);
    CSecretText(const CSecretText& other);
    CSecretText(CSecretText&& other) noexcept;
    CSecretText& operator=(const CSecretText& other);
    CSecretText& operator=(CSecretText&& other) noexcept;
    ~CSecretText();

    void assign(const std::string& text);
    void clear();

    bool empty() const { return bytes_.empty(); }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }

    friend bool operator==(const CSecretText& a, const CSecretText& b) { return a.bytes_ == b.bytes_; }
    friend bool operator!=(const CSecretText& a, const CSecretText& b) { return !(a == b); }

private:
    void setFrom(const uint8_t* bytes, size_t count);

    // Sized exactly once per value, so that no reallocation leaves a copy behind.
    std::vector<uint8_t> bytes_;
};

}  // namespace kivUtilities
