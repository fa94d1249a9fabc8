#include "private/objectdataprivate.h"

namespace ruk {
namespace zarn {

bool ObjectDataPrivate::toMessage(Zarn::ObjectData& message) const {
    message.Clear();
    auto* points = message.mutable_data();
    points->Reserve(static_cast<int>(data.size()));
    for (const ObjectPoint& point : data) {
        Zarn::ObjectData_Point* out = points->Add();
        out->set_timestamp(std::get<0>(point));
        out->set_flags(std::get<1>(point));
        out->set_value(std::get<2>(point));
        out->set_speed(std::get<3>(point));
        out->set_reference(std::get<4>(point));
    }
    return true;
}

bool ObjectDataPrivate::fromMessage(const Zarn::ObjectData&) {
    // Object tracks are never read back (their index cannot be loaded), so a stored object
    // sample is refused rather than half understood.
    return false;
}

}  // namespace zarn
}  // namespace ruk
