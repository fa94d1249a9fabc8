// Location: where a trace line or an error of ruk::zarn comes from. A plain value; the
// texts are string literals of the call site and outlive every copy.
#pragma once

namespace ruk {
namespace zarn {

struct Location {
    // Source-file path of the call site.
    const char* file = nullptr;
    // Qualified function name, written out literally ("ruk::zarn::Core::newFile") so that
    // lines read the same whichever compiler built the library.
    const char* function = nullptr;
    int line = -1;

    Location() = default;
    Location(const char* fileName, const char* functionName, int lineNumber)
        : file(fileName), function(functionName), line(lineNumber) {}

    bool isEmpty() const { return file == nullptr && function == nullptr && line == -1; }
};

}  // namespace zarn
}  // namespace ruk

// The call site's location under the given qualified function name.
#define ZARN_LOCATION(function) ::ruk::zarn::Location(__FILE__, (function), __LINE__)
