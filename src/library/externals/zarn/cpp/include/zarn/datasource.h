// DataSource: the handle of one data source of a device, through which its data track is
// reached. Weak: it never keeps the source alive and turns invalid when the file is
// released. The sources of one file are used by one thread at a time.
#pragma once

#include <memory>

#include "zarn/datatrack.h"
#include "zarn/enumerations.h"
#include "zarn/object.h"

namespace ruk {
namespace zarn {

class CounterData;
class DataSourcePrivate;
class DataTrackPrivateInterface;
class HistoryData;
class RawData;
class RawDataTesmar;

// The data type of the sources whose tracks take samples of T.
template <class T>
struct SampleDataType;
template <>
struct SampleDataType<HistoryData> {
    static constexpr DataType value = DATA_HISTORY;
};
template <>
struct SampleDataType<CounterData> {
    static constexpr DataType value = DATA_COUNTER;
};
template <>
struct SampleDataType<RawData> {
    static constexpr DataType value = DATA_RAW;
};
template <>
struct SampleDataType<RawDataTesmar> {
    static constexpr DataType value = DATA_RAW_TESMAR;
};

class DataSource : public Object {
public:
    // The invalid handle.
    DataSource();
    explicit DataSource(const std::shared_ptr<DataSourcePrivate>& source);
    DataSource(const DataSource& other) = default;
    DataSource& operator=(const DataSource& other) = default;
    ~DataSource() override = default;

    bool isValid() const override { return !d.expired(); }
    // DATA_UNSET when the source is gone.
    DataType dataType() const;

    // The track handle when the source's data type is the one of T; invalid otherwise.
    template <class T>
    DataTrack<T> dataTrack() const
    {
        if (dataType() != SampleDataType<T>::value) {
            return DataTrack<T>();
        }
        const std::shared_ptr<DataTrackPrivateInterface> track = dataTrackPrivate();
        return track ? DataTrack<T>(track) : DataTrack<T>();
    }

    // The source's track, loaded from the file's archive when the source has none yet;
    // null on failure.
    std::shared_ptr<DataTrackPrivateInterface> dataTrackPrivate() const;

    // The source, held for the caller's operation; null when it is gone.
    std::shared_ptr<DataSourcePrivate> sourcePrivate() const { return d.lock(); }

private:
    std::weak_ptr<DataSourcePrivate> d;
};

}  // namespace zarn
}  // namespace ruk
