// The library's trace line forms. Every component formats its own lines through these
// helpers and hands them to the process-wide callback queue (CCallBackHandler).
// Callable from any thread. The level switches are atomics read without a lock.
#pragma once

#include <cstdint>
#include <string>

namespace kivUtilities {
namespace trace {

constexpr uint8_t kError = 0;
constexpr uint8_t kWarning = 1;
constexpr uint8_t kInformation = 2;
constexpr uint8_t kVerbose = 3;

// True when the switch of `level` is on; levels of 4 and more are never on.
bool isEnabled(uint8_t level);
void setEnabled(uint8_t level, bool on);

// Hands one line (first + " " + second) to the callback queue.
void emit(uint8_t level, const std::string& first, const std::string& second);

// "<function> (line <line>) - <message>"
std::string body(const char* function, int line, const std::string& message);

// Plain located line: body first, empty second text.
void located(uint8_t level, const char* function, int line, const std::string& message);
// Level-0 line with the "[E R R O R]" marker first and the body second.
void error(const char* function, int line, const std::string& message);
// Error line for a result code: the marker and the code's ERR_* name as message.
void errorCode(const char* function, int line, uint32_t code);
// Connection-layer line: "[host]" first, body second.
void host(uint8_t level, const std::string& remoteHost, const char* function, int line,
          const std::string& message);
// Result-code line: empty first text, "<function>-<line>: <message>" second.
void resultCode(uint8_t level, const char* function, int line, const std::string& message);

// "Error code: <ERR_NAME> Error text: '<text>'"
std::string describeFailure(uint32_t code, const std::string& text);

}  // namespace trace
}  // namespace kivUtilities

// Each macro tests the level's switch before the message expression is evaluated.
#define KIV_TRACE(level, function, message)                                              \
    do {                                                                                 \
        if (::kivUtilities::trace::isEnabled(level))                                    \
            ::kivUtilities::trace::located((level), (function), __LINE__, (message));   \
    } while (0)

#define KIV_TRACE_ERROR(function, message)                                               \
    do {                                                                                 \
        if (::kivUtilities::trace::isEnabled(::kivUtilities::trace::kError))            \
            ::kivUtilities::trace::error((function), __LINE__, (message));              \
    } while (0)

#define KIV_TRACE_ERROR_CODE(function, code)                                             \
    do {                                                                                 \
        if (::kivUtilities::trace::isEnabled(::kivUtilities::trace::kError))            \
            ::kivUtilities::trace::errorCode((function), __LINE__, (code));             \
    } while (0)

#define KIV_TRACE_HOST(level, remoteHost, function, message)                             \
    do {                                                                                 \
        if (::kivUtilities::trace::isEnabled(level))                                    \
            ::kivUtilities::trace::host((level), (remoteHost), (function), __LINE__, (message)); \
    } while (0)

#define KIV_TRACE_RESULT(level, function, message)                                       \
    do {                                                                                 \
        if (::kivUtilities::trace::isEnabled(level))                                    \
            ::kivUtilities::trace::resultCode((level), (function), __LINE__, (message)); \
    } while (0)
