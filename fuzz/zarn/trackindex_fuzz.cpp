// Every kind of track index parsed from arbitrary bytes, then asked for its last sample,
// its read window, the runs of ranges and the read instructions of a window. The first
// byte picks the kind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_samples.h"
#include "private/datatrackindexprivate.h"
#include "zarn/counterdata.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/trackreader.h"

using namespace ruk::zarn;

namespace {

using zarn_fuzz::check;

// Runs one index kind through parsing, queries and a save-and-reload. Sample must be the type that
// TrackReader reads with Index, and a refused parse ends the run early as a valid outcome.
template <class Index, class Sample>
void exercise(const std::string& bytes)
{
    auto index = std::make_shared<Index>();
    if (!index->parse(bytes)) {
        return;
    }
    const uint64_t last = index->lastSampleIndex();
    const uint32_t window = index->readWindow();
    check(window <= 65536);
    check(index->isEmpty() == (index->count() == 0));

    // Starts at, inside and just past the track, plus the largest value. If last is UINT64_MAX,
    // last + 1 wraps to 0 and merely repeats the first case.
    const uint64_t firsts[] = {0, last / 2, last, last + 1, UINT64_MAX};
    for (uint64_t first : firsts) {
        // Unsigned addition wraps, so a sum below first means overflow: UINT64_MAX with window 10
        // gives 9, and end is clamped to UINT64_MAX.
        const uint64_t end = first + window < first ? UINT64_MAX : first + window;
        const IndexEntryList runs = index->entriesForRange(first, end);
        check(runs.size() <= index->count());
        const std::vector<ReadInfo> infos = TrackReader<Sample>::fetchReadInfo(first, window, index);
        uint64_t covered = 0;
        for (size_t i = 0; i < infos.size(); ++i) {
            check(infos[i].entryCount > 0);
            // Neighbouring reads of equal entry size must arrive merged: sizes 4, 4, 8 have to
            // come as two instructions, not three.
            check(i == 0 || infos[i].entrySize != infos[i - 1].entrySize);
            covered += infos[i].entryCount;
        }
        check(covered <= window);
        // Results are ignored here because first may lie past the last sample; the calls only have
        // to return.
        Sample sample;
        index->resolve(sample, first);
        index->entryFor(first);
    }
    uint64_t bytesTotal = 0;
    index->indexedByteCount(bytesTotal);

    // What was loaded saves and loads again to the same runs.
    const std::unique_ptr<SerializableBase::Msg> message = index->newMessage();
    check(message != nullptr);
    Index again;
    check(again.parse(message->SerializeAsString()));
    check(again.count() == index->count());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        exercise<RawDataTrackIndex, RawData>(bytes);
        break;
    case 1:
        exercise<RawDataTesmarTrackIndex, RawDataTesmar>(bytes);
        break;
    case 2:
        exercise<HistoryDataTrackIndex, HistoryData>(bytes);
        break;
    case 3:
        exercise<CounterDataTrackIndex, CounterData>(bytes);
        break;
    default: {
        // No message is acceptable to this kind, so a successful parse is the failure.
        ObjectDataTrackIndex index;
        check(!index.parse(bytes));
        break;
    }
    }
    return 0;
}
