/*
 * Provides a handle that refers to a data source weakly, so access starts by locking it and has an
 * answer for a source that is gone. The track is fetched on demand: if the source has none, the
 * owning file is asked for it through the listener.
 */
#include "zarn/datasource.h"

#include "private/datasourceprivate.h"
#include "private/fileprivate.h"
#include "zarn/datatrackprivate.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kFunction = "ruk::zarn::DataSource::dataTrackPrivate";

DataSourceId trackIdentity(const DataSourcePrivate& source)
{
    DataSourceId id;
    id.deviceId = source.deviceId;
    if (source.dataType == DATA_HISTORY) {
        id.historyId = source.historyId;
    } else if (source.dataType == DATA_RAW_TESMAR) {
        id.tesmarIds = source.tesmarIds;
    } else {
        id.simpleId = source.key();
    }
    return id;
}

}  // namespace

DataSource::DataSource() = default;

DataSource::DataSource(const std::shared_ptr<DataSourcePrivate>& source)
    : Object(std::weak_ptr<ObjectPrivate>(source)), d(source)
{
}

DataType DataSource::dataType() const
{
    const std::shared_ptr<DataSourcePrivate> source = d.lock();
    return source ? source->dataType : DATA_UNSET;
}

std::shared_ptr<DataTrackPrivateInterface> DataSource::dataTrackPrivate() const
{
    const std::shared_ptr<DataSourcePrivate> source = d.lock();
    if (!source) {
        return nullptr;
    }
    const DataSourceId identity = trackIdentity(*source);
    if (source->track) {
        // Set on each access, so the track follows later changes to the source's ids.
        source->track->setDataSourceId(identity);
        return source->track;
    }
    const std::shared_ptr<DataTrackListener> listener = source->dataTrackListener();
    const std::shared_ptr<FilePrivate> file = listener ? listener->file() : nullptr;
    if (!file) {
        ZARN_TRACE_WARNING(kFunction) << "File has already been destroyed.";
        return nullptr;
    }
    const DataSourceId request(source->deviceId, source->key());
    // Marked whether or not the request brought a track; a source already marked goes straight to
    // the check below.
    if (!listener->wasRequested(request)) {
        file->onTrackDataRequested(request);
        listener->markRequested(request);
    }
    // The request reports nothing back, so success is judged by whether the source has a track
    // now.
    if (source->track) {
        source->track->setDataSourceId(identity);
        return source->track;
    }
    source->setError(Error::InvalidObject, ZARN_LOCATION(kFunction), "Failed to access data track.");
    return nullptr;
}

}  // namespace zarn
}  // namespace ruk
