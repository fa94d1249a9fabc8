// Data-source records: the conversion of a source to and from its "DataSources" record,
// every range check with its text, and the list of records with its per-device keys.
#include <gtest/gtest.h>

#include <cfloat>

#include "private/datasourceprivate.h"
#include "recording_trace.h"
#include "support/zarn_test_files.h"
#include "zarn/datasourcecollection.h"

namespace {

using namespace ruk::zarn;
using ruk::zarn::testing::ScopedRecordingTrace;

constexpr double kAbsent = 3.4028234663852886e+38;

std::string lastText(const ScopedRecordingTrace& trace)
{
    return trace.lines().empty() ? std::string() : trace.lines().back().text;
}

TEST(DataSourceRecordTest, HistorySourceNeedsItsHistoryIdToBeWritten)
{
    ScopedRecordingTrace trace;
    DataSourcePrivate simple(1, 5, "h", DATA_HISTORY, DIMENSION_NONE);
    EXPECT_EQ(simple.key(), 5u);
    Zarn::DataSource record;
    EXPECT_FALSE(simple.toMessage(record));
    EXPECT_EQ(lastText(trace), "Invalid HistoryDataType. ");
    EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DataSourcePrivate::toMessage");

    DataSourcePrivate history(1, HistoryId{5, HISTORY_AVERAGE}, "h", DIMENSION_NONE);
    history.specialization = HISTORY_AVERAGE;
    Zarn::DataSource written;
    ASSERT_TRUE(history.toMessage(written));
    EXPECT_EQ(written.id().historyid().objectid(), 5u);
    EXPECT_EQ(written.id().historyid().type(), Zarn::HISTORY_AVERAGE);
    EXPECT_EQ(written.specialization().historicaldatatype(), Zarn::HISTORY_AVERAGE);
    DataSourcePrivate read;
    ASSERT_TRUE(read.fromMessage(written));
    EXPECT_EQ(read.historyId, (HistoryId{5, HISTORY_AVERAGE}));
    EXPECT_EQ(read.specialization, HISTORY_AVERAGE);
    EXPECT_EQ(read.key(), history.key());
}

TEST(DataSourceRecordTest, CounterSpecializationUnsetOrEmpty)
{
    DataSourcePrivate counter(1, 2, "c", DATA_COUNTER, DIMENSION_NONE);
    Zarn::DataSource record;
    ASSERT_TRUE(counter.toMessage(record));
    EXPECT_TRUE(record.specialization().nospecialization());
    DataSourcePrivate read;
    ASSERT_TRUE(read.fromMessage(record));
    EXPECT_EQ(read.specialization, kUnsetEnum);

    record.mutable_specialization()->Clear();
    DataSourcePrivate empty;
    ASSERT_TRUE(empty.fromMessage(record));
    EXPECT_EQ(empty.specialization, COUNTER_KIV_UPTIME);
}

TEST(DataSourceRecordTest, MissingLimitsAreWrittenAsTheLargestFloatAndReadBackMissing)
{
    DataSourcePrivate source(1, 2, "c", DATA_COUNTER, DIMENSION_NONE);
    source.limits[DataSourcePrivate::WarningLevel] = 4.5f;
    Zarn::DataSource record;
    ASSERT_TRUE(source.toMessage(record));
    EXPECT_EQ(record.limits().baselevel(), kAbsent);
    EXPECT_EQ(record.limits().warninglevel(), 4.5);
    EXPECT_EQ(record.limits().damangelevel(), kAbsent);
    EXPECT_EQ(record.limits().counter(), kAbsent);
    DataSourcePrivate read;
    ASSERT_TRUE(read.fromMessage(record));
    EXPECT_EQ(read.limits, (std::map<int32_t, float>{{DataSourcePrivate::WarningLevel, 4.5f}}));

    record.clear_limits();
    DataSourcePrivate bare;
    ASSERT_TRUE(bare.fromMessage(record));
    EXPECT_EQ(bare.limits, (std::map<int32_t, float>{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}));

    // A stored value beyond a float's range is an infinity, not an undefined conversion.
    record.mutable_limits()->set_baselevel(1e300);
    DataSourcePrivate huge;
    ASSERT_TRUE(huge.fromMessage(record));
    EXPECT_EQ(huge.limits[0], std::numeric_limits<float>::infinity());
}

TEST(DataSourceRecordTest, SubobjectParametersRoundTrip)
{
    Zarn::DataSource record;
    record.mutable_info()->set_datatype(Zarn::DATA_OBJECT);
    Zarn::DataSource_Subobject& subobject = *record.add_subobjects();
    subobject.set_sensorid(3);
    subobject.set_triggerid(4);
    subobject.set_triggertype(Zarn::TRIGGER_DYNAMIC);
    subobject.set_analysingmethod(Zarn::METHOD_H_FFT);
    subobject.set_freqfactor(2.5f);
    subobject.set_freqposition(1.5f);
    DataSourcePrivate read;
    ASSERT_TRUE(read.fromMessage(record));
    ASSERT_EQ(read.subobjects.size(), 1u);
    EXPECT_EQ(read.subobjects[0].parameter(Subobject::FreqFactor), 2.5f);
    EXPECT_EQ(read.subobjects[0].parameter(Subobject::FreqPosition), 1.5f);
    EXPECT_EQ(read.subobjects[0].triggerType, TRIGGER_DYNAMIC);
    Zarn::DataSource written;
    ASSERT_TRUE(read.toMessage(written));
    EXPECT_EQ(written.subobjects(0).freqfactor(), 2.5f);
    EXPECT_EQ(written.subobjects(0).freqposition(), 1.5f);
    EXPECT_EQ(written.subobjects(0).gearratio(), 0.0f);
    EXPECT_EQ(written.subobjects(0).sensorid(), 3u);
    EXPECT_EQ(written.subobjects(0).analysingmethod(), Zarn::METHOD_H_FFT);
    // An object record without a specialization reads as object type 0.
    EXPECT_EQ(written.specialization().type_case(), Zarn::DataSource_Specialization::kObjectType);
    EXPECT_EQ(written.specialization().objecttype(), Zarn::OBJECT_UNBALANCE);
}

TEST(DataSourceRecordTest, TesmarInputsKeepTheirOrder)
{
    DataSourcePrivate source(1, makeTesmarIds({2, 1}), "t", DIMENSION_ACCELERATION);
    EXPECT_EQ(source.key(), 1u);
    Zarn::DataSource record;
    ASSERT_TRUE(source.toMessage(record));
    ASSERT_EQ(record.id().tesmarid_size(), 2);
    EXPECT_EQ(record.id().tesmarid(0).inputid(), 1u);
    EXPECT_EQ(record.id().tesmarid(1).inputid(), 0u);
    EXPECT_EQ(record.id().simpleid(), 0u);
    DataSourcePrivate read;
    ASSERT_TRUE(read.fromMessage(record));
    EXPECT_EQ(read.tesmarIds, source.tesmarIds);
    EXPECT_EQ(read.key(), 1u);
}

TEST(DataSourceRecordTest, SubobjectSourceHasNoSpecializationEitherWay)
{
    DataSourcePrivate source(1, 3, "s", DATA_SUBOBJECT, DIMENSION_NONE);
    source.specialization = OBJECT_BEARING;
    Zarn::DataSource record;
    ASSERT_TRUE(source.toMessage(record));
    EXPECT_EQ(record.specialization().type_case(), Zarn::DataSource_Specialization::TYPE_NOT_SET);
    EXPECT_TRUE(record.has_specialization());
    record.mutable_specialization()->set_countertype(Zarn::COUNTER_TOTALISATOR);
    DataSourcePrivate read;
    ASSERT_TRUE(read.fromMessage(record));
    EXPECT_EQ(read.specialization, kUnsetEnum);
}

// A record that loads must save again; a history record saying it has no
// specialization cannot, as a history source is written with its history type.
TEST(DataSourceRecordTest, RecordWithoutSpecializationLoadsOnlyWhenItSavesAgain)
{
    for (int32_t type = DATA_OBJECT; type <= DATA_RAW_TESMAR; ++type) {
        ScopedRecordingTrace trace;
        Zarn::DataSource record;
        record.mutable_info()->set_datatype(static_cast<Zarn::DataType>(type));
        record.mutable_info()->set_deviceid(7);
        record.mutable_id()->mutable_historyid()->set_objectid(9);
        record.mutable_id()->mutable_historyid()->set_type(Zarn::HISTORY_AVERAGE);
        record.mutable_specialization()->set_nospecialization(true);
        DataSourcePrivate read;
        if (type == DATA_HISTORY) {
            ASSERT_FALSE(read.fromMessage(record));
            EXPECT_EQ(lastText(trace), "Invalid HistoryDataType specialization. ");
            EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DataSourcePrivate::fromMessage");
            continue;
        }
        ASSERT_TRUE(read.fromMessage(record)) << type;
        EXPECT_EQ(read.specialization, kUnsetEnum) << type;
        Zarn::DataSource written;
        EXPECT_TRUE(read.toMessage(written)) << type;
    }

    // The same history record in a list stops the list there, as any refused record does.
    Zarn::DataSources stored;
    Zarn::DataSource& fine = *stored.add_datasources();
    fine.mutable_info()->set_datatype(Zarn::DATA_HISTORY);
    fine.mutable_id()->mutable_historyid()->set_type(Zarn::HISTORY_SPEED);
    fine.mutable_specialization()->set_historicaldatatype(Zarn::HISTORY_SPEED);
    Zarn::DataSource& unsaveable = *stored.add_datasources();
    unsaveable = fine;
    unsaveable.mutable_id()->mutable_historyid()->set_objectid(3);
    unsaveable.mutable_specialization()->set_nospecialization(true);
    DataSourceCollection sources;
    EXPECT_FALSE(sources.fromMessage(stored));
    ASSERT_EQ(sources.count(), 1u);
    Zarn::DataSources again;
    EXPECT_TRUE(sources.toMessage(again));
}

TEST(DataSourceRecordTest, WritingRefusesValuesOutsideTheirRanges)
{
    struct Case {
        const char* text;
        void (*spoil)(DataSourcePrivate&);
    };
    const Case cases[] = {
        {"Invalid DataType. ", [](DataSourcePrivate& s) { s.dataType = DATA_OTHER; }},
        {"Invalid physical dimension. ", [](DataSourcePrivate& s) { s.dimension = DIMENSION_UNSET; }},
        {"Invalid physical dimension. ", [](DataSourcePrivate& s) { s.dimension = static_cast<PhysicalDimension>(8); }},
        {"Invalid DataRangeType. ", [](DataSourcePrivate& s) { s.rangeType = static_cast<DataRangeType>(2); }},
        {"Invalid ValueComputingType. ", [](DataSourcePrivate& s) { s.valueComputingType = VALUE_UNSET; }},
        {"Invalid ObjectType specialization. ", [](DataSourcePrivate& s) { s.specialization = 10; }},
        {"Invalid IOType specialization. ",
         [](DataSourcePrivate& s) { s.dataType = DATA_IO, s.specialization = 7; }},
        {"Invalid CounterType specialization. ",
         [](DataSourcePrivate& s) { s.dataType = DATA_COUNTER, s.specialization = 5; }},
        {"Invalid HistoryDataType specialization. ",
         [](DataSourcePrivate& s) { s.dataType = DATA_HISTORY, s.historyId = HistoryId{1, HISTORY_SPEED}; }},
        {"Invalid IOType in TesmarId. ",
         [](DataSourcePrivate& s) { s.dataType = DATA_RAW_TESMAR, s.tesmarIds = {{static_cast<IOType>(7), 1}}; }},
        {"Invalid subobject TriggerType. ",
         [](DataSourcePrivate& s) { s.subobjects.push_back(Subobject()), s.subobjects[0].triggerType = TRIGGER_UNSET; }},
        {"Invalid subobject AnalysingMethod. ",
         [](DataSourcePrivate& s) { s.subobjects.push_back(Subobject()), s.subobjects[0].analysingMethod = METHOD_INVALID; }},
    };
    for (const Case& c : cases) {
        ScopedRecordingTrace trace;
        DataSourcePrivate source(1, 2, "o", DATA_OBJECT, DIMENSION_NONE);
        Zarn::DataSource record;
        ASSERT_TRUE(source.toMessage(record)) << c.text;
        c.spoil(source);
        Zarn::DataSource spoiled;
        EXPECT_FALSE(source.toMessage(spoiled)) << c.text;
        EXPECT_EQ(lastText(trace), c.text);
    }
}

TEST(DataSourceRecordTest, ReadingRefusesValuesOutsideTheirRanges)
{
    struct Case {
        const char* text;
        void (*spoil)(Zarn::DataSource&);
    };
    const Case cases[] = {
        {"Invalid DataType. ", [](Zarn::DataSource& r) { r.mutable_info()->set_datatype(Zarn::DATA_OTHER); }},
        {"Invalid physical dimension. ",
         [](Zarn::DataSource& r) { r.mutable_info()->set_dimension(static_cast<Zarn::PhysicalDimension>(8)); }},
        {"Invalid DataRangeType. ",
         [](Zarn::DataSource& r) { r.mutable_info()->set_rangetype(static_cast<Zarn::DataRangeType>(2)); }},
        {"Invalid ValueComputingType. ",
         [](Zarn::DataSource& r) { r.mutable_info()->set_valuecomputingtype(static_cast<Zarn::ValueComputingType>(5)); }},
        {"Invalid HistoryDataType. ",
         [](Zarn::DataSource& r) {
             r.mutable_info()->set_datatype(Zarn::DATA_HISTORY);
             r.mutable_id()->mutable_historyid()->set_type(static_cast<Zarn::HistoryDataType>(4));
         }},
        {"Invalid IOType in TesmarId. ",
         [](Zarn::DataSource& r) {
             r.mutable_info()->set_datatype(Zarn::DATA_RAW_TESMAR);
             r.mutable_id()->add_tesmarid()->set_iotype(static_cast<Zarn::IOType>(9));
         }},
        {"Invalid ObjectType specialization. ",
         [](Zarn::DataSource& r) { r.mutable_specialization()->set_objecttype(static_cast<Zarn::ObjectType>(11)); }},
        {"Invalid subobject TriggerType. ",
         [](Zarn::DataSource& r) { r.add_subobjects()->set_triggertype(static_cast<Zarn::TriggerType>(4)); }},
        {"Invalid subobject AnalysingMethod. ",
         [](Zarn::DataSource& r) { r.add_subobjects()->set_analysingmethod(static_cast<Zarn::AnalysingMethod>(2)); }},
    };
    for (const Case& c : cases) {
        ScopedRecordingTrace trace;
        Zarn::DataSource record;
        record.mutable_info()->set_datatype(Zarn::DATA_OBJECT);
        record.mutable_specialization()->set_objecttype(Zarn::OBJECT_OTHER);
        DataSourcePrivate fine;
        ASSERT_TRUE(fine.fromMessage(record)) << c.text;
        EXPECT_EQ(fine.specialization, OBJECT_OTHER);
        c.spoil(record);
        DataSourcePrivate read;
        EXPECT_FALSE(read.fromMessage(record)) << c.text;
        EXPECT_EQ(lastText(trace), c.text);
        EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DataSourcePrivate::fromMessage");
    }
}

TEST(DataSourceCollectionTest, EqualKeysOfOneDeviceCollapseButNotAcrossDevices)
{
    Zarn::DataSources message;
    for (uint64_t device : {1u, 1u, 2u}) {
        Zarn::DataSource& record = *message.add_datasources();
        record.mutable_info()->set_datatype(Zarn::DATA_RAW);
        record.mutable_info()->set_deviceid(device);
        record.mutable_info()->set_name("device " + std::to_string(device));
        record.mutable_id()->set_simpleid(4);
    }
    message.mutable_datasources(1)->mutable_info()->set_name("second of device 1");
    DataSourceCollection sources;
    ASSERT_TRUE(sources.fromMessage(message));
    ASSERT_EQ(sources.count(), 2u);
    EXPECT_EQ(sources.items()[0]->name, "device 1");
    EXPECT_EQ(sources.items()[1]->deviceId, 2u);
    EXPECT_NE(sources.find(2, 4), sources.items().end());
    EXPECT_EQ(sources.find(3, 4), sources.items().end());
}

TEST(DataSourceCollectionTest, FailedConversionsStopWithTheirTexts)
{
    ScopedRecordingTrace trace;
    DataSourceCollection sources;
    sources.add(1, 1, "fine", DATA_RAW, DIMENSION_NONE);
    sources.add(1, 2, "bad", DATA_RAW, DIMENSION_UNSET);
    sources.add(1, 3, "never reached", DATA_RAW, DIMENSION_NONE);
    Zarn::DataSources written;
    EXPECT_FALSE(sources.toMessage(written));
    EXPECT_EQ(written.datasources_size(), 2);
    ASSERT_GE(trace.lines().size(), 2u);
    EXPECT_EQ(trace.lines()[trace.lines().size() - 2].text, "Invalid physical dimension. ");
    EXPECT_EQ(lastText(trace), "Failed to serialize DataSource. ");

    Zarn::DataSources stored;
    stored.add_datasources()->mutable_info()->set_datatype(Zarn::DATA_RAW);
    stored.add_datasources()->mutable_info()->set_datatype(Zarn::DATA_OTHER);
    DataSourceCollection read;
    EXPECT_FALSE(read.fromMessage(stored));
    EXPECT_EQ(read.count(), 1u);
    EXPECT_EQ(lastText(trace), "Failed to deserialize DataSource. ");
    EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DataSourceCollection::fromMessage");

    DataSourceCollection empty;
    Zarn::DataSources none;
    EXPECT_TRUE(empty.toMessage(none));
    EXPECT_EQ(none.ByteSizeLong(), 0u);
}

}  // namespace
