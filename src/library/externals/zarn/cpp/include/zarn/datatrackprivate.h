// DataTrackPrivate<T>: the track of one data source: its stream, index, cursors, reader
// and the writing operations. Samples are appended to the stream back to back and
// counted in the index; a stored track is read back through the index.
// No lock: a track is used by one thread at a time, with the rest of its file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "private/objectprivate.h"
#include "zarn/cursor.h"
#include "zarn/datasourceid.h"
#include "zarn/datatrackindex.h"
#include "zarn/trackreader.h"

namespace ruk {
namespace zarn {

class FileStream;

// The sample types of DATA_IO and DATA_SPECTRUM tracks: such tracks exist with their
// stream but are neither written nor read.
class IOData {};
class SpectrumData {};

class DataTrackPrivateInterface : public ObjectPrivate {
public:
    DataTrackPrivateInterface() { setName("ruk::zarn::DataTrack"); }
    ~DataTrackPrivateInterface() override = default;

    const DataSourceId& dataSourceId() const { return sourceId; }
    void setDataSourceId(const DataSourceId& id) { sourceId = id; }
    const std::shared_ptr<DataTrackIndex>& index() const { return trackIndex; }
    void setIndex(std::shared_ptr<DataTrackIndex> index) { trackIndex = std::move(index); }

    // True once the track holds bytes that its index does not describe (a partly written
    // sample that could not be cut off, or a stored track that disagrees with its
    // index). Writes are refused from then on, and a save must report the track.
    bool hasFailed() const { return failed; }

protected:
    void markFailed() { failed = true; }

private:
    DataSourceId sourceId;
    std::shared_ptr<DataTrackIndex> trackIndex;
    bool failed = false;
};

template <class T>
class DataTrackPrivate : public DataTrackPrivateInterface {
public:
    using SampleCheck = std::function<bool(const T&)>;

    // The stream belongs to the file's stream manager and outlives the track.
    explicit DataTrackPrivate(FileStream* stream);
    ~DataTrackPrivate() override = default;

    bool write(const T& sample);
    // Turns a track that was set up for reading into one that appends at its end.
    bool setupWriting();
    // Positions a freshly loaded track at its start and buffers its first window.
    bool setupReading();

    void setSampleCheck(SampleCheck check) { sampleCheck = std::move(check); }

    bool isWriting() const { return writing; }
    const Cursor<uint64_t>& trackPosition() const { return *trackCursor; }
    const Cursor<uint32_t>& bufferPosition() const { return *bufferCursor; }
    const TrackReader<T>& trackReader() const { return reader; }
    FileStream* stream() const { return trackStream; }

private:
    std::shared_ptr<Cursor<uint64_t>> trackCursor = std::make_shared<Cursor<uint64_t>>();
    std::shared_ptr<Cursor<uint32_t>> bufferCursor = std::make_shared<Cursor<uint32_t>>();
    FileStream* trackStream;
    TrackReader<T> reader{trackCursor, bufferCursor};
    SampleCheck sampleCheck;
    bool writing = true;
};

}  // namespace zarn
}  // namespace ruk
