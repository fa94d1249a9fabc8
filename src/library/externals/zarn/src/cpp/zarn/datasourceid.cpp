/*
 * Reduces simple, history and Tesmar ids to one 64-bit key and maps Tesmar channel numbers to
 * pairs of input type and input id.
 */
#include "zarn/datasourceid.h"

namespace ruk {
namespace zarn {
namespace {

struct ChannelInput {
    IOType type;
    uint64_t inputId;
};

// Channel n is row n - 1.
constexpr ChannelInput kTesmarChannels[] = {
    {IO_DYNAMIC_INPUT, 0},   // sensor 1
    {IO_DYNAMIC_INPUT, 1},   // sensor 2
    {IO_DYNAMIC_INPUT, 2},   // sensor 3
    {IO_DYNAMIC_INPUT, 3},   // sensor 4
    {IO_ANALOGUE_INPUT, 0},  // input 1
    {IO_ANALOGUE_INPUT, 1},  // input 2
};
constexpr TesmarChannel kTesmarChannelCount =
    static_cast<TesmarChannel>(sizeof(kTesmarChannels) / sizeof(kTesmarChannels[0]));

}  // namespace

TesmarIds makeTesmarIds(const std::vector<TesmarChannel>& channels) {
    TesmarIds ids;
    for (TesmarChannel channel : channels) {
        // Channels outside 1 to 6 are skipped, so the result can be empty. Channel 5 reads row 4,
        // analogue input 0.
        if (channel >= 1 && channel <= kTesmarChannelCount) {
            const ChannelInput& input = kTesmarChannels[channel - 1];
            ids.emplace(input.type, input.inputId);
        }
    }
    return ids;
}

uint64_t historyKey(const HistoryId& id) {
    // Only the low 16 bits of the object id reach the key, and the type is added.
    const uint32_t high = static_cast<uint32_t>(id.objectId) * 65536u +
                          static_cast<uint32_t>(id.type);
    // Object id 2 with type value 3 gives high 0x00020003 and the key 0x000200030000FFFF.
    return (static_cast<uint64_t>(high) << 32) | 0x0000FFFFu;
}

uint64_t tesmarKey(const TesmarIds& ids) {
    uint64_t sum = 0;
    for (const auto& entry : ids) {
        const uint64_t type = static_cast<uint64_t>(static_cast<int64_t>(entry.first));
        // Adding makes the key independent of order: type value 1 with inputs 0 and 1 gives 65536
        // + 65537 = 131073.
        sum += type * 65536u + entry.second;
    }
    return sum;
}

uint64_t DataSourceId::key() const {
    // A simple id wins over a history id, and that over Tesmar ids.
    if (simpleId != kUnsetId) {
        return simpleId;
    }
    if (!historyId.isSet()) {
        return tesmarIds.empty() ? kUnsetId : tesmarKey(tesmarIds);
    }
    return historyKey(historyId);
}

}  // namespace zarn
}  // namespace ruk
