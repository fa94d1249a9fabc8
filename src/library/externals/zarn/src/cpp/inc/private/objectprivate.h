// ObjectPrivate: the private base of every ruk::zarn class with a handle. It keeps the
// object's last error and the qualified name of its public class. Guarded by the mutex of
// the file (or the core) that the object belongs to: setError is called with it held and
// takes the trace holder's mutex after it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "zarn/error.h"
#include "zarn/location.h"

namespace ruk {
namespace zarn {

class ObjectPrivate {
public:
    ObjectPrivate();
    // Copies the last error deeply.
    ObjectPrivate(const ObjectPrivate& other);
    ObjectPrivate& operator=(const ObjectPrivate& other);
    virtual ~ObjectPrivate();

    // Records `error` as the last error (code and text copied); with `trace`, also writes
    // its toString at level 0 under `location`.
    void setError(const Error& error, const Location& location, bool trace);

    // Records an error whose text is the parts joined by single blanks, and traces it.
    template <class First, class... Rest>
    void setError(Error::Code code, const Location& location, const First& first,
                  const Rest&... rest) {
        setError(Error(code, joinParts({partText(first), partText(rest)...})), location, true);
    }

    // Null until the first setError.
    const Error* lastError() const { return lastErrorValue.get(); }
    const std::string& name() const { return objectName; }

    // Neighbours joined by one blank, no blank at either end.
    static std::string joinParts(std::initializer_list<std::string> parts);

protected:
    // Each private names its public class ("ruk::zarn::File") in its constructor.
    void setName(const std::string& name) { objectName = name; }

private:
    // A null C string reads "(null)", as it does in a trace line.
    static std::string partText(const char* part) { return part != nullptr ? part : "(null)"; }
    static const std::string& partText(const std::string& part) { return part; }

    std::unique_ptr<Error> lastErrorValue;
    std::string objectName = "Object";
};

}  // namespace zarn
}  // namespace ruk
