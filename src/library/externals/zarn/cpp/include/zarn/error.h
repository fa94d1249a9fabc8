// Error: the value that records why an operation of ruk::zarn failed, a code of
// Error::Code and a text. A value class (copied deeply); not synchronised.
#pragma once

#include <cstdint>
#include <string>

#include "zarn/object.h"

namespace ruk {
namespace zarn {

class ErrorPrivate;

class Error : public Object {
public:
    enum Code : int32_t {
        None = 0,
#define ZARN_ERROR_CODE(value, name) name = value,
#include "zarn/errorcodes.def"
#undef ZARN_ERROR_CODE
    };

    // Code 0 (None) and the text "No error.".
    Error();
    Error(int code, const std::string& text);
    Error(const Error& other);
    Error& operator=(const Error& other);
    ~Error() override;

    bool isValid() const override { return true; }
    // "Error( <code name> : [<text>] )"
    std::string toString() const override;

    int code() const;
    const std::string& text() const;

    // The name of a code; "None" for 0 and for any value outside the table.
    static std::string codeName(int code);

private:
    explicit Error(ErrorPrivate* d);

    ErrorPrivate* d;
};

}  // namespace zarn
}  // namespace ruk
