// What every exported entry point of the .NET binding shares: the callback stores that the
// host fills through the registrars, argument errors raised as host exceptions, texts
// handed to the host, and the translation of any C++ exception into a host exception so
// that none ever crosses an entry point.
// The stores are plain process-wide variables: the host registers once, before any other
// call, and they are only read afterwards, from any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "kivUtilities/export.h"

// The host's calling convention: stdcall on 32-bit Windows, the platform's own elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define KIV_BINDING_CALL __stdcall
#else
#define KIV_BINDING_CALL
#endif

namespace kivUtilities {
namespace binding {

using ExceptionCallback = void(KIV_BINDING_CALL*)(const char* message);
using ArgumentExceptionCallback = void(KIV_BINDING_CALL*)(const char* message, const char* paramName);
using StringCallback = void*(KIV_BINDING_CALL*)(const char* text);

// Codes of the exception callback table, in registration order.
enum class HostException : int {
    Application,
    Arithmetic,
    DivideByZero,
    IndexOutOfRange,
    InvalidCast,
    InvalidOperation,
    IO,
    NullReference,
    OutOfMemory,
    Overflow,
    System,
    Count
};
enum class HostArgumentException : int { Argument, ArgumentNull, ArgumentOutOfRange, Count };

// Each falls back to a trace line when the host never registered the callback.
void raise(HostException kind, const char* message);
void raiseArgument(HostArgumentException kind, const char* message, const char* paramName);
inline void raiseArgumentNull(const char* message) {
    raiseArgument(HostArgumentException::ArgumentNull, message, nullptr);
}

// The host's copy of a text; null (with a trace) when no string callback is registered.
void* stringToHost(const char* text);
inline void* stringToHost(const std::string& text) { return stringToHost(text.c_str()); }

// The errors that list members throw for a bad index, count or capacity and for a bad
// range; they reach the host as ArgumentOutOfRange and Argument exceptions.
struct ListIndexError : std::out_of_range {
    explicit ListIndexError(const char* paramName) : std::out_of_range(paramName) {}
};
struct ListRangeError : std::invalid_argument {
    ListRangeError() : std::invalid_argument("invalid range") {}
};

// Called inside a catch (...) of an entry point: raises the host exception that fits the
// exception in flight and traces the entry point's name.
void raiseCurrentException(const char* entryPoint) noexcept;

// The 32-bit argument bytes of an entry point: 4 for every argument up to 4 bytes, 8 for
// 64-bit integers and doubles. Checked against the documented figure at compile time.
template <typename T>
constexpr unsigned slotBytes() {
    static_assert(std::is_pointer_v<T> || std::is_arithmetic_v<T>, "entry points take only pointers and numbers");
    return (std::is_pointer_v<T> || sizeof(T) <= 4) ? 4u : 8u;
}
template <typename R, typename... Args>
constexpr unsigned argumentBytes(R(KIV_BINDING_CALL*)(Args...)) {
    return (0u + ... + slotBytes<Args>());
}

}  // namespace binding
}  // namespace kivUtilities

// The registrars: the host calls the three storing ones once, before any other entry point;
// a second registration replaces the stored callbacks.
extern "C" {
KIV_API void KIV_BINDING_CALL SWIGRegisterExceptionCallbacks_KIVUtilities(
    kivUtilities::binding::ExceptionCallback application, kivUtilities::binding::ExceptionCallback arithmetic,
    kivUtilities::binding::ExceptionCallback divideByZero, kivUtilities::binding::ExceptionCallback indexOutOfRange,
    kivUtilities::binding::ExceptionCallback invalidCast, kivUtilities::binding::ExceptionCallback invalidOperation,
    kivUtilities::binding::ExceptionCallback io, kivUtilities::binding::ExceptionCallback nullReference,
    kivUtilities::binding::ExceptionCallback outOfMemory, kivUtilities::binding::ExceptionCallback overflow,
    kivUtilities::binding::ExceptionCallback system);
KIV_API void KIV_BINDING_CALL SWIGRegisterExceptionArgumentCallbacks_KIVUtilities(
    kivUtilities::binding::ArgumentExceptionCallback argument,
    kivUtilities::binding::ArgumentExceptionCallback argumentNull,
    kivUtilities::binding::ArgumentExceptionCallback argumentOutOfRange);
KIV_API void KIV_BINDING_CALL SWIGRegisterStringCallback_KIVUtilities(kivUtilities::binding::StringCallback callback);
KIV_API void KIV_BINDING_CALL SWIGRegisterWStringCallback_KIVUtilities(void* callback);
}
