#include "zarn/datatrackprivate.h"

#include <algorithm>
#include <limits>
#include <string>

#include "private/datatracknames.h"
#include "zarn/counterdata.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/objectdata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/serializable.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

// A read never takes more samples than this, whatever the index says.
constexpr uint64_t kMaxWindowSamples = 65536;

// Appends one sample and counts it in the index. A short write is cut back to where the
// sample began, so the track never holds bytes the index does not know; `damaged` is set
// when that cut failed.
bool appendSample(const DataSampleInterface& sample, FileStream& stream,
                  const std::shared_ptr<DataTrackIndex>& index, bool& damaged)
{
    damaged = false;
    std::string bytes;
    {
        const std::unique_ptr<SerializableBase::Msg> message = sample.serializable().newMessage();
        if (!message) {
            ZARN_TRACE_ERROR("ruk::zarn::DataSampleInterface::save")
                << "Failed to serialize sample to protobuf message.";
            return false;
        }
        bytes = message->SerializeAsString();
    }
    if (bytes.empty() || !index) {
        return false;
    }
    // Read instructions carry sizes as signed 32-bit values.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        ZARN_TRACE_ERROR("ruk::zarn::DataSampleInterface::save") << "Data sample is too large for a track.";
        return false;
    }
    const int64_t start = stream.position();
    const int64_t written = stream.write(bytes);
    if (written != static_cast<int64_t>(bytes.size())) {
        if (written != -1 || stream.position() != start) {
            damaged = start < 0 || !stream.truncate(start);
        }
        return false;
    }
    index->extend(sample, static_cast<uint32_t>(bytes.size()));
    return true;
}

}  // namespace

bool DataSampleInterface::save(FileStream& stream, const std::shared_ptr<DataTrackIndex>& index) const
{
    bool damaged = false;
    return appendSample(*this, stream, index, damaged);
}

// ---- DataTrackPrivate<T> ------------------------------------------------------------

template <class T>
DataTrackPrivate<T>::DataTrackPrivate(FileStream* stream)
    : trackStream(stream)
{
    // A stream that already holds samples stands at its start: the first write must
    // position at the end first, whether or not the track is ever set up for reading.
    writing = trackStream == nullptr || trackStream->size() <= 0;
}

template <class T>
bool DataTrackPrivate<T>::write(const T& sample)
{
    if (hasFailed()) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::write)
            << "The data track holds bytes that its index does not describe. Writing refused.";
        return false;
    }
    if (!writing && !setupWriting()) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::write) << "Failed to setup writing.";
        return false;
    }
    if (sampleCheck && !sampleCheck(sample)) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::write) << "Invalid data sample. Writing failed!";
        return false;
    }
    if (trackStream == nullptr) {
        return false;
    }
    bool damaged = false;
    const bool appended = appendSample(sample, *trackStream, index(), damaged);
    if (damaged) {
        markFailed();
        ZARN_TRACE_ERROR(DataTrackNames<T>::write)
            << "Failed to cut a partly written sample from the data track.";
    }
    return appended;
}

template <class T>
bool DataTrackPrivate<T>::setupWriting()
{
    reader.clear();
    trackCursor->reset();
    bufferCursor->position = 0;
    if (trackStream == nullptr || !trackStream->seek(FileStream::SeekEnd)) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::setupWriting) << "Failed to seek the end of the data track file.";
        return false;
    }
    // Appending is only sound when the index describes every stored byte; otherwise
    // new samples would be counted at places where they do not stand.
    if (index()) {
        uint64_t indexedBytes = 0;
        const int64_t storedBytes = trackStream->position();
        if (!index()->indexedByteCount(indexedBytes) || storedBytes < 0
            || static_cast<uint64_t>(storedBytes) != indexedBytes) {
            markFailed();
            ZARN_TRACE_ERROR(DataTrackNames<T>::setupWriting)
                << "The stored data track does not match its index. Writing refused.";
            return false;
        }
    }
    writing = true;
    return true;
}

template <class T>
bool DataTrackPrivate<T>::setupReading()
{
    // Cleared on every outcome: after any attempt the stream may stand inside the track,
    // so the next write must first move to its end.
    writing = false;
    if (trackStream == nullptr || !trackStream->seek(FileStream::SeekStart)) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::setupReading) << "Failed to seek the start of the data track file.";
        return false;
    }
    const std::shared_ptr<DataTrackIndex> trackIndex = index();
    if (!trackIndex) {
        return false;
    }
    trackCursor->reset();
    trackCursor->last = trackIndex->lastSampleIndex();
    if (trackIndex->isEmpty()) {
        trackCursor->setPosition(trackCursor->last + 1);
        return true;
    }
    if (!reader.read(trackStream, trackIndex)) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::setupReading) << "Failed to buffer track data.";
        return false;
    }
    return true;
}

// ---- TrackReader<T> -----------------------------------------------------------------

