// HistoryDataPrivate: the points of a HistoryData sample, its marker cache and its
// conversion to and from Zarn::HistoryData. Owned by its sample.
#pragma once

#include "HistoryData.pb.h"
#include "zarn/historydata.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class HistoryDataPrivate : public DataSamplePrivate<HistoryPoint>,
                           public Serializable<Zarn::HistoryData> {
public:
    using Serializable<Zarn::HistoryData>::toMessage;
    using Serializable<Zarn::HistoryData>::fromMessage;

    // One point per element, in order; true also without points.
    bool toMessage(Zarn::HistoryData& message) const override;
    // Refuses a message without points. Marks the cache computed and leaves the markers
    // as they were, so a sample read back reports no marker unless its index sets one.
    bool fromMessage(const Zarn::HistoryData& message) override;

    bool computed = false;
    bool parameterChanged = false;
    bool baselineChanged = false;
};

}  // namespace zarn
}  // namespace ruk
