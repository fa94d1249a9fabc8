// CounterDataPrivate: the element of a CounterData sample and its conversion to and from
// Zarn::CounterData. Owned by its sample.
#pragma once

#include "CounterData.pb.h"
#include "zarn/counterdata.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class CounterDataPrivate : public DataSamplePrivate<CounterValue>,
                           public Serializable<Zarn::CounterData> {
public:
    using Serializable<Zarn::CounterData>::toMessage;
    using Serializable<Zarn::CounterData>::fromMessage;

    // Exactly one element; the signed value is stored as its two's-complement pattern.
    bool toMessage(Zarn::CounterData& message) const override;
    bool fromMessage(const Zarn::CounterData& message) override;
};

}  // namespace zarn
}  // namespace ruk
