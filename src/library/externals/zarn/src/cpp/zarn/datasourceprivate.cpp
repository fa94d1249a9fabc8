/*
 * Holds the state of one data source and moves it between memory, protobuf records and sample
 * tracks. toMessage and fromMessage carry the ids, descriptive fields, limits and subobjects, and
 * check enum values in both directions. The track is not part of the record: setupDataTrack
 * creates it for the data type, which therefore has to be known by then, and loads an index if its
 * file exists. A Tesmar track calls back into its source to compare samples with the source's ids.
 */
#include "private/datasourceprivate.h"

#include <cmath>
#include <limits>
#include <utility>

#include "private/datatrackindexprivate.h"
#include "private/fileprivate.h"
#include "zarn/counterdata.h"
#include "zarn/datatrackprivate.h"
#include "zarn/enumconversions.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/objectdata.h"
#include "zarn/pathutil.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/trace.h"
#include "zarn/utf8.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kSetupFunction = "ruk::zarn::DataSourcePrivate::setupDataTrack";
constexpr const char* kToMessageFunction = "ruk::zarn::DataSourcePrivate::toMessage";
constexpr const char* kFromMessageFunction = "ruk::zarn::DataSourcePrivate::fromMessage";

// Both ends are included. Taking plain integers lets a number from a record be tested before it is
// cast to an enum.
bool inRange(int32_t value, int32_t first, int32_t last)
{
    return value >= first && value <= last;
}

bool isObjectType(int32_t value)
{
    return inRange(value, OBJECT_UNBALANCE, OBJECT_LOWER_LIMIT) || value == OBJECT_OTHER;
}

// A stored double that does not fit a float becomes an infinity rather than an undefined
// conversion.
float narrow(double value)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kLargest) {
        return -std::numeric_limits<float>::infinity();
    }
    // A NaN fails both comparisons above and stays a NaN.
    return static_cast<float>(value);
}

// A new index without runs for a track of the data type; none for a type without one.
std::shared_ptr<DataTrackIndex> emptyIndex(DataType type)
{
    switch (type) {
    case DATA_OBJECT: return std::make_shared<ObjectDataTrackIndex>();
    case DATA_HISTORY: return std::make_shared<HistoryDataTrackIndex>();
    case DATA_COUNTER: return std::make_shared<CounterDataTrackIndex>();
    case DATA_RAW: return std::make_shared<RawDataTrackIndex>();
    case DATA_RAW_TESMAR: return std::make_shared<RawDataTesmarTrackIndex>();
    default: return nullptr;
    }
}

// Only the stream's address is handed over, so the caller has to keep the stream alive for as long
// as the track uses it.
template <class T>
std::shared_ptr<DataTrackPrivate<T>> makeTrack(FileStream& stream, DataType type)
{
    std::shared_ptr<DataTrackPrivate<T>> track = std::make_shared<DataTrackPrivate<T>>(&stream);
    track->setIndex(emptyIndex(type));
    return track;
}

// The cast is unchecked: T must be the sample type the track was created with.
template <class T>
bool setupReading(const std::shared_ptr<DataTrackPrivateInterface>& track)
{
    return std::static_pointer_cast<DataTrackPrivate<T>>(track)->setupReading();
}

}  // namespace

// A parameter that was never set reads as kAbsentValue, and the lookup does not insert it.
float Subobject::parameter(int32_t kind) const
{
    const auto found = parameters.find(kind);
    return found == parameters.end() ? kAbsentValue : found->second;
}

DataSourcePrivate::DataSourcePrivate() { setName("ruk::zarn::DataSource"); }

DataSourcePrivate::DataSourcePrivate(uint64_t deviceId, uint64_t simpleId, const std::string& name,
                                     DataType dataType, PhysicalDimension dimension)
    : simpleId(simpleId), deviceId(deviceId), name(name), dataType(dataType), dimension(dimension)
{
    setName("ruk::zarn::DataSource");
}

