/*
 * Copies history points to and from their protobuf message, one message point per stored point and
 * in the same order.
 */
#include "private/historydataprivate.h"

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

bool HistoryDataPrivate::toMessage(Zarn::HistoryData& message) const {
    message.Clear();
    auto* points = message.mutable_data();
    points->Reserve(static_cast<int>(data.size()));
    for (const HistoryPoint& point : data) {
        Zarn::HistoryData_Point* out = points->Add();
        out->set_timestamp(std::get<0>(point));
        out->set_flags(std::get<1>(point));
        out->set_value(std::get<2>(point));
    }
    return true;
}

bool HistoryDataPrivate::fromMessage(const Zarn::HistoryData& message) {
    // Refused before data is touched, so the earlier points remain after a failure.
    if (message.data_size() == 0) {
        ZARN_TRACE_ERROR("ruk::zarn::HistoryDataPrivate::fromMessage")
            << "Empty data sample. Serialization failed.";
        return false;
    }
    data.resize(static_cast<std::size_t>(message.data_size()));
    for (int i = 0; i < message.data_size(); ++i) {
        const Zarn::HistoryData_Point& point = message.data(i);
        data[static_cast<std::size_t>(i)] = HistoryPoint(point.timestamp(), point.flags(), point.value());
    }
    // Stops computeMarkers from scanning the loaded points: the marker questions are answered from
    // the stored values, which setMarkers can replace.
    computed = true;
    return true;
}

}  // namespace zarn
}  // namespace ruk
