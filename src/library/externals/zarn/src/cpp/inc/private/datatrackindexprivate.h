// The track indexes of the five kinds of sample track and their run types. Each index is
// a list of runs: consecutive samples of one byte size that share what the kind keeps
// outside the samples (raw time base, history markers). A run never mixes sizes, so every
// sample is cut at its true size when read. No lock: used with its track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "CounterDataTrackIndex.pb.h"
#include "HistoryDataTrackIndex.pb.h"
#include "ObjectDataTrackIndex.pb.h"
#include "RawDataTrackIndex.pb.h"
#include "zarn/collection.h"
#include "zarn/datatrackindex.h"
#include "zarn/rawdata.h"

namespace ruk {
namespace zarn {

// A run together with its conversion to and from the index message's Info element.
template <class Info>
class SerializableIndexEntry : public AbstractIndexEntry, public Serializable<Info> {
public:
    using Serializable<Info>::toMessage;
    using Serializable<Info>::fromMessage;

protected:
    bool runToMessage(Info& info) const
    {
        if (entrySize == 0 || entryCount == 0) {
            return false;
        }
        info.set_index(index);
        info.set_entrysize(static_cast<decltype(info.entrysize())>(entrySize));
        info.set_entrycount(entryCount);
        return true;
    }

    bool runFromMessage(const Info& info)
    {
        // The counter index stores its unsigned size through a signed field unchanged.
        const uint32_t size = static_cast<uint32_t>(info.entrysize());
        if (size == 0 || info.entrycount() == 0) {
            return false;
        }
        index = info.index();
        entrySize = size;
        entryCount = info.entrycount();
        return true;
    }
};

class RawDataIndexEntry : public SerializableIndexEntry<Zarn::RawDataTrackIndex_Info> {
public:
    uint32_t sampleRate = 0;
    uint64_t startTimestamp = 0;
    // 0 until the run has a second sample.
    uint32_t sampleDuration = 0;

    bool toMessage(Zarn::RawDataTrackIndex_Info& info) const override;
    bool fromMessage(const Zarn::RawDataTrackIndex_Info& info) override;
};

class HistoryDataIndexEntry : public SerializableIndexEntry<Zarn::HistoryDataTrackIndex_Info> {
public:
    bool parameterChanged = false;
    bool baselineChanged = false;

    bool toMessage(Zarn::HistoryDataTrackIndex_Info& info) const override;
    bool fromMessage(const Zarn::HistoryDataTrackIndex_Info& info) override;
};

class CounterDataIndexEntry : public SerializableIndexEntry<Zarn::CounterDataTrackIndex_Info> {
public:
    bool toMessage(Zarn::CounterDataTrackIndex_Info& info) const override;
    bool fromMessage(const Zarn::CounterDataTrackIndex_Info& info) override;
};

class ObjectDataIndexEntry : public SerializableIndexEntry<Zarn::ObjectDataTrackIndex_Info> {
public:
    float baseline = 0.0f;

    bool toMessage(Zarn::ObjectDataTrackIndex_Info& info) const override;
    bool fromMessage(const Zarn::ObjectDataTrackIndex_Info& info) override;
};

// The operations that are the same for every kind of index.
template <class Entry, class Msg>
class DataTrackIndexProxy : public DataTrackIndex, public Collection<Entry, Msg> {
public:
    // Bytes of sample data one buffer fill aims at, and the most samples it may take,
    // whatever an index claims, so that no index makes the reader allocate without bound.
    static constexpr uint64_t kReadWindowBytes = 16777216;
    static constexpr uint32_t kMaxReadWindow = 65536;
    static constexpr uint32_t kWindowForZeroSize = 1024;

