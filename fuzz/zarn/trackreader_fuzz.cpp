// A stored track read back from arbitrary (index bytes, track bytes), then written to:
// reading must fail cleanly or succeed within the track, reading on window by window
// must walk the track's bytes in order, and the write must never change a stored byte.
// Input: kind byte (its upper bits repeat the track, see below), 16-bit little-endian
// index length, index, track.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_samples.h"
#include "fuzz_scratch.h"
#include "private/datatrackindexprivate.h"
#include "zarn/counterdata.h"
#include "zarn/cursor.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/serializable.h"
#include "zarn/trackreader.h"

using namespace ruk::zarn;

namespace {

using zarn_fuzz::check;
using zarn_fuzz::readWhole;

// Bounds a run: a window of one sample over a long track takes a fill per sample.
constexpr int kMaxFills = 4096;
constexpr size_t kMaxTrackBytes = 256u << 10;

// The messages of the samples in slots first to the end.
template <class T>
std::vector<std::string> messagesOf(const std::vector<T>& samples, size_t first)
{
    std::vector<std::string> messages;
    for (size_t i = first; i < samples.size(); ++i) {
        const std::unique_ptr<SerializableBase::Msg> message = samples[i].serializable().newMessage();
        messages.push_back(message ? message->SerializeAsString() : std::string("none"));
    }
    return messages;
}

// The whole track read window by window by a reader of its own, its cursor moved on past
// each fill as a caller handing out the samples would. Each fill reads the bytes that
// follow the last one, and a short last fill keeps the newest samples of the one before
// in front, in their order.
template <class T>
void readOn(const std::string& path, const std::shared_ptr<DataTrackIndex>& index, const std::string& trackBytes)
{
    FileStream stream(path, OpenModeRead);
    check(stream.isOpen());
    const auto trackCursor = std::make_shared<Cursor<uint64_t>>();
    const auto bufferCursor = std::make_shared<Cursor<uint32_t>>();
    TrackReader<T> reader(trackCursor, bufferCursor);
    trackCursor->last = index->lastSampleIndex();
    if (index->isEmpty()) {
        return;
    }
    size_t consumed = 0;
    std::vector<std::string> kept;  // the samples a short fill must move to the front
    for (int fill = 0; fill < kMaxFills && trackCursor->position <= trackCursor->last; ++fill) {
        if (!reader.read(&stream, index)) {
            return;
        }
        const std::vector<T>& samples = reader.samples();
        const uint64_t length = samples.size();
        const uint64_t n = std::min<uint64_t>(length, trackCursor->last - trackCursor->position + 1);
        check(length > 0 && length <= std::max<size_t>(trackBytes.size(), 1));
        check(bufferCursor->position == length - n && bufferCursor->last == length - 1);
        const std::string& window = reader.trackData();
        check(consumed + window.size() <= trackBytes.size());
        check(trackBytes.compare(consumed, window.size(), window) == 0);
        consumed += window.size();
        check(stream.position() == static_cast<int64_t>(consumed));
        if (!kept.empty()) {
            const std::vector<std::string> front = messagesOf(samples, 0);
            check(std::equal(kept.begin(), kept.end(), front.begin()));
        }
        trackCursor->position += n;
        // Only the messages that the next fill must keep are taken, and only when it will
        // be short: serialising every window would slow every run.
        kept.clear();
        if (trackCursor->position <= trackCursor->last) {
            const uint64_t next = std::min<uint64_t>(length, trackCursor->last - trackCursor->position + 1);
            if (next < length) {
                kept = messagesOf(samples, static_cast<size_t>(next));
            }
        }
    }
}

template <class T, class Index>
void exercise(const std::string& indexBytes, const std::string& trackBytes)
{
    const std::string path = zarn_fuzz::scratchDirectory() + "/Track_1_1";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(trackBytes.data(), static_cast<std::streamsize>(trackBytes.size()));
    }
    auto index = std::make_shared<Index>();
    if (!index->parse(indexBytes)) {
        return;
    }
    FileStream stream(path, OpenModeReadWrite);
    check(stream.isOpen());
    DataTrackPrivate<T> track(&stream);
    track.setIndex(index);
    if (track.setupReading()) {
        const auto& samples = track.trackReader().samples();
        check(samples.size() <= trackBytes.size() || index->isEmpty());
        const std::string& window = track.trackReader().trackData();
        check(window.size() <= trackBytes.size());
        check(trackBytes.compare(0, window.size(), window) == 0);
        readOn<T>(path, index, trackBytes);
    }
    const bool appended = track.write(zarn_fuzz::sampleOf(static_cast<T*>(nullptr)));
    stream.close();
    const std::string after = readWhole(path);
    check(after.size() >= trackBytes.size());
    check(after.compare(0, trackBytes.size(), trackBytes) == 0);
    // A track that took a sample is described by its index to the last byte.
    uint64_t indexed = 0;
    check(!appended || (index->indexedByteCount(indexed) && indexed == after.size()));
    check(appended || after.size() == trackBytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const size_t indexLength = std::min<size_t>(data[1] | (static_cast<size_t>(data[2]) << 8), size - 3);
    const std::string indexBytes(reinterpret_cast<const char*>(data) + 3, indexLength);
    const std::string given(reinterpret_cast<const char*>(data) + 3 + indexLength, size - 3 - indexLength);
    // Bits 2 to 6 of the kind byte repeat the given track bytes 2^k times, so that a track
    // can outgrow one window (65536 samples at most) and the reader must fill again.
    std::string trackBytes = given;
    const unsigned shift = std::min((data[0] >> 2) & 0x1Fu, 20u);
    if (shift > 0 && !given.empty()) {
        const size_t copies = std::min<size_t>(size_t{1} << shift, kMaxTrackBytes / given.size());
        trackBytes.reserve(given.size() * copies);
        for (size_t i = 1; i < copies; ++i) {
            trackBytes += given;
        }
    }
    switch (data[0] % 4) {
    case 0:
        exercise<CounterData, CounterDataTrackIndex>(indexBytes, trackBytes);
        break;
    case 1:
        exercise<HistoryData, HistoryDataTrackIndex>(indexBytes, trackBytes);
        break;
    case 2:
        exercise<RawData, RawDataTrackIndex>(indexBytes, trackBytes);
        break;
    default:
        exercise<RawDataTesmar, RawDataTesmarTrackIndex>(indexBytes, trackBytes);
        break;
    }
    return 0;
}
