/*
 * Converts a counter sample to and from its protobuf message, which has room for exactly one
 * value.
 */
#include "private/counterdataprivate.h"

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

bool CounterDataPrivate::toMessage(Zarn::CounterData& message) const {
    message.Clear();
    if (data.size() != 1) {
        ZARN_TRACE_ERROR("ruk::zarn::CounterDataPrivate::toMessage")
            << "Invalid data size. Must always be `1`.";
        return false;
    }
    const CounterValue& value = data.front();
    message.set_timestamp(std::get<0>(value));
    message.set_flags(std::get<1>(value));
    // A negative value travels as its unsigned bit pattern: -1 is stored as 18446744073709551615,
    // and the cast in fromMessage makes it -1 again.
    message.set_value(static_cast<uint64_t>(std::get<2>(value)));
    return true;
}

bool CounterDataPrivate::fromMessage(const Zarn::CounterData& message) {
    data.assign(1, CounterValue(message.timestamp(), message.flags(),
                                static_cast<int64_t>(message.value())));
    return true;
}

}  // namespace zarn
}  // namespace ruk
