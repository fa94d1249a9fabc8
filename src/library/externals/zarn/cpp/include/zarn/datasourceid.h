// The identity of a data source and its 64-bit source key, which names the source's
// members in the file and its streams in the working directory. Plain values without
// state or lock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Common.pb.h"
#include "zarn/enumerations.h"

namespace ruk {
namespace zarn {

constexpr uint64_t kUnsetId = UINT64_MAX;

// The identity of a history series: the object and which of its series.
struct HistoryId {
    uint64_t objectId = kUnsetId;
    HistoryDataType type = HISTORY_UNSET;

    HistoryId() = default;
    HistoryId(uint64_t object, HistoryDataType series) : objectId(object), type(series) {}
    // The schema's numbers are the library's; the value is taken as it is and checked
    // where it is converted.
    HistoryId(uint64_t object, Zarn::HistoryDataType series)
        : objectId(object), type(static_cast<HistoryDataType>(series)) {}

    bool isSet() const { return objectId != kUnsetId || type != HISTORY_UNSET; }

    bool operator==(const HistoryId& other) const {
        return objectId == other.objectId && type == other.type;
    }
    bool operator!=(const HistoryId& other) const { return !(*this == other); }
};

// The inputs of a Tesmar raw source, ordered by IOType; entries of one IOType keep their
// insertion order (multimap inserts behind equal keys).
using TesmarIds = std::multimap<IOType, uint64_t>;

// One Tesmar channel: 1 to 4 are the sensors 1 to 4, 5 and 6 the inputs 1 and 2.
using TesmarChannel = int32_t;

// The (IOType, input id) pairs of the given channels in their order; numbers outside
// 1 to 6 are skipped, a channel given twice gives two equal entries.
TesmarIds makeTesmarIds(const std::vector<TesmarChannel>& channels);

// The identity of one data source of one device in one of three forms: a simple id, a
// history id or a list of Tesmar inputs.
struct DataSourceId {
    uint64_t deviceId = kUnsetId;
    uint64_t simpleId = kUnsetId;
    HistoryId historyId;
    TesmarIds tesmarIds;

    DataSourceId() = default;
    DataSourceId(uint64_t device, uint64_t simple) : deviceId(device), simpleId(simple) {}
    // The Tesmar form, from the channels that carry data (see makeTesmarIds).
    explicit DataSourceId(const std::vector<TesmarChannel>& channels)
        : tesmarIds(makeTesmarIds(channels)) {}

    // The simple id when set; else the Tesmar key when no history id is set (all ones for
    // an empty list); else the history key.
    uint64_t key() const;

    bool operator==(const DataSourceId& other) const {
        return deviceId == other.deviceId && simpleId == other.simpleId &&
               historyId == other.historyId && tesmarIds == other.tesmarIds;
    }
    bool operator!=(const DataSourceId& other) const { return !(*this == other); }
};

// The three key formulas, also used by a data source for its own fields.
uint64_t historyKey(const HistoryId& id);
// Sum of (IOType * 65536 + input id) over the entries, wrapping modulo 2^64.
uint64_t tesmarKey(const TesmarIds& ids);

}  // namespace zarn
}  // namespace ruk
