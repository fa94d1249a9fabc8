// FilePrivate: one open Zarn file: its information, devices and their sources, the streams
// of its working directory and the archive they are saved to; and the two listeners
// through which devices and sources reach it without owning it.
// Owned by the core's registry. Its recursive mutex guards the File operations and the
// save, and is taken after the core's and before the trace holder's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "private/objectprivate.h"
#include "zarn/datasourceid.h"
#include "zarn/devicecollection.h"
#include "zarn/fileinfo.h"
#include "zarn/filestreammanager.h"
#include "zarn/archivesync.h"

namespace ruk {
namespace zarn {

class DataSourcePrivate;
class FilePrivate;

// Devices reach their file through it. Weak towards the file: locking it keeps the file
// alive for the whole operation, or tells that the file is gone.
class DeviceChangeListener {
public:
    std::shared_ptr<FilePrivate> file() const { return owner.lock(); }

private:
    friend class FilePrivate;
    std::weak_ptr<FilePrivate> owner;
};

// Sources reach their file through it, and it remembers which tracks the file was asked
// to load (each at most once).
class DataTrackListener {
public:
    std::shared_ptr<FilePrivate> file() const { return owner.lock(); }

    bool wasRequested(const DataSourceId& id) const;
    void markRequested(const DataSourceId& id) { requested.push_back(id); }

private:
    friend class FilePrivate;
    std::weak_ptr<FilePrivate> owner;
    std::vector<DataSourceId> requested;
};

class FilePrivate : public ObjectPrivate, public std::enable_shared_from_this<FilePrivate> {
public:
    // Builds the file and makes its working directory; the result is ready only when this
    // call made the directory and opened its four metadata streams.
    static std::shared_ptr<FilePrivate> create(const std::string& path, const FileInfo& info);
    ~FilePrivate() override;

    // The information is storable and the working directory and streams are in place.
    bool isReady() const;

    // Writes the metadata and indexes, checks every track against its index and commits
    // the working directory to the archive. The caller holds the file's mutex.
    bool save();
    bool saveFileInfo();
    bool saveDevices();
    bool saveDataSources();
    bool saveIndexes();
    // Every track holds exactly the bytes that its index describes.
    bool checkTracks();
    std::vector<std::string> expectedTrackNames() const;

    // Opens the source's two streams and sets up its track.
    void onDataSourceAdded(DataSourcePrivate& source);
    // Loads a stored source's track from the archive.
    void onTrackDataRequested(const DataSourceId& id);

    const std::string& path() const { return filePath; }
    const FileInfo& info() const { return fileInfo; }
    DeviceCollection& devices() { return *deviceCollection; }
    FileStreamManager& streams() { return *streamManager; }
    ArchiveSync& archive() { return *archiveSync; }
    std::recursive_mutex& mutex() { return fileMutex; }
    const std::shared_ptr<DeviceChangeListener>& deviceChangeListener() const { return deviceListener; }
    const std::shared_ptr<DataTrackListener>& dataTrackListener() const { return trackListener; }

    // The next device id (1 for the first); an id once handed out is not reused.
    uint64_t takeDeviceId() { return ++lastDeviceId; }

    // Every source of every device, device by device.
    std::vector<std::shared_ptr<DataSourcePrivate>> allDataSources() const;

private:
    FilePrivate(const std::string& path, const FileInfo& info);

    std::string filePath;
    std::unique_ptr<FileStreamManager> streamManager;
    std::unique_ptr<ArchiveSync> archiveSync;
    std::shared_ptr<DeviceChangeListener> deviceListener;
    std::shared_ptr<DataTrackListener> trackListener;
    FileInfo fileInfo;
    std::unique_ptr<DeviceCollection> deviceCollection;
    uint64_t lastDeviceId = 0;
    bool metadataOpen = false;
    std::recursive_mutex fileMutex;
};

}  // namespace zarn
}  // namespace ruk