// The data type is fixed here rather than passed in, because toMessage and fromMessage choose the
// kind of id by the type alone.
DataSourcePrivate::DataSourcePrivate(uint64_t deviceId, TesmarIds tesmarIds, const std::string& name,
                                     PhysicalDimension dimension)
    : tesmarIds(std::move(tesmarIds)), deviceId(deviceId), name(name), dataType(DATA_RAW_TESMAR),
      dimension(dimension)
{
    setName("ruk::zarn::DataSource");
}

DataSourcePrivate::DataSourcePrivate(uint64_t deviceId, HistoryId historyId, const std::string& name,
                                     PhysicalDimension dimension)
    : historyId(historyId), deviceId(deviceId), name(name), dataType(DATA_HISTORY), dimension(dimension)
{
    setName("ruk::zarn::DataSource");
}

DataSourcePrivate::~DataSourcePrivate() = default;

// Goes by which id is set, not by the data type: history first, then Tesmar, and the simple id
// when neither is there.
uint64_t DataSourcePrivate::key() const
{
    if (historyId.isSet()) {
        return historyKey(historyId);
    }
    if (tesmarIds.empty()) {
        return simpleId;
    }
    return tesmarKey(tesmarIds);
}

// Absent limits read as kAbsentValue. toMessage writes that value and fromMessage leaves it out of
// the map again, so a missing limit is still missing after a round trip.
float DataSourcePrivate::limit(int32_t kind) const
{
    const auto found = limits.find(kind);
    return found == limits.end() ? kAbsentValue : found->second;
}

void DataSourcePrivate::setDataTrackListener(const std::shared_ptr<DataTrackListener>& listener)
{
    trackListener = listener;
}

bool DataSourcePrivate::setupDataTrack(FileStream& trackStream,
                                       const std::shared_ptr<DataTrackListener>& listener)
{
    // An existing track is kept; the stream and listener passed in are then ignored.
    if (track) {
        return true;
    }
    // Checked before the listener is stored, so a refused stream leaves the source unchanged.
    if (!trackStream.isValid()) {
        ZARN_TRACE_ERROR(kSetupFunction) << "Invalid data track file stream.";
        return false;
    }
    setDataTrackListener(listener);
    switch (dataType) {
    case DATA_OBJECT:
        track = makeTrack<ObjectData>(trackStream, dataType);
        break;
    case DATA_HISTORY:
        track = makeTrack<HistoryData>(trackStream, dataType);
        break;
    case DATA_IO:
        // Created without makeTrack, since emptyIndex has no index for this type; the same goes
        // for spectrum tracks.
        track = std::make_shared<DataTrackPrivate<IOData>>(&trackStream);
        break;
    case DATA_COUNTER:
        track = makeTrack<CounterData>(trackStream, dataType);
        break;
    case DATA_SPECTRUM:
        track = std::make_shared<DataTrackPrivate<SpectrumData>>(&trackStream);
        break;
    case DATA_RAW:
        track = makeTrack<RawData>(trackStream, dataType);
        break;
    case DATA_RAW_TESMAR: {
        std::shared_ptr<DataTrackPrivate<RawDataTesmar>> tesmar =
            makeTrack<RawDataTesmar>(trackStream, dataType);
        // Weak: a track handle may hold the track a moment longer than its source lives.
        std::weak_ptr<DataSourcePrivate> source = weak_from_this();
        // weak_from_this gives an empty pointer unless a shared_ptr already owns the source, and
        // the check would then refuse every sample. A strong pointer would form a cycle, as the
        // source owns the track that keeps this function.
        tesmar->setSampleCheck([source](const RawDataTesmar& sample) {
            const std::shared_ptr<DataSourcePrivate> owner = source.lock();
            return owner && owner->acceptsTesmarSample(sample);
        });
        track = tesmar;
        break;
    }
    // Other types get no track, yet the result is still true, so callers have to test the track
    // itself.
    default:
        break;
    }
    return true;
}