template <class T>
std::vector<ReadInfo> TrackReader<T>::fetchReadInfo(uint64_t first, uint64_t count,
                                                    std::shared_ptr<DataTrackIndex> index)
{
    std::vector<ReadInfo> infos;
    if (!index) {
        return infos;
    }
    const uint64_t end = count > std::numeric_limits<uint64_t>::max() - first
        ? std::numeric_limits<uint64_t>::max()
        : first + count;
    const IndexEntryList runs = index->entriesForRange(first, end);
    if (runs.empty()) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::fetchReadInfo)
            << "Failed to find track index entries for the given read positions.";
        return infos;
    }
    uint64_t remaining = count;
    bool firstRun = true;
    for (const std::shared_ptr<AbstractIndexEntry>& run : runs) {
        uint64_t take = run->entryCount;
        if (firstRun && first > run->index) {
            const uint64_t before = first - run->index;
            take = before >= take ? 0 : take - before;
        }
        firstRun = false;
        take = std::min(take, remaining);
        if (take == 0) {
            continue;
        }
        const int32_t size = static_cast<int32_t>(run->entrySize);
        if (!infos.empty() && infos.back().entrySize == size) {
            infos.back().entryCount += take;
        } else {
            infos.push_back(ReadInfo{size, take});
        }
        remaining -= take;
        if (remaining == 0) {
            break;
        }
    }
    return infos;
}

template <class T>
bool TrackReader<T>::read(FileStream* stream, std::shared_ptr<DataTrackIndex> index)
{
    if (stream == nullptr || !index) {
        return false;
    }
    if (buffer.empty()) {
        // Capped by count and by the track's real size (every sample takes a byte at
        // least), so that no index can make the reader allocate beyond the track.
        uint64_t window = std::min<uint64_t>(index->readWindow(), kMaxWindowSamples);
        const int64_t trackBytes = stream->size();
        window = std::min<uint64_t>(window, static_cast<uint64_t>(std::max<int64_t>(trackBytes, 1)));
        buffer.resize(static_cast<size_t>(window));
    }
    const uint64_t length = buffer.size();
    const uint64_t position = trackCursor->position;
    const uint64_t left = position > trackCursor->last ? 0 : trackCursor->last - position + 1;
    const uint64_t n = std::min(length, left);

    const std::vector<ReadInfo> infos = fetchReadInfo(position, n, index);
    uint64_t byteCount = 0;
    uint64_t covered = 0;
    bool sizesUsable = !infos.empty();
    for (const ReadInfo& info : infos) {
        if (info.entrySize <= 0
            || info.entryCount > (std::numeric_limits<uint64_t>::max() - byteCount) / static_cast<uint64_t>(info.entrySize)) {
            sizesUsable = false;
            break;
        }
        byteCount += info.entryCount * static_cast<uint64_t>(info.entrySize);
        covered += info.entryCount;
    }
    // Runs with a gap before the window's end would leave slots unparsed that the buffer
    // cursor then counts as read.
    if (!sizesUsable || byteCount == 0 || covered != n) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::read) << "Failed to process track index.";
        return false;
    }
    const int64_t here = stream->position();
    const int64_t total = stream->size();
    if (here < 0 || total < here || byteCount > static_cast<uint64_t>(total - here)) {
        rawTrackData.clear();
        ZARN_TRACE_ERROR(DataTrackNames<T>::read) << "Failed to read data track file.";
        return false;
    }
    rawTrackData = stream->read(static_cast<int64_t>(byteCount));
    if (rawTrackData.size() != byteCount) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::read) << "Failed to read data track file.";
        return false;
    }

    uint64_t start = 0;
    if (n < length) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        buffer.resize(static_cast<size_t>(length));
        start = length - n;
    }
    const uint32_t startSlot = static_cast<uint32_t>(start);
    if (bufferCursor->position != startSlot && !bufferCursor->setPosition(startSlot)) {
        ZARN_TRACE_ERROR(DataTrackNames<T>::read) << "Failed to move data track buffer cursor. Invalid read position.";
        return false;
    }

    size_t offset = 0;
    uint64_t sampleIndex = position;
    uint64_t slot = start;
    std::string piece;
    for (const ReadInfo& info : infos) {
        const size_t size = static_cast<size_t>(info.entrySize);
        for (uint64_t i = 0; i < info.entryCount && slot < length; ++i) {
            // A fresh sample per slot: a reused one would keep what its earlier content
            // cached (history markers).
            T& sample = buffer[static_cast<size_t>(slot)];
            sample = T();
            index->resolve(sample, sampleIndex);
            piece.assign(rawTrackData, offset, size);
            if (!sample.serializable().parse(piece)) {
                ZARN_TRACE_ERROR(DataTrackNames<T>::read) << "Failed to load data sample from raw track data!";
                return false;
            }
            offset += size;
            ++sampleIndex;
            ++slot;
        }
    }
    bufferCursor->last = static_cast<uint32_t>(length - 1);
    return true;
}

// ---- instances ----------------------------------------------------------------------

template class TrackReader<CounterData>;
template class TrackReader<HistoryData>;
template class TrackReader<RawDataTesmar>;
template class TrackReader<RawData>;
template class TrackReader<ObjectData>;

template DataTrackPrivate<IOData>::DataTrackPrivate(FileStream*);
template DataTrackPrivate<SpectrumData>::DataTrackPrivate(FileStream*);
template class DataTrackPrivate<CounterData>;
template class DataTrackPrivate<HistoryData>;
template class DataTrackPrivate<RawDataTesmar>;
template class DataTrackPrivate<RawData>;
// Object tracks are set up for reading (which their index never lets through) but not
// written.
template DataTrackPrivate<ObjectData>::DataTrackPrivate(FileStream*);
template bool DataTrackPrivate<ObjectData>::setupReading();

}  // namespace zarn
}  // namespace ruk
