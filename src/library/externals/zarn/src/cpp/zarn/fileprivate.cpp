#include "private/fileprivate.h"

#include <algorithm>

#include "private/datasourceprivate.h"
#include "private/deviceprivate.h"
#include "private/fileinfoprivate.h"
#include "zarn/datasourcecollection.h"
#include "zarn/datatrackindex.h"
#include "zarn/datatrackprivate.h"
#include "zarn/pathutil.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kSaveFunction = "ruk::zarn::FilePrivate::save";
constexpr const char* kSaveIndexesFunction = "ruk::zarn::FilePrivate::saveIndexes";
constexpr const char* kTrackRequestFunction = "ruk::zarn::FilePrivate::onTrackDataRequested";

bool writeMetadata(FileStream& stream, const SerializableBase& object)
{
    stream.seek(FileStream::SeekStart);
    return object.save(stream);
}

DataSourceId streamId(const DataSourcePrivate& source)
{
    return DataSourceId(source.deviceId, source.key());
}

}  // namespace

bool DataTrackListener::wasRequested(const DataSourceId& id) const
{
    return std::find(requested.begin(), requested.end(), id) != requested.end();
}

FilePrivate::FilePrivate(const std::string& path, const FileInfo& info)
    : filePath(path),
      streamManager(new FileStreamManager(path + ".tmpdir")),
      archiveSync(new ArchiveSync(path)),
      deviceListener(std::make_shared<DeviceChangeListener>()),
      trackListener(std::make_shared<DataTrackListener>()),
      fileInfo(info),
      deviceCollection(new DeviceCollection(deviceListener))
{
    setName("ruk::zarn::File");
}

std::shared_ptr<FilePrivate> FilePrivate::create(const std::string& path, const FileInfo& info)
{
    std::shared_ptr<FilePrivate> file(new FilePrivate(path, info));
    file->deviceListener->owner = file;
    file->trackListener->owner = file;
    // A directory of that name is never emptied: it may hold another run's samples; the
    // sync is then not ready.
    if (file->archiveSync->isReady()) {
        file->metadataOpen = file->streamManager->loadHeaderSection();
    }
    return file;
}

FilePrivate::~FilePrivate()
{
    // Sources and tracks first, so that no track outlives the streams it writes to; then
    // the streams, closed before their directory goes; then the working directory.
    deviceCollection.reset();
    streamManager.reset();
    if (archiveSync->keepsWorkingDirectory()) {
        ZARN_TRACE_WARNING("ruk::zarn::FilePrivate::~FilePrivate")
            << "The recorded data stays in the working directory:" << archiveSync->workingDirectory();
    }
    archiveSync.reset();
}

bool FilePrivate::isReady() const
{
    return fileInfo.isValid() && archiveSync->isReady() && metadataOpen;
}

std::vector<std::shared_ptr<DataSourcePrivate>> FilePrivate::allDataSources() const
{
    std::vector<std::shared_ptr<DataSourcePrivate>> sources;
    for (const auto& device : deviceCollection->items()) {
        const auto& list = device->dataSources().items();
        sources.insert(sources.end(), list.begin(), list.end());
    }
    return sources;
}

bool FilePrivate::saveFileInfo()
{
    return writeMetadata(streamManager->headerStream(SectionType::FileInfo), fileInfo.filePrivate());
}

bool FilePrivate::saveDevices()
{
    return writeMetadata(streamManager->headerStream(SectionType::Devices), *deviceCollection);
}

bool FilePrivate::saveDataSources()
{
    DataSourceCollection all;
    for (const std::shared_ptr<DataSourcePrivate>& source : allDataSources()) {
        all.add(source);
    }
    return writeMetadata(streamManager->headerStream(SectionType::DataSources), all);
}

bool FilePrivate::saveIndexes()
{
    for (const std::shared_ptr<DataSourcePrivate>& source : allDataSources()) {
        FileStream& stream = streamManager->stream(SectionType::TrackIndex, streamId(*source), false);
        if (!stream.seek(FileStream::SeekStart)) {
            ZARN_TRACE_ERROR(kSaveIndexesFunction) << "Failed to seek start position of data track index file stream.";
            return false;
        }
        if (!stream.isValid()) {
            ZARN_TRACE_ERROR(kSaveIndexesFunction) << "Invalid data track index file stream.";
            return false;
        }
        const std::shared_ptr<DataTrackIndex> index = source->track ? source->track->index() : nullptr;
        // A source without a track or without an index (data types 1, 3 and 5) keeps an
        // empty index member, which reads as an index without runs.
        const bool saved = index ? index->save(stream) : stream.write(std::string()) == 0;
        if (!saved) {
            ZARN_TRACE_ERROR(kSaveIndexesFunction) << "Failed to save track index to file stream.";
            return false;
        }
    }
    return true;
}

