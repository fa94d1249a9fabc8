/*
 * Describes the samples of a track as runs, so that a reader can tell each sample's byte size, and
 * for some types its time or markers, without storing these per sample. After a sample is stored,
 * extend either grows the last run or opens a new one through addRun, which also notes whether the
 * runs are still in order. On reading, lastSampleIndex sizes the read window first,
 * entriesForRange names the runs to read, and resolve gives a sample the values that its run
 * holds. The toMessage and fromMessage methods carry the runs to and from their protobuf form.
 */
#include "private/datatrackindexprivate.h"

#include <algorithm>
#include <limits>

#include "zarn/historydata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

// Longest distance between the first two samples of a run that the cast to the 32-bit
// sampleDuration keeps whole.
constexpr uint64_t kMaxDuration = std::numeric_limits<uint32_t>::max();

// Stops at the largest value instead of wrapping. A wrapped run end would look small, and addRun
// would take an overlapping run for an ordered one.
uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Whether the run holds the sample, without overflowing index + entryCount.
bool holds(const AbstractIndexEntry& run, uint64_t sampleIndex)
{
    // The first test must stay in front: for a sample before the run the subtraction would wrap. A
    // run at index 10 with 5 entries holds 10 to 14.
    return sampleIndex >= run.index && sampleIndex - run.index < run.entryCount;
}

// One past the run's last sample, which is also where the next run has to begin.
uint64_t runEnd(const AbstractIndexEntry& run)
{
    return saturatingAdd(run.index, run.entryCount);
}

