// DataTrack<T>: the public handle through which samples are appended to a data source's
// track. Weak: it never keeps its track alive and turns invalid when the file is
// released. Handles are not synchronised; a track is written by one thread at a time.
#pragma once

#include <memory>

#include "zarn/object.h"

namespace ruk {
namespace zarn {

class DataTrackPrivateInterface;
template <class T>
class DataTrackPrivate;

template <class T>
class DataTrack : public Object {
public:
    // The invalid handle.
    DataTrack() = default;
    explicit DataTrack(const std::shared_ptr<DataTrackPrivateInterface>& track);
    DataTrack(const DataTrack& other) = default;
    DataTrack& operator=(const DataTrack& other) = default;
    ~DataTrack() override = default;

    bool isValid() const override { return !trackPrivate.expired(); }
    // True when the sample was appended; a sample without data is refused quietly.
    bool write(const T& sample);

private:
    std::weak_ptr<DataTrackPrivate<T>> trackPrivate;
};

}  // namespace zarn
}  // namespace ruk
