/*
 * Plugs test functions into the binding's callback registration and files what they receive in the
 * object that HostCallbacks::current points to. Exception reports go through record into raised;
 * string requests are counted and answered with heap copies, which take turns back into a
 * std::string and frees. The constructor sets current before it registers, and the destructor
 * unregisters before it clears current, so the registered functions find their object for as long
 * as they are installed.
 */
#include "host_callbacks.h"

namespace kivtest {

HostCallbacks* HostCallbacks::current = nullptr;

namespace {

std::optional<std::string> text(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

// Copies both texts, so an entry outlives the caller's buffers. A null text is kept as nullopt,
// distinct from an empty string, and without a current object the report is dropped.
void record(const char* kind, const char* message, const char* paramName) {
    if (HostCallbacks::current) HostCallbacks::current->raised.push_back({kind, text(message), text(paramName)});
}

// Code indexes names, so their order must match the argument order in the constructor:
// exceptionCallback<10> records "System".
template <int Code>
void exceptionCallback(const char* message) {
    static const char* const names[] = {"Application", "Arithmetic", "DivideByZero", "IndexOutOfRange",
                                        "InvalidCast", "InvalidOperation", "IO", "NullReference",
                                        "OutOfMemory", "Overflow", "System"};
    record(names[Code], message, nullptr);
}
void argument(const char* message, const char* paramName) { record("Argument", message, paramName); }
void argumentNull(const char* message, const char* paramName) { record("ArgumentNull", message, paramName); }
void argumentOutOfRange(const char* message, const char* paramName) {
    record("ArgumentOutOfRange", message, paramName);
}
void* hostString(const char* s) {
    if (HostCallbacks::current) ++HostCallbacks::current->strings;
    return strdup(s);
}

}  // namespace

HostCallbacks::HostCallbacks() {
    current = this;
    SWIGRegisterExceptionCallbacks_KIVUtilities(
        (exceptionCallback<0>), (exceptionCallback<1>), (exceptionCallback<2>), (exceptionCallback<3>),
        (exceptionCallback<4>), (exceptionCallback<5>), (exceptionCallback<6>), (exceptionCallback<7>),
        (exceptionCallback<8>), (exceptionCallback<9>), (exceptionCallback<10>));
    SWIGRegisterExceptionArgumentCallbacks_KIVUtilities(argument, argumentNull, argumentOutOfRange);
    SWIGRegisterStringCallback_KIVUtilities(hostString);
}

HostCallbacks::~HostCallbacks() {
    registerNoCallbacks();
    current = nullptr;
}

std::string HostCallbacks::take(void* hostString) {
    // A null value gives a visible marker, since constructing a std::string from null is
    // undefined.
    if (!hostString) return "<null>";
    std::string s(static_cast<const char*>(hostString));
    std::free(hostString);
    return s;
}

void registerNoCallbacks() {
    SWIGRegisterExceptionCallbacks_KIVUtilities(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
    SWIGRegisterExceptionArgumentCallbacks_KIVUtilities(nullptr, nullptr, nullptr);
    SWIGRegisterStringCallback_KIVUtilities(nullptr);
}

}  // namespace kivtest