// values * 1000 / duration, computed wide so that neither step wraps; duration > 0.
uint32_t derivedRate(uint32_t valueCount, uint32_t duration)
{
    // 500 values over a duration of 250 give 2000; a fraction is cut off.
    const uint64_t rate = static_cast<uint64_t>(valueCount) * 1000u / duration;
    // A short duration can push the rate past 32 bits: 4294968 values over a duration of 1 give
    // 4294968000, which is clamped to 4294967295.
    return static_cast<uint32_t>(std::min<uint64_t>(rate, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

// Sums the bytes of the runs, which setupWriting compares with the stored size before it appends.
// Runs of 3 samples of 10 bytes at index 0 and 2 samples of 12 bytes at index 3 give 54. An empty
// index gives 0 and true. On false, total holds only a partial sum and must not be used.
bool DataTrackIndex::indexedByteCount(uint64_t& total) const
{
    total = 0;
    const uint32_t runs = count();
    uint64_t nextSample = 0;
    for (uint32_t i = 0; i < runs; ++i) {
        // entryAt gives null only from the end of the list on, and i stays below count(), so the
        // pointer can be used unchecked.
        const std::shared_ptr<AbstractIndexEntry> run = entryAt(i);
        // Where a sample stands in the track follows from the runs before it only when
        // each run begins where the one before it ended.
        if (run->index != nextSample || run->entryCount > std::numeric_limits<uint64_t>::max() - nextSample) {
            return false;
        }
        nextSample += run->entryCount;
        // An entry size of 0 would divide by zero in the overflow test; such a run simply adds no
        // bytes.
        if (run->entrySize != 0 && run->entryCount > std::numeric_limits<uint64_t>::max() / run->entrySize) {
            return false;
        }
        const uint64_t bytes = run->entryCount * run->entrySize;
        if (total > std::numeric_limits<uint64_t>::max() - bytes) {
            return false;
        }
        total += bytes;
    }
    return true;
}

// ---- run types ----------------------------------------------------------------------

bool RawDataIndexEntry::toMessage(Zarn::RawDataTrackIndex_Info& info) const
{
    // The fields of this run type are set only once the part common to the run types has gone
    // through.
    if (!runToMessage(info)) {
        return false;
    }
    info.set_samplerate(sampleRate);
    info.set_starttimestamp(startTimestamp);
    info.set_sampleduration(sampleDuration);
    return true;
}

bool RawDataIndexEntry::fromMessage(const Zarn::RawDataTrackIndex_Info& info)
{
    // A run of one sample has no duration yet, and a time stamp or a rate of 0 is what a
    // caller may well have written; only a longer run without a duration cannot place
    // its samples in time.
    if (info.entrycount() > 1 && info.sampleduration() == 0) {
        return false;
    }
    // The three members below keep their old values when either check fails.
    if (!runFromMessage(info)) {
        return false;
    }
    sampleRate = info.samplerate();
    startTimestamp = info.starttimestamp();
    sampleDuration = info.sampleduration();
    return true;
}

bool HistoryDataIndexEntry::toMessage(Zarn::HistoryDataTrackIndex_Info& info) const
{
    if (!runToMessage(info)) {
        return false;
    }
    info.set_parameterchanged(parameterChanged);
    info.set_baselinechanged(baselineChanged);
    return true;
}

bool HistoryDataIndexEntry::fromMessage(const Zarn::HistoryDataTrackIndex_Info& info)
{
    if (!runFromMessage(info)) {
        return false;
    }
    parameterChanged = info.parameterchanged();
    baselineChanged = info.baselinechanged();
    return true;
}

bool CounterDataIndexEntry::toMessage(Zarn::CounterDataTrackIndex_Info& info) const
{
    // A counter run has no fields of its own, so the common part is the whole message.
    return runToMessage(info);
}

bool CounterDataIndexEntry::fromMessage(const Zarn::CounterDataTrackIndex_Info& info)
{
    return runFromMessage(info);
}

bool ObjectDataIndexEntry::toMessage(Zarn::ObjectDataTrackIndex_Info& info) const
{
    if (!runToMessage(info)) {
        return false;
    }
    info.set_baseline(baseline);
    return true;
}

bool ObjectDataIndexEntry::fromMessage(const Zarn::ObjectDataTrackIndex_Info& info)
{
    if (!runFromMessage(info)) {
        return false;
    }
    baseline = info.baseline();
    return true;
}

// ---- operations common to every index -----------------------------------------------

template <class Entry, class Msg>
uint32_t DataTrackIndexProxy<Entry, Msg>::count() const
{
    // Positions are 32-bit, so the count is clamped rather than cut to its low bits.
    return static_cast<uint32_t>(std::min<size_t>(this->items().size(), std::numeric_limits<uint32_t>::max()));
}

// Gives the index of the last sample and, as a side effect, sets window, so it has to run before
// the read window is used. The result is 0 both for an empty index and for a single sample;
// callers tell these apart with isEmpty. The entry counts are summed, so the result is right only
// for runs that follow each other without a gap.
template <class Entry, class Msg>
uint64_t DataTrackIndexProxy<Entry, Msg>::lastSampleIndex()
{
    const auto& runs = this->items();
    // An empty index returns early and leaves window as it was.
    if (runs.empty()) {
        return 0;
    }
    uint64_t total = 0;
    uint64_t windowSamples = 0;
    if (runs.size() == 1) {
        const Entry& run = *runs.front();
        total = run.entryCount;
        windowSamples = run.entrySize == 0 ? kWindowForZeroSize : kReadWindowBytes / run.entrySize;
    } else {
        int64_t mean = 0;
        int64_t k = 0;
        for (const std::shared_ptr<Entry>& run : runs) {
            ++k;
            // Running integer mean of the entry sizes, which needs no large sum. Sizes 10 and 21
            // give 10, then 10 + 11 / 2 = 15. Each run weighs the same, however many samples it
            // has.
            mean += (static_cast<int64_t>(run->entrySize) - mean) / k;
            total = saturatingAdd(total, run->entryCount);
        }
        windowSamples = mean <= 0 ? kWindowForZeroSize : kReadWindowBytes / static_cast<uint64_t>(mean);
    }
    // The window is held to the number of indexed samples, so a short track does not get a buffer
    // larger than itself.
    windowSamples = std::min<uint64_t>({windowSamples, total, kMaxReadWindow});
    window = static_cast<uint32_t>(windowSamples);
    return total == 0 ? 0 : total - 1;
}

template <class Entry, class Msg>
std::shared_ptr<AbstractIndexEntry> DataTrackIndexProxy<Entry, Msg>::entryAt(uint32_t position) const
{
    if (position >= this->items().size()) {
        return nullptr;
    }
    return this->items()[position];
}

// Binary search that needs the runs sorted by index. upper_bound finds the first run that begins
// after the sample, so only the run before it can hold the sample. With runs at 0, 5 and 9, sample
// 7 leads to the run at 5, which must have at least 3 entries. The size of the list means not
// found.
template <class Entry, class Msg>
size_t DataTrackIndexProxy<Entry, Msg>::searchRun(uint64_t sampleIndex) const
{
    const auto& runs = this->items();
    auto after = std::upper_bound(runs.begin(), runs.end(), sampleIndex,
                                  [](uint64_t sample, const std::shared_ptr<Entry>& run) { return sample < run->index; });
    if (after == runs.begin() || !holds(**(after - 1), sampleIndex)) {
        return runs.size();
    }
    return static_cast<size_t>(after - 1 - runs.begin());
}

template <class Entry, class Msg>
std::shared_ptr<Entry> DataTrackIndexProxy<Entry, Msg>::runFor(uint64_t sampleIndex) const
{
    const auto& runs = this->items();
    if (runs.empty()) {
        return nullptr;
    }
    // A single run is returned for any sample index, without a check against its bounds. Null
    // therefore comes only from an empty list or from one with several runs.
    if (runs.size() == 1) {
        return runs.front();
    }
    // Every sample read is resolved through here: walking the runs would cost a window
    // of many short runs (jittering time stamps) seconds per fill.
    if (searchable()) {
        const size_t position = searchRun(sampleIndex);
        return position < runs.size() ? runs[position] : nullptr;
    }
    // Without order each run has to be tested, and the first one in list order that holds the
    // sample wins.
    for (const std::shared_ptr<Entry>& run : runs) {
        if (holds(*run, sampleIndex)) {
            return run;
        }
    }
    return nullptr;
}

template <class Entry, class Msg>
std::shared_ptr<AbstractIndexEntry> DataTrackIndexProxy<Entry, Msg>::entryFor(uint64_t sampleIndex) const
{
    return runFor(sampleIndex);
}

// Collects the runs that cover the samples from first up to, but not including, end. They are
// returned whole, and fetchReadInfo trims them to the range. A lone run is returned unchecked.
// With several runs, a range whose start no run holds gives an empty list.
template <class Entry, class Msg>
IndexEntryList DataTrackIndexProxy<Entry, Msg>::entriesForRange(uint64_t first, uint64_t end) const
{
    IndexEntryList result;
    const auto& runs = this->items();
    if (runs.empty()) {
        return result;
    }
    if (runs.size() == 1) {
        result.push_back(runs.front());
        return result;
    }
    uint64_t position = first;
    // In a searchable list no run before the one holding `first` holds any later sample.
    const size_t start = searchable() ? searchRun(first) : 0;
    // Each hit moves position to the end of that run, so the next run must hold exactly that
    // sample. For runs 0-4, 5-8 and 9-11 and the range 3 to 7, the first hit moves position to 5
    // and the second to 9, which ends the loop. In an ordered list a gap means no further hits,
    // and the reader notices this by counting the samples covered.
    for (size_t i = start; i < runs.size(); ++i) {
        const std::shared_ptr<Entry>& run = runs[i];
        if (!holds(*run, position)) {
            continue;
        }
        result.push_back(run);
        position = runEnd(*run);
        if (position >= end) {
            break;
        }
    }
    return result;
}

template <class Entry, class Msg>
std::shared_ptr<Entry> DataTrackIndexProxy<Entry, Msg>::addRun(std::shared_ptr<Entry> run)
{
    // Start indexes are unique: a second run with the same start is not added, and the caller gets
    // null.
    if (!runIndexes.insert(run->index).second) {
        return nullptr;
    }
    // Only the last run grows, so a run that starts behind the end of the one before it
    // keeps the list ordered for good.
    const Entry* previous = lastRun();
    if (previous != nullptr && run->index < runEnd(*previous)) {
        ordered = false;
    }
    // Must come after the order check, since from here on the new run is itself the last one.
    this->append(run);
    ++addedRuns;
    return run;
}

// A new run starts where the last one ends, so runs opened by extend leave no gaps, as
// indexedByteCount demands.
template <class Entry, class Msg>
uint64_t DataTrackIndexProxy<Entry, Msg>::nextRunIndex() const
{
    const Entry* last = lastRun();
    return last == nullptr ? 0 : runEnd(*last);
}

template <class Entry, class Msg>
template <class Message>
bool DataTrackIndexProxy<Entry, Msg>::runsToMessage(Message& message, const char* function,
                                                    const char* failure) const
{
    // The entry is added to the message before it is filled, so on failure the message keeps a
    // partial list and should be dropped.
    for (const std::shared_ptr<Entry>& run : this->items()) {
        if (!run->toMessage(*message.add_info())) {
            ZARN_TRACE(kTraceError, function) << failure;
            return false;
        }
    }
    return true;
}

template <class Entry, class Msg>
template <class Message>
bool DataTrackIndexProxy<Entry, Msg>::runsFromMessage(const Message& message, const char* function,
                                                      const char* failure)
{
    // Loaded runs are added to those already held, and the ones read before a failure stay. A run
    // whose start index is taken is left out without failing the load.
    for (const auto& info : message.info()) {
        std::shared_ptr<Entry> run = std::make_shared<Entry>();
        if (!run->fromMessage(info)) {
            ZARN_TRACE(kTraceError, function) << failure;
            return false;
        }
        addRun(std::move(run));
    }
    return true;
}

// The member templates are defined in this source file, so each index type needs its instance here
// to link.
template class DataTrackIndexProxy<RawDataIndexEntry, Zarn::RawDataTrackIndex>;
template class DataTrackIndexProxy<HistoryDataIndexEntry, Zarn::HistoryDataTrackIndex>;
template class DataTrackIndexProxy<CounterDataIndexEntry, Zarn::CounterDataTrackIndex>;
template class DataTrackIndexProxy<ObjectDataIndexEntry, Zarn::ObjectDataTrackIndex>;

// ---- raw and Tesmar raw -------------------------------------------------------------

bool RawDataTrackIndex::continuesTimeBase(const RawDataIndexEntry& run, uint64_t timestamp)
{
    if (run.entryCount == 1) {
        // The second sample fixes the duration: it must lie after the first, and the
        // distance must fit the run's 32-bit duration.
        return timestamp > run.startTimestamp && timestamp - run.startTimestamp <= kMaxDuration;
    }
    // The division tests the product and the sum below for overflow before they are computed, and
    // the zero test in front protects the division.
    if (run.sampleDuration == 0
        || run.entryCount > (std::numeric_limits<uint64_t>::max() - run.startTimestamp) / run.sampleDuration) {
        return false;
    }
    // Only an exact match continues the run: with start 1000, duration 10 and 3 entries the next
    // time stamp must be 1030. At 1031 a new run begins.
    return timestamp == run.startTimestamp + run.entryCount * run.sampleDuration;
}

// Starts a run with one sample. Its duration is left for extend to set, because it takes a second
// sample to know it.
void RawDataTrackIndex::openRun(uint32_t byteCount, uint32_t sampleRate, uint64_t timestamp)
{
    std::shared_ptr<RawDataIndexEntry> run = std::make_shared<RawDataIndexEntry>();
    run->index = nextRunIndex();
    run->entrySize = byteCount;
    run->entryCount = 1;
    run->sampleRate = sampleRate;
    run->startTimestamp = timestamp;
    addRun(std::move(run));
}

void RawDataTrackIndex::extend(const DataSampleInterface& sample, uint32_t byteCount)
{
    // Samples of another type and empty ones leave the index unchanged, with no error.
    const RawData* raw = dynamic_cast<const RawData*>(&sample);
    if (raw == nullptr || byteCount == 0) {
        return;
    }
    RawDataIndexEntry* last = lastRun();
    // A sample stays in the run only when the run describes it exactly: same byte size,
    // the next time stamp of the run's time base and the rate the run's first sample gave.
    // After a load the first sample of the last run is unknown, so a new run begins.
    if (last != nullptr && firstSampleKnown && last->entrySize == byteCount
        && raw->sampleRate() == firstSample.sampleRate() && continuesTimeBase(*last, raw->timestamp())) {
        // The second sample settles the run's time base, and this must happen before the count
        // goes up. A first sample without a rate gets a derived one: 500 values at time stamp 1000
        // and a next sample at 1250 give duration 250 and rate 2000. The run's rate can then
        // differ from what its samples say, which is why new samples are compared with firstSample
        // and not with the run.
        if (last->entryCount == 1) {
            last->sampleDuration = static_cast<uint32_t>(raw->timestamp() - last->startTimestamp);
            last->sampleRate = firstSample.sampleRate() != 0
                ? firstSample.sampleRate()
                : derivedRate(firstSample.size(), last->sampleDuration);
        }
        ++last->entryCount;
        return;
    }
    openRun(byteCount, raw->sampleRate(), raw->timestamp());
    // Kept while the run grows: its rate is what later samples must match, and its size feeds the
    // derived rate.
    firstSample = *raw;
    firstSampleKnown = true;
}

// Fills in time stamp and rate from the run, for both raw sample types. The reader calls it before
// it parses the sample's bytes. If no run is found, the sample is left as it is and only a warning
// is traced.
void RawDataTrackIndex::resolve(DataSampleInterface& sample, uint64_t sampleIndex)
{
    const std::shared_ptr<RawDataIndexEntry> run = runFor(sampleIndex);
    if (!run) {
        ZARN_TRACE_WARNING("ruk::zarn::RawDataTrackIndex::resolve")
            << "Resolving raw data data sample with out of indexed bounds sample index failed.";
        return;
    }
    // With a run at index 10, start 1000 and duration 5, sample 12 gets 1010. The first sample of
    // a run gets the start itself, so a run of one needs no duration.
    const uint64_t timestamp = run->startTimestamp + (sampleIndex - run->index) * run->sampleDuration;
    if (RawData* raw = dynamic_cast<RawData*>(&sample)) {
        raw->timestamp(timestamp);
        raw->sampleRate(run->sampleRate);
    } else if (RawDataTesmar* tesmar = dynamic_cast<RawDataTesmar*>(&sample)) {
        tesmar->timestamp(timestamp);
        tesmar->sampleRate(run->sampleRate);
    }
}

bool RawDataTrackIndex::toMessage(Zarn::RawDataTrackIndex& message) const
{
    return runsToMessage(message, "ruk::zarn::RawDataTrackIndex::toMessage",
                         "Failed to serialize Raw data track index.");
}

bool RawDataTrackIndex::fromMessage(const Zarn::RawDataTrackIndex& message)
{
    // Loaded runs do not bring their first sample along; a firstSample from earlier writes must
    // not be compared with them.
    firstSampleKnown = false;
    return runsFromMessage(message, "ruk::zarn::RawDataTrackIndex::fromMessage",
                           "Failed to deserialize Raw data track index.");
}

void RawDataTesmarTrackIndex::extend(const DataSampleInterface& sample, uint32_t byteCount)
{
    const RawDataTesmar* tesmar = dynamic_cast<const RawDataTesmar*>(&sample);
    if (tesmar == nullptr || byteCount == 0) {
        return;
    }
    // The rate is stored as given and not derived, so the run itself is enough to compare with.
    // Unlike raw data, a last run that was loaded can therefore go on growing.
    RawDataIndexEntry* last = lastRun();
    if (last != nullptr && last->entrySize == byteCount && tesmar->sampleRate() == last->sampleRate
        && continuesTimeBase(*last, tesmar->timestamp())) {
        if (last->entryCount == 1) {
            last->sampleDuration = static_cast<uint32_t>(tesmar->timestamp() - last->startTimestamp);
        }
        ++last->entryCount;
        return;
    }
    openRun(byteCount, tesmar->sampleRate(), tesmar->timestamp());
}

// ---- history ------------------------------------------------------------------------

void HistoryDataTrackIndex::extend(const DataSampleInterface& sample, uint32_t byteCount)
{
    const HistoryData* history = dynamic_cast<const HistoryData*>(&sample);
    if (history == nullptr || byteCount == 0) {
        return;
    }
    const bool parameterChanged = history->parameterChanged();
    const bool baselineChanged = history->baselineChanged();
    HistoryDataIndexEntry* last = lastRun();
    // A set marker opens a new run even when the size is the same, so markers belong to a run's
    // first sample. If only sample 4 of equal-sized samples has a marker, the runs start at 0 and
    // 4, and sample 5 joins the second.
    if (last != nullptr && !parameterChanged && !baselineChanged && last->entrySize == byteCount) {
        ++last->entryCount;
        return;
    }
    std::shared_ptr<HistoryDataIndexEntry> run = std::make_shared<HistoryDataIndexEntry>();
    run->index = nextRunIndex();
    run->entrySize = byteCount;
    run->entryCount = 1;
    run->parameterChanged = parameterChanged;
    run->baselineChanged = baselineChanged;
    addRun(std::move(run));
}

void HistoryDataTrackIndex::resolve(DataSampleInterface& sample, uint64_t sampleIndex)
{
    const std::shared_ptr<HistoryDataIndexEntry> run = runFor(sampleIndex);
    if (!run) {
        ZARN_TRACE_WARNING("ruk::zarn::HistoryDataTrackIndex::resolve")
            << "Resolving history data sample with out of indexed bounds sample index failed.";
        return;
    }
    // Later samples of the run were added without markers, so the run's flags must not be given to
    // them.
    if (sampleIndex != run->index) {
        return;
    }
    if (HistoryData* history = dynamic_cast<HistoryData*>(&sample)) {
        history->setMarkers(run->parameterChanged, run->baselineChanged);
    }
}

bool HistoryDataTrackIndex::toMessage(Zarn::HistoryDataTrackIndex& message) const
{
    return runsToMessage(message, "ruk::zarn::HistoryDataTrackIndex::toMessage",
                         "Failed to serialize History data track index.");
}

bool HistoryDataTrackIndex::fromMessage(const Zarn::HistoryDataTrackIndex& message)
{
    return runsFromMessage(message, "ruk::zarn::HistoryDataTrackIndex::fromMessage",
                           "Failed to deserialize History data track index.");
}

// ---- counter and object -------------------------------------------------------------

void CounterDataTrackIndex::extend(const DataSampleInterface&, uint32_t byteCount)
{
    // The byte size alone decides the run here: sizes 2, 2 and 3 give a run of two samples and a
    // run of one.
    if (byteCount == 0) {
        return;
    }
    CounterDataIndexEntry* last = lastRun();
    // Varints make counter samples grow: a new size opens a new run.
    if (last != nullptr && last->entrySize == byteCount) {
        ++last->entryCount;
        return;
    }
    std::shared_ptr<CounterDataIndexEntry> run = std::make_shared<CounterDataIndexEntry>();
    run->index = nextRunIndex();
    run->entrySize = byteCount;
    run->entryCount = 1;
    addRun(std::move(run));
}

bool CounterDataTrackIndex::toMessage(Zarn::CounterDataTrackIndex& message) const
{
    return runsToMessage(message, "ruk::zarn::CounterDataTrackIndex::toMessage",
                         "Failed to serialize Counter data track index.");
}

// After a load, extend can go on growing the last run, since it compares nothing but the entry
// size.
bool CounterDataTrackIndex::fromMessage(const Zarn::CounterDataTrackIndex& message)
{
    return runsFromMessage(message, "ruk::zarn::CounterDataTrackIndex::fromMessage",
                           "Failed to deserialize Counter data track index.");
}

// Each run's own toMessage adds the baseline, and the first run that fails ends the conversion.
bool ObjectDataTrackIndex::toMessage(Zarn::ObjectDataTrackIndex& message) const
{
    return runsToMessage(message, "ruk::zarn::ObjectDataTrackIndex::toMessage",
                         "Failed to serialize Object data track index.");
}

}  // namespace zarn
}  // namespace ruk
