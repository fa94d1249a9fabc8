/*
 * A handle through which callers append samples to a track. It turns away invalid samples, hands
 * the others to the private track and records an error there when that write fails.
 */
#include "zarn/datatrack.h"

#include "private/datatracknames.h"
#include "zarn/counterdata.h"
#include "zarn/datatrackprivate.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

namespace ruk {
namespace zarn {

// The cast is unchecked, so the given track must be a DataTrackPrivate of the same T.
template <class T>
DataTrack<T>::DataTrack(const std::shared_ptr<DataTrackPrivateInterface>& track)
    : Object(std::weak_ptr<ObjectPrivate>(track))
    , trackPrivate(std::static_pointer_cast<DataTrackPrivate<T>>(track))
{
}

template <class T>
bool DataTrack<T>::write(const T& sample)
{
    if (!sample.isValid()) {
        return false;
    }
    // The handle does not own the track; the lock keeps it alive for this call and gives null once
    // it is gone.
    const std::shared_ptr<DataTrackPrivate<T>> track = trackPrivate.lock();
    if (!track) {
        return false;
    }
    const bool written = track->write(sample);
    if (!written) {
        track->setError(Error::DataTrackWrite, ZARN_LOCATION(DataTrackNames<T>::handleWrite),
                        "Failed to write data sample to track. Writing process failed!");
    }
    return written;
}

template class DataTrack<CounterData>;
template class DataTrack<HistoryData>;
template class DataTrack<RawDataTesmar>;
template class DataTrack<RawData>;

}  // namespace zarn
}  // namespace ruk
