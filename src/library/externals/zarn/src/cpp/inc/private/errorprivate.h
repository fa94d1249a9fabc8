// ErrorPrivate: the code and text behind an Error handle. Owned by its handle.
#pragma once

#include <cstdint>
#include <string>

#include "private/objectprivate.h"

namespace ruk {
namespace zarn {

class ErrorPrivate : public ObjectPrivate {
public:
    ErrorPrivate(int32_t code, const std::string& text);

    int32_t code;
    std::string text;
};

}  // namespace zarn
}  // namespace ruk