bool DataSourcePrivate::setupDataTrack(FileStream& trackStream, FileStream& indexStream,
                                       const std::shared_ptr<DataTrackListener>& listener)
{
    // Needed although the other overload tests this too: that one returns true for an existing
    // track, and the index would then be loaded into it a second time.
    if (track) {
        return true;
    }
    if (!setupDataTrack(trackStream, listener)) {
        ZARN_TRACE_ERROR(kSetupFunction) << "Failed to setup data track.";
        return false;
    }
    // A missing index file is no error: the track simply goes on with the index it was created
    // with.
    if (!PathUtil::exists(indexStream.path())) {
        return true;
    }
    if (!track || !track->index()) {
        return false;
    }
    const bool loaded = track->index()->load(indexStream);
    if (!loaded) {
        // A load that stopped part-way keeps the runs read before the refused one; they
        // may count bytes the track does not hold, and samples written later would be
        // counted behind them. The track goes on with an index that counts nothing.
        track->setIndex(emptyIndex(dataType));
        // The track stays in place despite the false result, so a further call finds it and
        // returns true.
        return false;
    }
    // The sample types must match those chosen when the track was created, because setupReading
    // casts without a check.
    switch (dataType) {
    case DATA_OBJECT: setupReading<ObjectData>(track); break;
    case DATA_HISTORY: setupReading<HistoryData>(track); break;
    case DATA_COUNTER: setupReading<CounterData>(track); break;
    case DATA_RAW: setupReading<RawData>(track); break;
    case DATA_RAW_TESMAR: setupReading<RawDataTesmar>(track); break;
    default: return false;
    }
    return true;
}

// Compares the channels of the sample's first tuple with the source's ids; an empty sample is
// refused.
bool DataSourcePrivate::acceptsTesmarSample(const RawDataTesmar& sample) const
{
    if (sample.data().empty()) {
        return false;
    }
    const TesmarTuple& tuple = sample.data().front();
    // The loops below only ask whether each channel in the sample belongs to the source. Without
    // this count, a sample that lacks one of the source's channels would pass. A source with
    // channels 1, 2 and 5 needs two sensor values and one auxiliary value.
    if (tesmarIds.size() != tuple.sensorValues.size() + tuple.auxInputValues.size()) {
        return false;
    }
    for (const auto& sensor : tuple.sensorValues) {
        // Sensors count from 0 and channels from 1, so sensor 0 is channel 1 and sensor 3 is
        // channel 4.
        if (!hasTesmarChannel(static_cast<TesmarChannel>(static_cast<uint32_t>(sensor.first) + 1u))) {
            return false;
        }
    }
    for (const auto& input : tuple.auxInputValues) {
        // Auxiliary inputs follow the four sensors: input 0 is channel 5 and input 1 is channel 6.
        // Input 2 would be channel 7, which makeTesmarIds does not know, so the sample is refused.
        if (!hasTesmarChannel(static_cast<TesmarChannel>(static_cast<uint32_t>(input.first) + 5u))) {
            return false;
        }
    }
    return true;
}

bool DataSourcePrivate::hasTesmarChannel(TesmarChannel channel) const
{
    const TesmarIds wanted = makeTesmarIds({channel});
    // An unknown channel yields no pair, and reading the first element below would be undefined.
    if (wanted.empty()) {
        return false;
    }
    const auto& pair = *wanted.begin();
    // One input type can occur with several input ids, so every entry of that type has to be
    // compared: channels 1 to 4 share a type and differ only in the input id.
    const auto range = tesmarIds.equal_range(pair.first);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == pair.second) {
            return true;
        }
    }
    return false;
}