bool FilePrivate::checkTracks()
{
    for (const std::shared_ptr<DataSourcePrivate>& source : allDataSources()) {
        FileStream& stream = streamManager->stream(SectionType::Track, streamId(*source), false);
        const int64_t stored = stream.isOpen() ? stream.size() : 0;
        uint64_t indexed = 0;
        bool consistent = stored >= 0;
        if (source->track) {
            const std::shared_ptr<DataTrackIndex> index = source->track->index();
            consistent = consistent && !source->track->hasFailed()
                && (index ? index->indexedByteCount(indexed) : true);
        }
        // A track that its index does not describe cannot be cut into samples again.
        if (!consistent || static_cast<uint64_t>(stored) != indexed) {
            ZARN_TRACE_ERROR(kSaveFunction)
                << "The data track does not match its index. Device id:" << source->deviceId
                << "Source id:" << source->key();
            return false;
        }
    }
    return true;
}

std::vector<std::string> FilePrivate::expectedTrackNames() const
{
    std::vector<std::string> names;
    for (const auto& device : deviceCollection->items()) {
        for (const auto& source : device->dataSources().items()) {
            names.push_back(FileStreamManager::trackName(SectionType::TrackIndex, device->id(), source->key()));
            names.push_back(FileStreamManager::trackName(SectionType::Track, device->id(), source->key()));
        }
    }
    return names;
}

bool FilePrivate::save()
{
    if (!saveFileInfo()) {
        ZARN_TRACE_ERROR(kSaveFunction) << "Failed to save the file information metadata.";
        return false;
    }
    if (!saveDevices()) {
        ZARN_TRACE_ERROR(kSaveFunction) << "Failed to save devices metadata.";
        return false;
    }
    if (!saveDataSources()) {
        ZARN_TRACE_ERROR(kSaveFunction) << "Failed to save data sources meta data.";
        return false;
    }
    if (!saveIndexes()) {
        ZARN_TRACE_ERROR(kSaveFunction) << "Failed to save track indexes meta data.";
        return false;
    }
    if (!streamManager->flush()) {
        ZARN_TRACE_ERROR(kSaveFunction) << "Failed to flush the working files.";
        return false;
    }
    if (!checkTracks() || !archiveSync->commit(expectedTrackNames())) {
        ZARN_TRACE_ERROR(kSaveFunction) << "Failed to create zarn file.";
        return false;
    }
    return true;
}

void FilePrivate::onDataSourceAdded(DataSourcePrivate& source)
{
    const DataSourceId id = streamId(source);
    streamManager->stream(SectionType::TrackIndex, id, true);
    FileStream& trackStream = streamManager->stream(SectionType::Track, id, true);
    if (!source.setupDataTrack(trackStream, trackListener)) {
        ZARN_TRACE_ERROR("ruk::zarn::FilePrivate::onDataSourceAdded") << "Failed to setup data track.";
    }
}

void FilePrivate::onTrackDataRequested(const DataSourceId& id)
{
    if (!PathUtil::exists(filePath)) {
        return;
    }
    if (!archiveSync->extractTrack(id.deviceId, id.key())) {
        ZARN_TRACE_ERROR(kTrackRequestFunction)
            << "Failed to extract data track information for Device id:" << id.deviceId
            << "Source id:" << id.key();
        setError(Error(Error::DecompressionFailed, "Failed to extract track data files"), Location(), false);
        return;
    }
    FileStream& trackStream = streamManager->stream(SectionType::Track, id, true);
    FileStream& indexStream = streamManager->stream(SectionType::TrackIndex, id, true);
    const std::shared_ptr<DevicePrivate> device = deviceCollection->device(id.deviceId);
    if (!device) {
        ZARN_TRACE_DETAIL(kTrackRequestFunction) << "No actual device with id" << id.deviceId << "was found.";
        return;
    }
    const std::shared_ptr<DataSourcePrivate> source = device->dataSource(id.key());
    if (!source) {
        if (!id.tesmarIds.empty()) {
            ZARN_TRACE_DETAIL(kTrackRequestFunction) << "No actual Tesmar data source was found.";
        } else if (id.historyId.isSet()) {
            ZARN_TRACE_DETAIL(kTrackRequestFunction)
                << "No actual data source with id" << id.historyId.objectId << "was found.";
        } else {
            ZARN_TRACE_DETAIL(kTrackRequestFunction) << "No actual data source with id" << id.simpleId << "was found.";
        }
        return;
    }
    if (!source->setupDataTrack(trackStream, indexStream, trackListener)) {
        ZARN_TRACE_ERROR(kTrackRequestFunction) << "Fail to setup data track.";
    }
}

}  // namespace zarn
}  // namespace ruk
