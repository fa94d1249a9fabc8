/*
 * Connects C++ errors and texts to callbacks that the host supplies. The registrars at the end
 * fill process-wide tables, and raise, raiseArgument and stringToHost look up their callback
 * there, falling back to a trace line while it is null. raiseCurrentException sorts a caught
 * exception into one of these calls. Registration has to come first, because the tables are read
 * without a lock.
 */
#include "binding/binding_runtime.h"

#include <exception>
#include <ios>
#include <new>
#include <typeinfo>

#include "binding/swig_runtime.h"
#include "core/trace.h"

namespace kivUtilities {
namespace binding {
namespace {

constexpr const char* kRuntime = "kivUtilities::binding";

// Indexed by the enum values and null at start, which is what the fallbacks test for.
ExceptionCallback gExceptionCallbacks[static_cast<int>(HostException::Count)] = {};
ArgumentExceptionCallback gArgumentCallbacks[static_cast<int>(HostArgumentException::Count)] = {};
StringCallback gStringCallback = nullptr;

}  // namespace

void raise(HostException kind, const char* message) {
    // The callback is an ordinary call, not a C++ throw: control comes back here and then to the
    // caller, which still has to return from its entry point.
    if (ExceptionCallback callback = gExceptionCallbacks[static_cast<int>(kind)]) {
        callback(message);
        return;
    }
    KIV_TRACE_ERROR(kRuntime, std::string("no host exception callback registered for: ") + (message ? message : ""));
}

void raiseArgument(HostArgumentException kind, const char* message, const char* paramName) {
    if (ArgumentExceptionCallback callback = gArgumentCallbacks[static_cast<int>(kind)]) {
        callback(message, paramName);
        return;
    }
    // Either text may be null, as raiseArgumentNull passes no parameter name, and a null pointer
    // must not be added to a std::string.
    KIV_TRACE_ERROR(kRuntime, std::string("no host argument exception callback registered for: ") +
                                  (message ? message : "") + " " + (paramName ? paramName : ""));
}

void* stringToHost(const char* text) {
    if (gStringCallback) return gStringCallback(text);
    KIV_TRACE_ERROR(kRuntime, "no host string callback registered; a text result is returned as null");
    return nullptr;
}

void raiseCurrentException(const char* entryPoint) noexcept {
    try {
        try {
            // Rethrows the exception in flight so that the handlers can sort it by type. With none
            // in flight this would end the program, so call it only from a catch block.
            throw;
        } catch (const ListIndexError& e) {
            // The two list errors are caught before their bases std::out_of_range and
            // std::invalid_argument, which would otherwise take them. Here what() holds the
            // parameter name, so it goes in the second place and the message stays null.
            raiseArgument(HostArgumentException::ArgumentOutOfRange, nullptr, e.what());
        } catch (const ListRangeError& e) {
            raiseArgument(HostArgumentException::Argument, e.what(), "");
        } catch (const std::bad_alloc& e) {
            raise(HostException::OutOfMemory, e.what());
        } catch (const std::length_error& e) {
            // A container asked to grow beyond its maximum size is reported like failed memory.
            raise(HostException::OutOfMemory, e.what());
        } catch (const Swig::DirectorException& e) {
            raise(HostException::InvalidOperation, e.what());
        } catch (const std::out_of_range& e) {
            raise(HostException::IndexOutOfRange, e.what());
        } catch (const std::invalid_argument& e) {
            raiseArgument(HostArgumentException::Argument, e.what(), "");
        } catch (const std::overflow_error& e) {
            raise(HostException::Overflow, e.what());
        } catch (const std::ios_base::failure& e) {
            raise(HostException::IO, e.what());
        } catch (const std::bad_cast& e) {
            raise(HostException::InvalidCast, e.what());
        } catch (const std::exception& e) {
            // Has to follow the specific standard types, since it matches whatever derives from
            // std::exception; a plain std::runtime_error ends up here.
            raise(HostException::System, e.what());
        } catch (...) {
            raise(HostException::System, "Unknown exception");
        }
        KIV_TRACE_ERROR(entryPoint, "caught an exception; raised in the host");
    } catch (...) {
        // Tracing itself failed (memory exhaustion): the host exception, if any, is raised.
    }
}

}  // namespace binding
}  // namespace kivUtilities

using kivUtilities::binding::ArgumentExceptionCallback;
using kivUtilities::binding::ExceptionCallback;
using kivUtilities::binding::StringCallback;

extern "C" {

KIV_API void KIV_BINDING_CALL SWIGRegisterExceptionCallbacks_KIVUtilities(
    ExceptionCallback application, ExceptionCallback arithmetic, ExceptionCallback divideByZero,
    ExceptionCallback indexOutOfRange, ExceptionCallback invalidCast, ExceptionCallback invalidOperation,
    ExceptionCallback io, ExceptionCallback nullReference, ExceptionCallback outOfMemory,
    ExceptionCallback overflow, ExceptionCallback system) {
    // The order must match HostException, because the loop copies by index: application lands at
    // 0, overflow at 9 and system at 10.
    const ExceptionCallback given[] = {application, arithmetic,    divideByZero, indexOutOfRange,
                                       invalidCast, invalidOperation, io,        nullReference,
                                       outOfMemory, overflow,      system};
    for (int i = 0; i < static_cast<int>(kivUtilities::binding::HostException::Count); ++i)
        kivUtilities::binding::gExceptionCallbacks[i] = given[i];
}

KIV_API void KIV_BINDING_CALL SWIGRegisterExceptionArgumentCallbacks_KIVUtilities(
    ArgumentExceptionCallback argument, ArgumentExceptionCallback argumentNull,
    ArgumentExceptionCallback argumentOutOfRange) {
    // Indices 0, 1 and 2 are the values of Argument, ArgumentNull and ArgumentOutOfRange.
    kivUtilities::binding::gArgumentCallbacks[0] = argument;
    kivUtilities::binding::gArgumentCallbacks[1] = argumentNull;
    kivUtilities::binding::gArgumentCallbacks[2] = argumentOutOfRange;
}

KIV_API void KIV_BINDING_CALL SWIGRegisterStringCallback_KIVUtilities(StringCallback callback) {
    // Storing null brings back the fallback, in which stringToHost traces and returns null.
    kivUtilities::binding::gStringCallback = callback;
}

// No entry point passes wide texts, so the wide-string callback is not kept.
KIV_API void KIV_BINDING_CALL SWIGRegisterWStringCallback_KIVUtilities(void*) {}

}  // extern "C"