// The message is filled step by step and not cleared on failure, so after a false result its
// content must not be used.
bool DataSourcePrivate::toMessage(Zarn::DataSource& message) const
{
    auto fail = [](const char* text) {
        ZARN_TRACE_ERROR(kToMessageFunction) << text;
        return false;
    };

    Zarn::DataSource_ID& id = *message.mutable_id();
    // The data type decides which id is written, and fromMessage reads the same one back; ids of
    // another kind are not stored.
    if (dataType == DATA_HISTORY) {
        Zarn::DataSource_HistoryId& history = *id.mutable_historyid();
        history.set_objectid(historyId.objectId);
        bool ok = false;
        const Zarn::HistoryDataType type = toZarn(historyId.type, ok);
        if (!ok) {
            return fail("Invalid HistoryDataType.");
        }
        history.set_type(type);
    } else if (dataType == DATA_RAW_TESMAR) {
        for (const auto& entry : tesmarIds) {
            Zarn::DataSource_TesmarId& tesmar = *id.add_tesmarid();
            tesmar.set_inputid(entry.second);
            bool ok = false;
            const Zarn::IOType type = toZarn(entry.first, ok);
            if (!ok) {
                return fail("Invalid IOType in TesmarId.");
            }
            tesmar.set_iotype(type);
        }
    } else {
        id.set_simpleid(simpleId);
    }

    Zarn::DataSource_GeneralInfo& info = *message.mutable_info();
    bool ok = false;
    const Zarn::DataType type = toZarn(dataType, ok);
    if (!ok) {
        return fail("Invalid DataType.");
    }
    info.set_datatype(type);
    // Protobuf string fields are meant to hold UTF-8, so text is repaired before it is stored; the
    // name in the source itself stays as it was.
    info.set_name(repairUtf8(name));
    info.set_deviceid(deviceId);
    if (!inRange(dimension, DIMENSION_NONE, DIMENSION_DIGITAL)) {
        return fail("Invalid physical dimension.");
    }
    // This cast, like the similar ones below, relies on both enums using the same numbers. A new
    // value has to be added on both sides, and the range checks in toMessage and fromMessage have
    // to cover it.
    info.set_dimension(static_cast<Zarn::PhysicalDimension>(dimension));
    info.set_unitstring(repairUtf8(unitString));
    if (!inRange(rangeType, RANGE_DIRECT, RANGE_REVERSE)) {
        return fail("Invalid DataRangeType.");
    }
    info.set_rangetype(static_cast<Zarn::DataRangeType>(rangeType));
    if (!inRange(valueComputingType, VALUE_ABSOLUTE, VALUE_RELATIVE)) {
        return fail("Invalid ValueComputingType.");
    }
    info.set_valuecomputingtype(static_cast<Zarn::ValueComputingType>(valueComputingType));
    info.set_comment(repairUtf8(comment));

    Zarn::DataSource_Limits& stored = *message.mutable_limits();
    stored.set_baselevel(limit(BaseLevel));
    stored.set_warninglevel(limit(WarningLevel));
    stored.set_damangelevel(limit(DamageLevel));
    stored.set_counter(limit(Counter));

    Zarn::DataSource_Specialization& special = *message.mutable_specialization();
    // For object, IO and counter sources an unset value is valid and is written as an explicit
    // flag, whereas a history source must have one.
    const bool unset = specialization == kUnsetEnum;
    switch (dataType) {
    case DATA_OBJECT:
        if (unset) {
            special.set_nospecialization(true);
        } else if (isObjectType(specialization)) {
            special.set_objecttype(static_cast<Zarn::ObjectType>(specialization));
        } else {
            return fail("Invalid ObjectType specialization.");
        }
        break;
    // Nothing is set for this type, and fromMessage accepts a record without any specialization
    // here.
    case DATA_SUBOBJECT:
        break;
    case DATA_HISTORY:
        if (unset || !inRange(specialization, HISTORY_OBJECT_VALUE, HISTORY_REFERENCE)) {
            return fail("Invalid HistoryDataType specialization.");
        }
        special.set_historicaldatatype(static_cast<Zarn::HistoryDataType>(specialization));
        break;
    case DATA_IO:
        if (unset) {
            special.set_nospecialization(true);
        } else if (inRange(specialization, IO_DYNAMIC_INPUT, IO_LED)) {
            special.set_iotype(static_cast<Zarn::IOType>(specialization));
        } else {
            return fail("Invalid IOType specialization.");
        }
        break;
    case DATA_COUNTER:
        if (unset) {
            special.set_nospecialization(true);
        } else if (inRange(specialization, COUNTER_KIV_UPTIME, COUNTER_TOTALISATOR)) {
            special.set_countertype(static_cast<Zarn::CounterType>(specialization));
        } else {
            return fail("Invalid CounterType specialization.");
        }
        break;
    // For the remaining types the flag is written whatever the specialization field holds.
    default:
        special.set_nospecialization(true);
        break;
    }

    // One subobject with an invalid enum value fails the whole record.
    for (const Subobject& subobject : subobjects) {
        Zarn::DataSource_Subobject& entry = *message.add_subobjects();
        entry.set_sensorid(subobject.sensorId);
        entry.set_triggerid(subobject.triggerId);
        if (!inRange(subobject.triggerType, TRIGGER_ANALOGUE, TRIGGER_DYNAMIC)) {
            return fail("Invalid subobject TriggerType.");
        }
        entry.set_triggertype(static_cast<Zarn::TriggerType>(subobject.triggerType));
        if (!inRange(subobject.analysingMethod, METHOD_FFT, METHOD_H_FFT)) {
            return fail("Invalid subobject AnalysingMethod.");
        }
        entry.set_analysingmethod(static_cast<Zarn::AnalysingMethod>(subobject.analysingMethod));
        entry.set_freqposition(subobject.parameter(Subobject::FreqPosition));
        entry.set_freqfactor(subobject.parameter(Subobject::FreqFactor));
        entry.set_freqwindowpercent(subobject.parameter(Subobject::FreqWindowPercent));
        entry.set_freqwindowmin(subobject.parameter(Subobject::FreqWindowMin));
        entry.set_freqwindowmax(subobject.parameter(Subobject::FreqWindowMax));
        entry.set_gearratio(subobject.parameter(Subobject::GearRatio));
    }
    return true;
}

