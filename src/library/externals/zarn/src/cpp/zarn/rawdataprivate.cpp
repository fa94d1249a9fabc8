#include "private/rawdataprivate.h"

namespace ruk {
namespace zarn {

bool RawDataPrivate::toMessage(Zarn::RawData& message) const {
    message.Clear();
    message.set_flags(flags);
    auto* values = message.mutable_values();
    values->Reserve(static_cast<int>(data.size()));
    values->Add(data.begin(), data.end());
    return true;
}

bool RawDataPrivate::fromMessage(const Zarn::RawData& message) {
    flags = message.flags();
    data.assign(message.values().begin(), message.values().end());
    return true;
}

}  // namespace zarn
}  // namespace ruk
