// The read-back road of a stored track: a data file's archive holding one source's index
// and track members (built here from the input; either may be missing) is brought back
// into the working directory, the source's track is set up from it, which reads its first
// window, and a sample is written to it. Extraction must give the members' exact bytes,
// the window must be the track's own first bytes, the write must never change a stored
// byte, the archive is only read, and the working directory goes with its file.
// Input: kind byte, flag byte, 16-bit little-endian index length, index bytes, track bytes.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <zip.h>

#include "fuzz_samples.h"
#include "fuzz_scratch.h"
#include "private/datasourceprivate.h"
#include "private/fileprivate.h"
#include "zarn/archivesync.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/filestreammanager.h"
#include "zarn/objectdata.h"
#include "zarn/pathutil.h"

using namespace ruk::zarn;
using zarn_fuzz::check;
using zarn_fuzz::readWhole;

namespace {

constexpr uint64_t kDevice = 3;

enum Flags : uint8_t { NoIndexMember = 1, NoTrackMember = 2, Stored = 4 };

std::shared_ptr<DataSourcePrivate> sourceOfKind(int kind)
{
    switch (kind) {
    case 0:
        return std::make_shared<DataSourcePrivate>(kDevice, 7, "counter", DATA_COUNTER, DIMENSION_NONE);
    case 1: {
        auto source = std::make_shared<DataSourcePrivate>(kDevice, HistoryId{5, HISTORY_AVERAGE}, "history",
                                                          DIMENSION_VELOCITY);
        source->specialization = HISTORY_AVERAGE;
        return source;
    }
    case 2:
        return std::make_shared<DataSourcePrivate>(kDevice, 9, "raw", DATA_RAW, DIMENSION_ACCELERATION);
    case 3:
        return std::make_shared<DataSourcePrivate>(kDevice, makeTesmarIds({1, 2}), "tesmar",
                                                   DIMENSION_ACCELERATION);
    default:
        return std::make_shared<DataSourcePrivate>(kDevice, 11, "object", DATA_OBJECT, DIMENSION_NONE);
    }
}

bool addMember(zip_t* archive, const std::string& name, const std::string& bytes, bool stored)
{
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr) {
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                    stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

// The bytes must outlive zip_close, which reads them.
void writeArchive(const std::string& path, uint8_t flags, uint64_t key, const std::string& index,
                  const std::string& track)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    check(archive != nullptr);
    const bool stored = (flags & Stored) != 0;
    static const std::string fileInfo("\x08\x01", 2);
    check(addMember(archive, "FileInfo", fileInfo, stored));
    if ((flags & NoIndexMember) == 0) {
        check(addMember(archive, FileStreamManager::trackName(SectionType::TrackIndex, kDevice, key), index, stored));
    }
    if ((flags & NoTrackMember) == 0) {
        check(addMember(archive, FileStreamManager::trackName(SectionType::Track, kDevice, key), track, stored));
    }
    check(zip_close(archive) == 0);
}

// The track as the read left it, then one write: nothing stored changes, and what was
// appended is counted by the index to the last byte.
template <class T>
void readThenWrite(DataSourcePrivate& source, FileStream& trackStream, const std::string& stored)
{
    const auto track = std::static_pointer_cast<DataTrackPrivate<T>>(source.track);
    check(track != nullptr && track->stream() == &trackStream);
    const std::string& window = track->trackReader().trackData();
    check(window.size() <= stored.size() && stored.compare(0, window.size(), window) == 0);
    // The reader never holds more samples than the track has bytes (one at least).
    check(track->trackReader().samples().size() <= std::max<size_t>(stored.size(), 1));

    const bool appended = track->write(zarn_fuzz::sampleOf(static_cast<T*>(nullptr)));
    check(trackStream.flush());
    const std::string after = readWhole(trackStream.path());
    check(after.size() >= stored.size() && after.compare(0, stored.size(), stored) == 0);
    uint64_t indexed = 0;
    check(!appended || (track->index()->indexedByteCount(indexed) && indexed == after.size()));
    check(appended || after.size() == stored.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    const int kind = data[0] % 5;
    const uint8_t flags = data[1];
    const size_t indexLength = std::min<size_t>(data[2] | (static_cast<size_t>(data[3]) << 8), size - 4);
    const std::string indexBytes(reinterpret_cast<const char*>(data) + 4, indexLength);
    const std::string trackBytes(reinterpret_cast<const char*>(data) + 4 + indexLength, size - 4 - indexLength);

    const std::string root = zarn_fuzz::scratchDirectory();
    const std::string path = root + "/file.zarn";
    PathUtil::removeAll(path + ".tmpdir");
    std::shared_ptr<DataSourcePrivate> source = sourceOfKind(kind);
    const DataSourceId id(kDevice, source->key());
    writeArchive(path, flags, id.key(), indexBytes, trackBytes);
    const std::string archiveBefore = readWhole(path);
    {
        ArchiveSync sync(path);
        check(sync.isReady());
        const bool extracted = sync.extractTrack(kDevice, id.key());
        check(extracted == ((flags & (NoIndexMember | NoTrackMember)) == 0));

        FileStreamManager streams(sync.workingDirectory());
        const std::string trackPath = streams.sectionPath(SectionType::Track, id);
        const std::string indexPath = streams.sectionPath(SectionType::TrackIndex, id);
        // A member that is there is brought back whole, even when the other is missing.
        check((flags & NoTrackMember) != 0 || readWhole(trackPath) == trackBytes);
        check((flags & NoIndexMember) != 0 || readWhole(indexPath) == indexBytes);
        const std::string stored = readWhole(trackPath);

        FileStream& trackStream = streams.stream(SectionType::Track, id, true);
        FileStream& indexStream = streams.stream(SectionType::TrackIndex, id, true);
        check(trackStream.isValid() && indexStream.isValid());
        const auto listener = std::make_shared<DataTrackListener>();
        const bool setUp = source->setupDataTrack(trackStream, indexStream, listener);
        // The track is handed out whether or not its reading succeeded, so it is written
        // to either way.
        switch (kind) {
        case 0: readThenWrite<CounterData>(*source, trackStream, stored); break;
        case 1: readThenWrite<HistoryData>(*source, trackStream, stored); break;
        case 2: readThenWrite<RawData>(*source, trackStream, stored); break;
        case 3: readThenWrite<RawDataTesmar>(*source, trackStream, stored); break;
        default:
            // An object track's index never loads, so it is never read back.
            check(!setUp);
            break;
        }
        source.reset();
    }
    check(readWhole(path) == archiveBefore);
    check(!PathUtil::exists(path + ".tmpdir"));
    return 0;
}
