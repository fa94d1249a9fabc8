/*
 * Keeps history points in a HistoryDataPrivate, which is also passed to the DataSample base, and
 * tells whether a point carries the parameter or baseline change flag. The answer comes from one
 * scan that is then cached, unless setMarkers supplies it.
 */
#include "zarn/historydata.h"

#include "private/historydataprivate.h"

namespace ruk {
namespace zarn {

HistoryData::HistoryData() : HistoryData(new HistoryDataPrivate()) {}

HistoryData::HistoryData(HistoryDataPrivate* p) : DataSample(p), historyPrivate(p) {}

// Copies only the points; the markers start fresh and are scanned again on demand.
HistoryData::HistoryData(const HistoryData& other) : HistoryData() {
    historyPrivate->data = other.historyPrivate->data;
}

HistoryData& HistoryData::operator=(const HistoryData& other) {
    if (this != &other) {
        historyPrivate->data = other.historyPrivate->data;
        // The markers must be cleared along with computed, because computeMarkers only ORs into
        // them and an old true would survive the new points.
        historyPrivate->computed = false;
        historyPrivate->parameterChanged = false;
        historyPrivate->baselineChanged = false;
    }
    return *this;
}

HistoryData::~HistoryData() = default;

SerializableBase& HistoryData::serializable() { return *historyPrivate; }

const SerializableBase& HistoryData::serializable() const { return *historyPrivate; }

uint32_t HistoryData::size() const { return static_cast<uint32_t>(historyPrivate->data.size()); }

namespace {

void computeMarkers(HistoryDataPrivate& p) {
    if (p.computed) {
        return;
    }
    for (const HistoryPoint& point : p.data) {
        const uint32_t flags = std::get<1>(point);
        p.parameterChanged = p.parameterChanged || (flags & HistoryData::kParameterChangedFlag);
        p.baselineChanged = p.baselineChanged || (flags & HistoryData::kBaselineChangedFlag);
    }
    p.computed = true;
}

}  // namespace

bool HistoryData::parameterChanged() const {
    // An empty sample answers false whatever setMarkers stored, and computed stays as it was.
    if (historyPrivate->data.empty()) {
        return false;
    }
    // The method is const but may write the cache through the pointer, so threads sharing a sample
    // need a lock of their own.
    computeMarkers(*historyPrivate);
    return historyPrivate->parameterChanged;
}

bool HistoryData::baselineChanged() const {
    if (historyPrivate->data.empty()) {
        return false;
    }
    computeMarkers(*historyPrivate);
    return historyPrivate->baselineChanged;
}

void HistoryData::setMarkers(bool parameterChanged, bool baselineChanged) {
    historyPrivate->parameterChanged = parameterChanged;
    historyPrivate->baselineChanged = baselineChanged;
    historyPrivate->computed = true;
}

}  // namespace zarn
}  // namespace ruk
