// The data-file library's own reading road for the tests: an open file on a saved
// archive with its devices and sources loaded from the stored records, and the samples
// of a source's track as the library reads them back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "private/datasourceprivate.h"
#include "private/deviceprivate.h"
#include "private/fileprivate.h"
#include "zarn/datasource.h"
#include "zarn/datasourcecollection.h"
#include "zarn/datatrackprivate.h"
#include "zarn/fileinfo.h"
#include "zarn/zipfile.h"

namespace zarn_test {

using namespace ruk::zarn;

// An open file on a saved archive, its devices and sources loaded from the stored records
// (the sources without tracks, as records give them).
inline std::shared_ptr<FilePrivate> reopen(const std::string& path, const FileInfo& info,
                                           std::vector<std::shared_ptr<DataSourcePrivate>>& sources)
{
    std::shared_ptr<FilePrivate> file = FilePrivate::create(path, info);
    if (!file->isReady()) {
        return nullptr;
    }
    ZipFile archive(path);
    const std::string directory = file->archive().workingDirectory();
    if (!archive.open() || !archive.extract("Devices", directory) || !archive.extract("DataSources", directory)) {
        return nullptr;
    }
    DataSourceCollection loaded;
    if (!file->devices().load(file->streams().headerStream(SectionType::Devices))
        || !loaded.load(file->streams().headerStream(SectionType::DataSources))) {
        return nullptr;
    }
    for (const auto& source : loaded.items()) {
        const std::shared_ptr<DevicePrivate> device = file->devices().device(source->deviceId);
        if (!device) {
            return nullptr;
        }
        device->dataSources().add(source);
        source->setDataTrackListener(file->dataTrackListener());
        sources.push_back(source);
    }
    return file;
}

template <class T>
inline const std::vector<T>* readBack(const std::shared_ptr<DataSourcePrivate>& source)
{
    const std::shared_ptr<DataTrackPrivateInterface> track = DataSource(source).dataTrackPrivate();
    if (!track) {
        return nullptr;
    }
    return &std::static_pointer_cast<DataTrackPrivate<T>>(track)->trackReader().samples();
}

}  // namespace zarn_test
