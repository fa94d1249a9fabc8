// HistoryData: one batch of history points of a DATA_HISTORY track. A plain value; the
// marker queries fill a cache, so not even they may run on one sample from two threads.
#pragma once

#include <cstdint>
#include <tuple>

#include "zarn/datasample.h"

namespace ruk {
namespace zarn {

class HistoryDataPrivate;

// timestamp, flags, value
using HistoryPoint = std::tuple<uint64_t, uint32_t, float>;

class HistoryData final : public DataSample<HistoryPoint> {
public:
    // Flag bits that mark a point taken after a parameter or a baseline change.
    static constexpr uint32_t kParameterChangedFlag = 0x10000;
    static constexpr uint32_t kBaselineChangedFlag = 0x20000;

    HistoryData();
    // Copies the points; the copy's marker cache starts empty.
    HistoryData(const HistoryData& other);
    HistoryData& operator=(const HistoryData& other);
    ~HistoryData();

    SerializableBase& serializable() override;
    const SerializableBase& serializable() const override;
    // Number of points.
    uint32_t size() const override;

    // Whether a point carries the flag; the answer is computed on the first query with
    // points and cached from then on, also when points change afterwards.
    bool parameterChanged() const;
    bool baselineChanged() const;
    // Sets both markers and marks the cache computed: the history index does this for
    // the first sample of a run that it reads back.
    void setMarkers(bool parameterChanged, bool baselineChanged);

private:
    explicit HistoryData(HistoryDataPrivate* p);

    HistoryDataPrivate* historyPrivate;
};

}  // namespace zarn
}  // namespace ruk
