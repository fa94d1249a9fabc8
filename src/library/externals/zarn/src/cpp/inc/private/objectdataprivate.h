// ObjectDataPrivate: the points of an ObjectData sample and their conversion to
// Zarn::ObjectData. Owned by its sample.
#pragma once

#include "ObjectData.pb.h"
#include "zarn/objectdata.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class ObjectDataPrivate : public DataSamplePrivate<ObjectPoint>,
                          public Serializable<Zarn::ObjectData> {
public:
    using Serializable<Zarn::ObjectData>::toMessage;
    using Serializable<Zarn::ObjectData>::fromMessage;

    // One point per element, in order; true also without points.
    bool toMessage(Zarn::ObjectData& message) const override;
    // Object samples are written only; every message is refused.
    bool fromMessage(const Zarn::ObjectData& message) override;
};

}  // namespace zarn
}  // namespace ruk
