// A stand-in for the .NET host's side of the binding, for the C++ tests: the registered
// callbacks record what the library raised, and the string callback hands out malloc'd
// copies that the test frees (so the leak checker sees any text that is not).
#pragma once

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "entry_points.generated.h"

namespace kivtest {

struct Raised {
    std::string kind;  // "Argument", "ArgumentNull", "ArgumentOutOfRange" or an exception name
    std::optional<std::string> message;
    std::optional<std::string> paramName;
};

class HostCallbacks {
public:
    // Registers every callback; the destructor registers nulls again.
    HostCallbacks();
    ~HostCallbacks();

    std::vector<Raised> raised;
    int strings = 0;

    static HostCallbacks* current;

    // The text behind a string callback value, which it frees.
    static std::string take(void* hostString);
};

// The code of a Result an entry point handed out, freed as the host frees it; none for null.
inline std::optional<uint32_t> takeResult(void* result) {
    if (!result) return std::nullopt;
    auto* r = static_cast<kivUtilities::binding::types::Result*>(result);
    const uint32_t code = r->code();
    CSharp_kivUtilities_delete_Result(r);
    return code;
}

// Registers nothing at all: every store empty, as before the host's first call.
void registerNoCallbacks();

}  // namespace kivtest