    bool save(FileStream& stream) const override { return SerializableBase::save(stream); }
    bool load(FileStream& stream) override { return this->loadStream(stream); }
    bool isEmpty() const override { return this->items().empty(); }
    uint32_t count() const override;
    uint64_t lastSampleIndex() override;
    std::shared_ptr<AbstractIndexEntry> entryAt(uint32_t position) const override;
    std::shared_ptr<AbstractIndexEntry> entryFor(uint64_t sampleIndex) const override;
    IndexEntryList entriesForRange(uint64_t first, uint64_t end) const override;
    uint32_t readWindow() const override { return window; }

protected:
    // Appends the run unless one with the same index is already listed (then dropped).
    std::shared_ptr<Entry> addRun(std::shared_ptr<Entry> run);
    Entry* lastRun() const { return this->items().empty() ? nullptr : this->items().back().get(); }
    // Where the run after the last one begins.
    uint64_t nextRunIndex() const;
    std::shared_ptr<Entry> runFor(uint64_t sampleIndex) const;
    // Whether the runs follow each other in list order without overlap, all added here,
    // so that the run holding a sample can be searched for instead of walked to.
    bool searchable() const { return ordered && addedRuns == this->items().size(); }
    // The list position of the run holding the sample in a searchable list, or the list
    // size when none does.
    size_t searchRun(uint64_t sampleIndex) const;

    // Builds the index message's runs; `kind` names the index in the failure trace.
    template <class Message>
    bool runsToMessage(Message& message, const char* function, const char* failure) const;
    template <class Message>
    bool runsFromMessage(const Message& message, const char* function, const char* failure);

private:
    uint32_t window = 0;
    std::unordered_set<uint64_t> runIndexes;
    bool ordered = true;
    size_t addedRuns = 0;
};

class RawDataTrackIndex : public DataTrackIndexProxy<RawDataIndexEntry, Zarn::RawDataTrackIndex> {
public:
    void extend(const DataSampleInterface& sample, uint32_t byteCount) override;
    void resolve(DataSampleInterface& sample, uint64_t sampleIndex) override;

    bool toMessage(Zarn::RawDataTrackIndex& message) const override;
    bool fromMessage(const Zarn::RawDataTrackIndex& message) override;

protected:
    // Whether a sample at `timestamp` is the next one of the run's time base.
    static bool continuesTimeBase(const RawDataIndexEntry& run, uint64_t timestamp);
    void openRun(uint32_t byteCount, uint32_t sampleRate, uint64_t timestamp);

private:
    // The first sample of the last run: its value count and rate give the run's rate.
    RawData firstSample;
    bool firstSampleKnown = false;
};

class RawDataTesmarTrackIndex : public RawDataTrackIndex {
public:
    void extend(const DataSampleInterface& sample, uint32_t byteCount) override;
};

class HistoryDataTrackIndex
    : public DataTrackIndexProxy<HistoryDataIndexEntry, Zarn::HistoryDataTrackIndex> {
public:
    void extend(const DataSampleInterface& sample, uint32_t byteCount) override;
    void resolve(DataSampleInterface& sample, uint64_t sampleIndex) override;

    bool toMessage(Zarn::HistoryDataTrackIndex& message) const override;
    bool fromMessage(const Zarn::HistoryDataTrackIndex& message) override;
};

class CounterDataTrackIndex
    : public DataTrackIndexProxy<CounterDataIndexEntry, Zarn::CounterDataTrackIndex> {
public:
    void extend(const DataSampleInterface& sample, uint32_t byteCount) override;
    void resolve(DataSampleInterface&, uint64_t) override {}

    bool toMessage(Zarn::CounterDataTrackIndex& message) const override;
    bool fromMessage(const Zarn::CounterDataTrackIndex& message) override;
};

// Object tracks record no run and cannot be loaded: what an object run should hold is
// not settled, so such a track is written but never read back.
class ObjectDataTrackIndex
    : public DataTrackIndexProxy<ObjectDataIndexEntry, Zarn::ObjectDataTrackIndex> {
public:
    void extend(const DataSampleInterface&, uint32_t) override {}
    void resolve(DataSampleInterface&, uint64_t) override {}

    bool toMessage(Zarn::ObjectDataTrackIndex& message) const override;
    bool fromMessage(const Zarn::ObjectDataTrackIndex&) override { return false; }
};

}  // namespace zarn
}  // namespace ruk
