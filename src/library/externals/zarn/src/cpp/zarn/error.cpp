#include "zarn/error.h"

#include "private/errorprivate.h"

namespace ruk {
namespace zarn {

ErrorPrivate::ErrorPrivate(int32_t code, const std::string& text) : code(code), text(text) {
    setName("ruk::zarn::Error");
}

Error::Error() : Error(new ErrorPrivate(None, "No error.")) {}

Error::Error(int code, const std::string& text) : Error(new ErrorPrivate(code, text)) {}

Error::Error(const Error& other) : Error(new ErrorPrivate(*other.d)) {}

Error::Error(ErrorPrivate* d) : Object(d), d(d) {}

Error& Error::operator=(const Error& other) {
    if (this != &other) {
        *d = *other.d;
    }
    return *this;
}

Error::~Error() = default;

int Error::code() const { return d->code; }

const std::string& Error::text() const { return d->text; }

std::string Error::toString() const {
    return "Error( " + codeName(d->code) + " : [" + d->text + "] )";
}

std::string Error::codeName(int code) {
    switch (code) {
#define ZARN_ERROR_CODE(value, name) \
    case value:                      \
        return #name;
#include "zarn/errorcodes.def"
#undef ZARN_ERROR_CODE
        default:
            return "None";
    }
}

}  // namespace zarn
}  // namespace ruk
