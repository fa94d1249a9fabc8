/*
 * Walks through the packed records of a block, turns each header into a time and lets the entry
 * class decode the rest. addEntry gives ownership to entries and files a raw pointer under the
 * entry's key, so the lists in the maps depend on entries staying alive. Reading comes after
 * decoding, since the first entriesOf call sorts every list and sets sorted.
 */
#include "acquisition/kiv_history_decoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/trace.h"

namespace kivUtilities {

namespace {

constexpr size_t kRecordAreaSize = CKivHistoryDecoder::kBlockSize - CKivHistoryDecoder::kRecordAreaOffset;
constexpr int64_t kCorrectionLimit = int64_t{1} << 62;

// Rounds toward minus infinity where plain division truncates: floorDiv(-1, 12) is -1, not 0,
// which puts month 0 into the year before.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Days from 1970-01-01 to the first of a month of the proleptic Gregorian calendar
// (month 1 to 12).
int64_t daysToMonthStart(int64_t year, int64_t month) {
    // Years are counted from March, so a leap day falls at the end of a year. January 1970 becomes
    // year 1969 with era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool byTime(const CKivAbstractHistoryEntry* a, const CKivAbstractHistoryEntry* b) {
    return a->correctedTime < b->correctedTime;
}

}  // namespace

// Only the month needs normalising, as month lengths differ; the other fields roll over by plain
// addition. Month 13 has monthIndex 12 and becomes month 1 of the next year.
int64_t CKivHistoryDecoder::utcTime(int64_t year, int64_t month, int64_t day, int64_t hours, int64_t minutes,
                                    int64_t seconds) {
    const int64_t monthIndex = month - 1;
    const int64_t normalYear = year + floorDiv(monthIndex, 12);
    const int64_t normalMonth = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = daysToMonthStart(normalYear, normalMonth) + day - 1;
    return days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

int64_t CKivHistoryDecoder::driftCorrection(int64_t hoursElapsed, double drift) {
    // 48 hours at 0.6 s per hour give 28.8, returned as 28.
    const double correction = static_cast<double>(hoursElapsed) * drift;
    // A drift that is not a number corrects nothing; one beyond any clock is held at the
    // limit instead of overflowing the conversion.
    if (std::isnan(correction)) return 0;
    if (correction >= static_cast<double>(kCorrectionLimit)) return kCorrectionLimit;
    if (correction <= -static_cast<double>(kCorrectionLimit)) return -kCorrectionLimit;
    return static_cast<int64_t>(correction);
}

bool CKivHistoryDecoder::decode(const uint8_t* block, double drift) {
    const int64_t baseDay = block[0];
    const int64_t baseMonth = block[1];
    const int64_t baseYear = block[2] | (block[3] << 8);
    size_t position = kRecordAreaOffset;
    size_t remaining = kRecordAreaSize;
    // position + remaining stays kBlockSize. A tail of fewer than 4 bytes cannot hold a header and
    // is ignored.
    while (remaining >= 4) {
        const uint32_t header = static_cast<uint32_t>(block[position]) | (static_cast<uint32_t>(block[position + 1]) << 8) |
                                (static_cast<uint32_t>(block[position + 2]) << 16) |
                                (static_cast<uint32_t>(block[position + 3]) << 24);
        const int64_t seconds = header & 0x3F;
        const int64_t minutes = (header >> 6) & 0x3F;
        const int64_t hours = (header >> 12) & 0x1F;
        const int64_t days = (header >> 17) & 0xFFF;
        const uint32_t type = header >> 29;

        std::unique_ptr<CKivAbstractHistoryEntry> entry;
        if (type == CKivAbstractHistoryEntry::kObjectEntry)
            entry = std::make_unique<CKivHistoryEntryObject>();
        else if (type == CKivAbstractHistoryEntry::kSystemEntry)
            entry = std::make_unique<CKivHistoryEntrySystem>();
        else
            return true;  // the rest of the block holds no records
        entry->deviceTime = utcTime(baseYear, baseMonth, baseDay, hours, minutes, seconds) + days * 86400;
        // Minutes and seconds do not count toward the drift: 2 days and 5 hours are 53 hours,
        // which at 0.5 s per hour take 26 s off the device time.
        entry->correctedTime = entry->deviceTime - driftCorrection(days * 24 + hours, drift);

        // The entry gets everything up to the block's end, because the length of a record is known
        // only once its flags are read.
        const ByteArray record(block + position, block + kBlockSize);
        const int32_t used = entry->decode(record);
        if (used <= 0) {
            KIV_TRACE(trace::kError, "kivUtilities::CKivHistoryDecoder::decode",
                      "Decoding history entry failed; entryType = " + std::to_string(type));
            return false;
        }
        remaining -= static_cast<size_t>(used);
        position += static_cast<size_t>(used);
        // The position has already moved on, so a rejected entry is dropped and the loop continues
        // with the next record.
        if (entryFilter && !entryFilter(*entry)) continue;
        addEntry(std::move(entry));
    }
    return true;
}

void CKivHistoryDecoder::addEntry(std::unique_ptr<CKivAbstractHistoryEntry> entry) {
    // Taken before the move empties entry. The object keeps its heap address when entries grows or
    // is sorted, so the filed pointer stays valid.
    CKivAbstractHistoryEntry* stored = entry.get();
    entries.push_back(std::move(entry));
    fileUnderKey(stored->entryType() == CKivAbstractHistoryEntry::kObjectEntry ? objectEntries : systemEntries, stored);
}

void CKivHistoryDecoder::fileUnderKey(std::map<uint8_t, EntryList>& lists, CKivAbstractHistoryEntry* entry) {
    lists[entry->storeKey()].push_back(entry);
}

void CKivHistoryDecoder::sortByTime() {
    if (sorted) return;
    // A stable sort keeps entries with equal times in decoding order.
    for (auto& list : objectEntries) std::stable_sort(list.second.begin(), list.second.end(), byTime);
    for (auto& list : systemEntries) std::stable_sort(list.second.begin(), list.second.end(), byTime);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::unique_ptr<CKivAbstractHistoryEntry>& a,
                        const std::unique_ptr<CKivAbstractHistoryEntry>& b) { return byTime(a.get(), b.get()); });
    sorted = true;
}

std::vector<uint8_t> CKivHistoryDecoder::objectNumbers() const {
    std::vector<uint8_t> numbers;
    for (const auto& list : objectEntries) numbers.push_back(list.first);
    return numbers;
}

const CKivHistoryDecoder::EntryList& CKivHistoryDecoder::entriesOf(uint8_t objectNumber) {
    static const EntryList kNoEntries;
    sortByTime();
    // operator[] would insert an empty list here and make objectNumbers report an object without
    // entries.
    const auto found = objectEntries.find(objectNumber);
    return found == objectEntries.end() ? kNoEntries : found->second;
}

}  // namespace kivUtilities
