// CKivHistoryDecoder: turns the 264-byte history blocks of a device into entries, stamps
// each with its device time and drift-corrected time, lets the owner's filter drop
// implausible ones, and keeps the rest: in decoding order in `entries` and by store key
// in `objectEntries` or `systemEntries`. It owns every stored entry.
// Filled by one thread (the readout's command task), read afterwards by the reader.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/kiv_history_entries.h"

namespace kivUtilities {

class CKivHistoryDecoder {
public:
    static constexpr size_t kBlockSize = 264;
    static constexpr size_t kRecordAreaOffset = 8;

    using EntryList = std::vector<CKivAbstractHistoryEntry*>;
    using EntryFilter = std::function<bool(const CKivAbstractHistoryEntry&)>;

    CKivHistoryDecoder() = default;
    CKivHistoryDecoder(const CKivHistoryDecoder&) = delete;
    CKivHistoryDecoder& operator=(const CKivHistoryDecoder&) = delete;

    // Decodes the records of one block of kBlockSize bytes; `drift` in seconds per hour.
    // True when the block was read to its end (a record type other than 1 and 3 ends it);
    // false when a record was cut short, after which the entries of the earlier records
    // stay stored.
    bool decode(const uint8_t* block, double drift);
    void addEntry(std::unique_ptr<CKivAbstractHistoryEntry> entry);
    // Sorts every list by correctedTime, once; later entries are not sorted in.
    void sortByTime();
    // Ascending.
    std::vector<uint8_t> objectNumbers() const;
    // Sorts once, then the object's entries; an empty list for an object without any.
    const EntryList& entriesOf(uint8_t objectNumber);

    // Seconds since 1970-01-01 UTC of a date and time of day read as UTC, every field
    // rolling over into the next larger one as timegm does (day 0 is the last day of the
    // month before, month 13 the January after).
    static int64_t utcTime(int64_t year, int64_t month, int64_t day, int64_t hours, int64_t minutes,
                           int64_t seconds);
    // The drift correction of a record `hoursElapsed` after its block's base date, truncated
    // toward zero and held within +-2^62 s, so that no drift can overflow a time.
    static int64_t driftCorrection(int64_t hoursElapsed, double drift);

    std::vector<std::unique_ptr<CKivAbstractHistoryEntry>> entries;
    std::map<uint8_t, EntryList> objectEntries;
    std::map<uint8_t, EntryList> systemEntries;
    bool sorted = false;
    EntryFilter entryFilter;

private:
    void fileUnderKey(std::map<uint8_t, EntryList>& lists, CKivAbstractHistoryEntry* entry);
};

}  // namespace kivUtilities
