// Arbitrary history blocks and drifts through CKivHistoryDecoder::decode: no read outside
// the block, every record's bytes within the record area, and every stored entry filed
// exactly once under its key and found again by entriesOf.
// Input: 8 bytes of drift (a double, any bit pattern), then the 264-byte block (zero
// padded), then any further blocks of 264 bytes decoded into the same decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "acquisition/kiv_history_decoder.h"

namespace {

using namespace kivUtilities;

void require(bool condition) {
    if (!condition) std::abort();
}

// The bytes that an entry's record takes, rebuilt from its decoded flags.
size_t recordSize(const CKivAbstractHistoryEntry& entry) {
    if (entry.entryType() == CKivAbstractHistoryEntry::kSystemEntry) return 6;
    const auto& object = static_cast<const CKivHistoryEntryObject&>(entry);
    size_t size = 5 + (object.hasFlagByte2 ? 1 : 0);
    if (object.isStatus) return size + 2;
    return size + 4 * (1 + object.hasSpeed + object.hasAuxValue1 + object.hasAuxValue2 + object.hasAverage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double drift = 0;
    std::memcpy(&drift, data, std::min<size_t>(size, sizeof drift));
    const size_t rest = size > sizeof drift ? size - sizeof drift : 0;
    const size_t blocks = std::max<size_t>(1, (rest + CKivHistoryDecoder::kBlockSize - 1) / CKivHistoryDecoder::kBlockSize);

    CKivHistoryDecoder decoder;
    // Every other entry is dropped by the filter, as implausible times are by the readout.
    size_t offered = 0;
    decoder.entryFilter = [&](const CKivAbstractHistoryEntry&) { return offered++ % 2 == 0; };
    for (size_t b = 0; b < blocks && b < 8; ++b) {
        // An exact-size heap copy, so that the address sanitizer sees any read past it.
        std::vector<uint8_t> block(CKivHistoryDecoder::kBlockSize, 0);
        const size_t from = sizeof drift + b * CKivHistoryDecoder::kBlockSize;
        if (from < size) std::memcpy(block.data(), data + from, std::min(size - from, block.size()));
        const size_t before = decoder.entries.size();
        decoder.decode(block.data(), drift);

        // The records stored from this block fit in its record area, at most one per
        // 6 bytes (the shortest record); a kept entry is one of every two offered.
        size_t used = 0;
        for (size_t i = before; i < decoder.entries.size(); ++i) used += recordSize(*decoder.entries[i]);
        require(used <= CKivHistoryDecoder::kBlockSize - CKivHistoryDecoder::kRecordAreaOffset);
        require(decoder.entries.size() - before <= 256 / 6);
    }

    decoder.sortByTime();
    size_t filed = 0;
    for (const auto& list : decoder.objectEntries) filed += list.second.size();
    for (const auto& list : decoder.systemEntries) {
        require(list.first == 0);
        filed += list.second.size();
    }
    require(filed == decoder.entries.size());
    for (const auto& entry : decoder.entries) {
        const CKivAbstractHistoryEntry* stored = entry.get();
        require(stored->entryType() == 1 || stored->entryType() == 3);
        const auto& lists = stored->entryType() == 1 ? decoder.objectEntries : decoder.systemEntries;
        const auto found = lists.find(stored->storeKey());
        require(found != lists.end());
        require(std::count(found->second.begin(), found->second.end(), stored) == 1);
        if (stored->entryType() == 1) {
            const auto& byObject = decoder.entriesOf(stored->storeKey());
            require(std::count(byObject.begin(), byObject.end(), stored) == 1);
            require(static_cast<const CKivHistoryEntryObject*>(stored)->objectNumber < 32);
        }
    }
    for (size_t i = 1; i < decoder.entries.size(); ++i)
        require(decoder.entries[i - 1]->correctedTime <= decoder.entries[i]->correctedTime);
    return 0;
}
