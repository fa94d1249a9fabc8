/*
 * Stores an object's name and its latest error, and can trace that error when it is set. The error
 * is allocated on first use, so a null pointer means that none was recorded.
 */
#include "private/objectprivate.h"

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

ObjectPrivate::ObjectPrivate() = default;

// The error is cloned because a unique_ptr cannot be shared; a missing error stays missing.
ObjectPrivate::ObjectPrivate(const ObjectPrivate& other)
    : lastErrorValue(other.lastErrorValue ? std::make_unique<Error>(*other.lastErrorValue)
                                          : nullptr),
      objectName(other.objectName) {}

ObjectPrivate& ObjectPrivate::operator=(const ObjectPrivate& other) {
    if (this != &other) {
        lastErrorValue =
            other.lastErrorValue ? std::make_unique<Error>(*other.lastErrorValue) : nullptr;
        objectName = other.objectName;
    }
    return *this;
}

ObjectPrivate::~ObjectPrivate() = default;

void ObjectPrivate::setError(const Error& error, const Location& location, bool trace) {
    // Later errors overwrite the same Error object, so only the latest is kept.
    if (!lastErrorValue) {
        lastErrorValue = std::make_unique<Error>();
    }
    *lastErrorValue = error;
    if (trace) {
        TraceStream line(Trace::instance(), kTraceError);
        line.setLocation(location);
        line << error.toString();
    }
}

std::string ObjectPrivate::joinParts(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        // The address comparison finds the first part. Empty parts still get their space, so "a",
        // "" and "b" give two spaces between a and b.
        if (&part != parts.begin()) {
            text += ' ';
        }
        text += part;
    }
    return text;
}

}  // namespace zarn
}  // namespace ruk
