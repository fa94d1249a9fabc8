// TrackReader<T>: turns a window of a stored track back into samples: it asks the index
// where the samples lie, reads their bytes with one read, cuts them at the runs' sizes,
// completes each from the index and parses it. No lock: belongs to one track.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zarn/cursor.h"

namespace ruk {
namespace zarn {

class DataTrackIndex;
class FileStream;

// entryCount consecutive samples of entrySize bytes each.
struct ReadInfo {
    int32_t entrySize = 0;
    uint64_t entryCount = 0;
};

template <class T>
class TrackReader {
public:
    TrackReader(std::shared_ptr<Cursor<uint64_t>> track, std::shared_ptr<Cursor<uint32_t>> bufferPosition)
        : trackCursor(std::move(track)), bufferCursor(std::move(bufferPosition)) {}

    // Buffers the window that starts at the track cursor's position, reading on from
    // where the stream stands; the track cursor is not moved.
    bool read(FileStream* stream, std::shared_ptr<DataTrackIndex> index);
    // Read instructions for `count` samples from `first`; neighbours never share a size.
    static std::vector<ReadInfo> fetchReadInfo(uint64_t first, uint64_t count,
                                               std::shared_ptr<DataTrackIndex> index);

    // Drops the buffered samples and bytes (before the track is written again).
    void clear() {
        rawTrackData.clear();
        buffer.clear();
    }

    const std::string& trackData() const { return rawTrackData; }
    const std::vector<T>& samples() const { return buffer; }

private:
    std::shared_ptr<Cursor<uint64_t>> trackCursor;
    std::shared_ptr<Cursor<uint32_t>> bufferCursor;
    std::string rawTrackData;
    std::vector<T> buffer;
};

}  // namespace zarn
}  // namespace ruk