// Expects a newly made source, as DataSourceCollection::fromMessage supplies: Tesmar ids and
// limits are added to those already present. Fields are assigned while reading, so a source for
// which this returns false is only partly loaded and should be dropped.
bool DataSourcePrivate::fromMessage(const Zarn::DataSource& message)
{
    auto fail = [](const char* text) {
        ZARN_TRACE_ERROR(kFromMessageFunction) << text;
        return false;
    };

    const Zarn::DataSource_GeneralInfo& info = message.info();
    bool ok = false;
    const DataType type = fromZarn(info.datatype(), ok);
    if (!ok) {
        return fail("Invalid DataType.");
    }
    // Set first, because the choice of id below and the reading of the specialization at the end
    // both depend on it.
    dataType = type;

    const Zarn::DataSource_ID& id = message.id();
    if (dataType == DATA_HISTORY) {
        const HistoryDataType historyType = fromZarn(id.historyid().type(), ok);
        if (!ok) {
            return fail("Invalid HistoryDataType.");
        }
        historyId = HistoryId(id.historyid().objectid(), historyType);
    } else if (dataType == DATA_RAW_TESMAR) {
        for (const Zarn::DataSource_TesmarId& tesmar : id.tesmarid()) {
            const IOType ioType = fromZarn(tesmar.iotype(), ok);
            if (!ok) {
                return fail("Invalid IOType in TesmarId.");
            }
            tesmarIds.emplace(ioType, tesmar.inputid());
        }
    } else {
        simpleId = id.simpleid();
    }

    name = info.name();
    deviceId = info.deviceid();
    // A record can carry a number that the enum does not name, so the range is tested before the
    // cast.
    if (!inRange(info.dimension(), DIMENSION_NONE, DIMENSION_DIGITAL)) {
        return fail("Invalid physical dimension.");
    }
    dimension = static_cast<PhysicalDimension>(info.dimension());
    unitString = info.unitstring();
    if (!inRange(info.rangetype(), RANGE_DIRECT, RANGE_REVERSE)) {
        return fail("Invalid DataRangeType.");
    }
    rangeType = static_cast<DataRangeType>(info.rangetype());
    if (!inRange(info.valuecomputingtype(), VALUE_ABSOLUTE, VALUE_RELATIVE)) {
        return fail("Invalid ValueComputingType.");
    }
    valueComputingType = static_cast<ValueComputingType>(info.valuecomputingtype());
    comment = info.comment();

    const Zarn::DataSource_Limits& stored = message.limits();
    // Indexed by the limit constants in the loop below, so the order here has to follow theirs
    // from BaseLevel to Counter.
    const double storedLimits[] = {stored.baselevel(), stored.warninglevel(), stored.damangelevel(),
                                   stored.counter()};
    for (int32_t kind = BaseLevel; kind <= Counter; ++kind) {
        // Narrowed before the comparison, because kAbsentValue was a float when written. A float
        // widened to double narrows back to the same float, so the absent value is recognised
        // exactly.
        const float value = narrow(storedLimits[kind]);
        if (value != kAbsentValue) {
            limits[kind] = value;
        }
    }

    // Collected apart, so that a bad entry leaves the source's own list untouched.
    std::vector<Subobject> loaded;
    for (const Zarn::DataSource_Subobject& entry : message.subobjects()) {
        Subobject subobject;
        // Unlike the limits, absent parameters are stored in the map too; parameter() returns the
        // same value either way.
        subobject.parameters[Subobject::FreqPosition] = entry.freqposition();
        subobject.parameters[Subobject::FreqFactor] = entry.freqfactor();
        subobject.parameters[Subobject::FreqWindowPercent] = entry.freqwindowpercent();
        subobject.parameters[Subobject::FreqWindowMin] = entry.freqwindowmin();
        subobject.parameters[Subobject::FreqWindowMax] = entry.freqwindowmax();
        subobject.parameters[Subobject::GearRatio] = entry.gearratio();
        if (!inRange(entry.triggertype(), TRIGGER_ANALOGUE, TRIGGER_DYNAMIC)) {
            return fail("Invalid subobject TriggerType.");
        }
        if (!inRange(entry.analysingmethod(), METHOD_FFT, METHOD_H_FFT)) {
            return fail("Invalid subobject AnalysingMethod.");
        }
        subobject.sensorId = entry.sensorid();
        subobject.triggerId = entry.triggerid();
        subobject.triggerType = static_cast<TriggerType>(entry.triggertype());
        subobject.analysingMethod = static_cast<AnalysingMethod>(entry.analysingmethod());
        loaded.push_back(std::move(subobject));
    }
    subobjects = std::move(loaded);

    const Zarn::DataSource_Specialization& special = message.specialization();
    using Kind = Zarn::DataSource_Specialization::TypeCase;
    // With the flag set there is nothing more to read, and the specialization keeps the value it
    // had before.
    if (special.type_case() == Kind::kNoSpecialization && special.nospecialization()) {
        // A history source is written with its history type only, so a record without one
        // would load into a source that can never be saved again.
        if (dataType == DATA_HISTORY) {
            return fail("Invalid HistoryDataType specialization.");
        }
        return true;
    }
    // Gives 0 when the record holds a different member, so a counter type stored with an IO source
    // is not taken for an IO type; the range check of the case then judges the 0.
    auto held = [&special](Kind kind, int32_t value) { return special.type_case() == kind ? value : 0; };
    int32_t value = 0;
    switch (dataType) {
    case DATA_OBJECT:
        value = held(Kind::kObjectType, special.objecttype());
        if (!isObjectType(value)) {
            return fail("Invalid ObjectType specialization.");
        }
        specialization = value;
        break;
    case DATA_SUBOBJECT:
        break;
    case DATA_HISTORY:
        value = held(Kind::kHistoricalDataType, special.historicaldatatype());
        if (!inRange(value, HISTORY_OBJECT_VALUE, HISTORY_REFERENCE)) {
            return fail("Invalid HistoryDataType specialization.");
        }
        specialization = value;
        break;
    case DATA_IO:
        value = held(Kind::kIoType, special.iotype());
        if (!inRange(value, IO_DYNAMIC_INPUT, IO_LED)) {
            return fail("Invalid IOType specialization.");
        }
        specialization = value;
        break;
    case DATA_COUNTER:
        value = held(Kind::kCounterType, special.countertype());
        if (!inRange(value, COUNTER_KIV_UPTIME, COUNTER_TOTALISATOR)) {
            return fail("Invalid CounterType specialization.");
        }
        specialization = value;
        break;
    // Whatever the record holds for these types is ignored, matching toMessage, which writes only
    // the flag for them.
    default:
        specialization = kUnsetEnum;
        break;
    }
    return true;
}

}  // namespace zarn
}  // namespace ruk
