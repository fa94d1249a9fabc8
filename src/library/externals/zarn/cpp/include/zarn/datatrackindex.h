// DataTrackIndex: the run-length index of one data track. A track's samples stand back to
// back without separators; the index's runs say how many bytes each sample takes and
// carry what the sample messages do not (raw time base, history markers).
// No lock: an index is used with its track, by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ruk {
namespace zarn {

class DataSampleInterface;
class FileStream;

// One run: entryCount consecutive samples of entrySize bytes each, the first of which has
// the track-wide index `index`.
struct AbstractIndexEntry {
    uint64_t index = 0;
    uint32_t entrySize = 0;
    uint64_t entryCount = 0;
};

using IndexEntryList = std::vector<std::shared_ptr<AbstractIndexEntry>>;

class DataTrackIndex {
public:
    virtual ~DataTrackIndex() = default;

    // Writes the index message at the stream's current position.
    virtual bool save(FileStream& stream) const = 0;
    virtual bool load(FileStream& stream) = 0;
    // Counts one more sample whose `byteCount` bytes were appended to the track.
    virtual void extend(const DataSampleInterface& sample, uint32_t byteCount) = 0;
    // Puts into a sample read back what the index knows of the sample with that index.
    virtual void resolve(DataSampleInterface& sample, uint64_t sampleIndex) = 0;
    virtual bool isEmpty() const = 0;
    virtual uint32_t count() const = 0;
    // Index of the track's last sample (0 without a run); sets the read window.
    virtual uint64_t lastSampleIndex() = 0;
    virtual std::shared_ptr<AbstractIndexEntry> entryAt(uint32_t position) const = 0;
    virtual std::shared_ptr<AbstractIndexEntry> entryFor(uint64_t sampleIndex) const = 0;
    // The runs holding the samples first to end - 1, in list order.
    virtual IndexEntryList entriesForRange(uint64_t first, uint64_t end) const = 0;
    // Samples per buffer fill, as the last lastSampleIndex set it.
    virtual uint32_t readWindow() const = 0;

    // Total bytes of the samples the runs describe; false for an index that no track can
    // match: runs that do not follow each other from sample 0 without gap or overlap, or
    // a total beyond 64 bits.
    bool indexedByteCount(uint64_t& total) const;
};

}  // namespace zarn
}  // namespace ruk
