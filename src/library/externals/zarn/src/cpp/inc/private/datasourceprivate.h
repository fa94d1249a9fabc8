// DataSourcePrivate: one producer of samples of one device (a channel, a counter, an
// object series, a set of Tesmar inputs) with its identity, description and data track,
// and its conversion to and from a "DataSources" record.
// No lock: the sources of a file are used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataSources.pb.h"
#include "private/objectprivate.h"
#include "zarn/datasourceid.h"
#include "zarn/enumerations.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class DataTrackListener;
class DataTrackPrivateInterface;
class FileStream;
class RawDataTesmar;

// A missing limit or frequency parameter, and the stored value that marks one absent.
constexpr float kAbsentValue = 3.4028234663852886e+38f;

struct Subobject {
    enum Parameter : int32_t {
        FreqPosition = 0,
        FreqFactor = 1,
        FreqWindowPercent = 2,
        FreqWindowMin = 3,
        FreqWindowMax = 4,
        GearRatio = 5,
    };

    uint64_t sensorId = 0;
    uint64_t triggerId = 0;
    TriggerType triggerType = TRIGGER_ANALOGUE;
    AnalysingMethod analysingMethod = METHOD_FFT;
    std::map<int32_t, float> parameters;

    // kAbsentValue when the parameter is not there.
    float parameter(int32_t kind) const;
};

class DataSourcePrivate : public ObjectPrivate,
                          public Serializable<Zarn::DataSource>,
                          public std::enable_shared_from_this<DataSourcePrivate> {
public:
    enum Limit : int32_t { BaseLevel = 0, WarningLevel = 1, DamageLevel = 2, Counter = 3 };

    // For loading: every field at its default.
    DataSourcePrivate();
    DataSourcePrivate(uint64_t deviceId, uint64_t simpleId, const std::string& name,
                      DataType dataType, PhysicalDimension dimension);
    DataSourcePrivate(uint64_t deviceId, TesmarIds tesmarIds, const std::string& name,
                      PhysicalDimension dimension);
    DataSourcePrivate(uint64_t deviceId, HistoryId historyId, const std::string& name,
                      PhysicalDimension dimension);
    ~DataSourcePrivate() override;

    // The 64-bit key that names the source's members and tells the sources of one device
    // apart: the history formula when the history id is set, else the simple id when no
    // Tesmar input is listed, else the Tesmar formula.
    uint64_t key() const;

    // A new source's track over its track stream; true also for a data type that has no
    // track.
    bool setupDataTrack(FileStream& trackStream, const std::shared_ptr<DataTrackListener>& listener);
    // A stored source's track, its index loaded from the index stream and the track set up
    // for reading.
    bool setupDataTrack(FileStream& trackStream, FileStream& indexStream,
                        const std::shared_ptr<DataTrackListener>& listener);
    void setDataTrackListener(const std::shared_ptr<DataTrackListener>& listener);
    std::shared_ptr<DataTrackListener> dataTrackListener() const { return trackListener.lock(); }

    bool acceptsTesmarSample(const RawDataTesmar& sample) const;
    bool hasTesmarChannel(TesmarChannel channel) const;

    using Serializable<Zarn::DataSource>::toMessage;
    using Serializable<Zarn::DataSource>::fromMessage;
    bool toMessage(Zarn::DataSource& message) const override;
    bool fromMessage(const Zarn::DataSource& message) override;

    // kAbsentValue when the limit is not there.
    float limit(int32_t kind) const;

    uint64_t simpleId = kUnsetId;
    TesmarIds tesmarIds;
    HistoryId historyId;
    uint64_t deviceId = kUnsetId;
    std::string name;
    DataType dataType = DATA_UNSET;
    PhysicalDimension dimension = DIMENSION_UNSET;
    std::string unitString;
    DataRangeType rangeType = RANGE_DIRECT;
    ValueComputingType valueComputingType = VALUE_ABSOLUTE;
    std::string comment;
    std::map<int32_t, float> limits;
    // An ObjectType, CounterType, IOType or HistoryDataType, by the data type.
    int32_t specialization = kUnsetEnum;
    std::vector<Subobject> subobjects;
    std::shared_ptr<DataTrackPrivateInterface> track;

private:
    std::weak_ptr<DataTrackListener> trackListener;
};

}  // namespace zarn
}  // namespace ruk
