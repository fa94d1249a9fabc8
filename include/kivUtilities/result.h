// kivUtilities::Result: the outcome of every public operation, a 32-bit code and a text.
// A value type; copies are deep and independent, so it is safe to pass between threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kivUtilities/export.h"

namespace kivUtilities {

// The one code space shared by results, commands and the communication stack.
namespace ResultCode {
#define KIV_RESULT_CODE(value, constant, name, notification) constexpr uint32_t constant = value;
#define KIV_RESULT_MARKER(value, constant) constexpr uint32_t constant = value;
#include "kivUtilities/resultCodes.def"
#undef KIV_RESULT_CODE
#undef KIV_RESULT_MARKER
}  // namespace ResultCode

class KIV_API Result {
public:
    Result() = default;
    explicit Result(uint32_t code) : code_(code) {}
    Result(uint32_t code, std::string text) : code_(code), text_(std::move(text)) {}

    uint32_t code() const { return code_; }
    const std::string& text() const { return text_; }

    bool isOk() const { return code_ == 0; }
    bool isInformational() const { return code_ >= 0x20000000u && code_ <= 0x2FFFFFFFu; }
    bool isWarning() const { return code_ >= 0x40000000u && code_ <= 0x4FFFFFFFu; }
    bool isError() const { return code_ >= 0x80000000u && code_ <= 0x8FFFFFFFu; }

    friend bool operator==(const Result& a, const Result& b) { return a.code_ == b.code_ && a.text_ == b.text_; }
    friend bool operator!=(const Result& a, const Result& b) { return !(a == b); }

private:
    uint32_t code_ = 0;
    std::string text_;
};

// The ERR_* name of a code; "0x" and eight upper-case hex digits for a code the table lacks.
KIV_API std::string resultCodeName(uint32_t code);

}  // namespace kivUtilities
