// The wire form of the Zarn schema: the encodings that files written by other tools
// rely on, open enumerations, undeclared fields and the UTF-8 rule of string fields.
#include <gtest/gtest.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Common.pb.h"
#include "CounterData.pb.h"
#include "CounterDataTrackIndex.pb.h"
#include "DataSources.pb.h"
#include "Devices.pb.h"
#include "FileInfo.pb.h"
#include "HistoryData.pb.h"
#include "HistoryDataTrackIndex.pb.h"
#include "IOData.pb.h"
#include "IODataTrackIndex.pb.h"
#include "ObjectData.pb.h"
#include "ObjectDataTrackIndex.pb.h"
#include "RawData.pb.h"
#include "RawDataTesmar.pb.h"
#include "RawDataTrackIndex.pb.h"
#include "SpectrumData.pb.h"
#include "SpectrumDataTrackIndex.pb.h"
#include "UserData.pb.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Map fields have no defined order, so golden bytes are taken deterministically.
std::string serializeDeterministic(const google::protobuf::Message& message) {
    // Read only after the inner block has closed, because the streams write into it through a
    // pointer.
    std::string out;
    {
        // The block settles the order of destruction: coded goes first and hands its unused buffer
        // space back to stream, which cuts the string to the bytes really written. If the string
        // were read while coded was still alive, it could end in surplus bytes.
        google::protobuf::io::StringOutputStream stream(&out);
        google::protobuf::io::CodedOutputStream coded(&stream);
        // Makes the serializer write map entries in key order. Without it, the sensor maps of
        // RawDataTesmar could come out in a different order from the expected bytes.
        coded.SetSerializationDeterministic(true);
        message.SerializeToCodedStream(&coded);
    }
    return out;
}

// Copies by range, so zero bytes survive. An expected {0x0A, 0x00} has to become a string of two
// characters, which a conversion from a C string would cut to one.
std::string toString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Both sides of the golden comparisons go through this, so a failure prints readable bytes such as
// "20 A0 8D 06". An empty message gives an empty text.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The unsigned type matters: with a signed char, 0xA0 would be negative, and c >> 4 would
    // index in front of the digit table instead of giving 10.
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Builds one run in whichever track index is named, since the six index messages share the fields
// index, entrysize and entrycount but each has its own Info type. The golden table uses the
// instantiations directly as encoders.
template <class Index>
std::string runOfThirteenByTwo() {
    Index index;
    auto* run = index.add_info();
    // Zero is the default of a field without presence, so it leaves no bytes. The run therefore
    // starts with tag 0x10 of field 2: 0A 04 10 0D 18 02, where 0A 04 is the enclosing field 1 and
    // its length.
    run->set_index(0);
    run->set_entrysize(13);
    run->set_entrycount(2);
    return serializeDeterministic(index);
}

// One row of a golden table: encode builds and serializes a message when the loop reaches it, and
// expected holds the bytes it must give. The text in what names the row in a failure.
struct GoldenCase {
    const char* what;
    std::function<std::string()> encode;
    Bytes expected;
};

// Concentrates on defaults, presence and varint widths. A tag is the field number times 8 plus the
// wire type, so 0x20 is field 4 as a varint and 0x7A is field 15 with a length. Scalar fields
// without presence vanish at zero, while oneof members, submessages and repeated entries are
// written even when empty.
TEST(SchemaWireForm, GoldenEncodings) {
    const GoldenCase cases[] = {
        // File metadata.
        {"FileInfo formatVersion 100000, DATA_HISTORY",
         [] {
             // 100000 splits into groups of seven bits, lowest first: 32, 13 and 6. The first two
             // carry the continuation bit, which gives A0 8D 06 after the tag 20. Field 9 follows
             // as 48 02.
             Zarn::FileInfo m;
             m.set_formatversion(100000);
             m.set_type(Zarn::DATA_HISTORY);
             return serializeDeterministic(m);
         },
         {0x20, 0xA0, 0x8D, 0x06, 0x48, 0x02}},
        {"FileInfo all defaults", [] { return serializeDeterministic(Zarn::FileInfo()); }, {}},
        {"FileInfo of a DEVICE_KIV file has no field 5",
         [] {
             // Both values are number 0 of their enumerations, so neither is written, and a reader
             // cannot tell them from fields that were never set.
             Zarn::FileInfo m;
             m.set_devicefamily(Zarn::DEVICE_KIV);
             m.set_type(Zarn::DATA_OBJECT);
             return serializeDeterministic(m);
         },
         {}},
        {"FileInfo DEVICE_PEX",
         [] {
             Zarn::FileInfo m;
             m.set_devicefamily(Zarn::DEVICE_PEX);
             return serializeDeterministic(m);
         },
         {0x28, 0x01}},
        {"FileInfo DEVICE_INVALID takes two bytes",
         [] {
             // 10000 is 78 * 128 + 16, so the varint is 90 4E: 16 with the continuation bit, then
             // 78.
             Zarn::FileInfo m;
             m.set_devicefamily(Zarn::DEVICE_INVALID);
             return serializeDeterministic(m);
         },
         {0x28, 0x90, 0x4E}},
        {"FileInfo DATA_INVALID takes two bytes",
         [] {
             Zarn::FileInfo m;
             m.set_type(Zarn::DATA_INVALID);
             return serializeDeterministic(m);
         },
         {0x48, 0x90, 0x4E}},
        {"FileInfo comment is field 15",
         [] {
             // Field 15 with wire type 2 gives 15 * 8 + 2 = 122, or 7A. It is the highest number
             // whose tag still fits in one byte.
             Zarn::FileInfo m;
             m.set_comment("x");
             return serializeDeterministic(m);
         },
         {0x7A, 0x01, 0x78}},
        {"Device id 0 KIVA", [] { return serializeDeterministic(Zarn::Device()); }, {}},
        {"Device KIVTESMAR",
         [] {
             Zarn::Device m;
             m.set_type(Zarn::Device_Type_KIVTESMAR);
             return serializeDeterministic(m);
         },
         {0x10, 0x32}},
        {"Device PEXB",
         [] {
             Zarn::Device m;
             m.set_type(Zarn::Device_Type_PEXB);
             return serializeDeterministic(m);
         },
         {0x10, 0x65}},
        {"Device INVALID takes three bytes",
         [] {
             // This INVALID is 100000, not the 10000 of the file metadata enumerations, so it
             // needs three varint bytes instead of two.
             Zarn::Device m;
             m.set_type(Zarn::Device_Type_INVALID);
             return serializeDeterministic(m);
         },
         {0x10, 0xA0, 0x8D, 0x06}},
        {"Device comment x",
         [] {
             Zarn::Device m;
             m.set_comment("x");
             return serializeDeterministic(m);
         },
         {0x7A, 0x01, 0x78}},
        {"Devices lists a default device",
         [] {
             Zarn::Devices m;
             // The entry has no content but still counts: tag 0A and length 00 keep the number of
             // list entries intact across a round trip.
             m.add_devices();
             return serializeDeterministic(m);
         },
         {0x0A, 0x00}},
        {"UserData with a default label",
         [] {
             Zarn::UserData m;
             m.add_labels();
             return serializeDeterministic(m);
         },
         {0x0A, 0x00}},
        {"UserData.Label default", [] { return serializeDeterministic(Zarn::UserData_Label()); }, {}},
        // Data sources.
        {"Specialization objectType OBJECT_UNBALANCE is written",
         [] {
             // OBJECT_UNBALANCE is 0, yet it is written, because a oneof member records that it
             // was chosen. Dropping 08 00 would make this choice look the same as an unset
             // specialization.
             Zarn::DataSource_Specialization m;
             m.set_objecttype(Zarn::OBJECT_UNBALANCE);
             return serializeDeterministic(m);
         },
         {0x08, 0x00}},
        {"Specialization noSpecialization true",
         [] {
             Zarn::DataSource_Specialization m;
             m.set_nospecialization(true);
             return serializeDeterministic(m);
         },
         {0x28, 0x01}},
        {"Specialization noSpecialization false",
         [] {
             Zarn::DataSource_Specialization m;
             // An explicit false also selects its oneof member, so it gives 28 00 where an
             // ordinary bool field would give nothing.
             m.set_nospecialization(false);
             return serializeDeterministic(m);
         },
         {0x28, 0x00}},
        {"Specialization ioType IO_INVALID",
         [] {
             Zarn::DataSource_Specialization m;
             m.set_iotype(Zarn::IO_INVALID);
             return serializeDeterministic(m);
         },
         {0x18, 0xA0, 0x8D, 0x06}},
        {"Specialization unset",
         [] { return serializeDeterministic(Zarn::DataSource_Specialization()); }, {}},
        {"DataSource with an empty specialization",
         [] {
             Zarn::DataSource m;
             // Calling the mutable accessor is enough to make the submessage present, hence 22 00
             // although nothing inside it is set.
             m.mutable_specialization();
             return serializeDeterministic(m);
         },
         {0x22, 0x00}},
        {"ID simpleID 0",
         [] {
             Zarn::DataSource_ID m;
             // The simple ID sits outside any oneof, so zero is left out and the whole message is
             // empty.
             m.set_simpleid(0);
             return serializeDeterministic(m);
         },
         {}},
        {"ID history 5 HISTORY_SPEED",
         [] {
             Zarn::DataSource_ID m;
             // The nested message has its own length: 12 04 opens field 2 with four bytes, then 08
             // 05 is the object and 10 02 the type.
             m.mutable_historyid()->set_objectid(5);
             m.mutable_historyid()->set_type(Zarn::HISTORY_SPEED);
             return serializeDeterministic(m);
         },
         {0x12, 0x04, 0x08, 0x05, 0x10, 0x02}},
        {"ID tesmar entries keep their order",
         [] {
             Zarn::DataSource_ID m;
             // The first entry holds only zeros and shrinks to 1A 00. It must still precede the
             // second entry, as position in a repeated field is part of the data.
             m.add_tesmarid();  // IO_DYNAMIC_INPUT, input 0
             auto* second = m.add_tesmarid();
             second->set_iotype(Zarn::IO_ANALOGUE_INPUT);
             second->set_inputid(1);
             return serializeDeterministic(m);
         },
         {0x1A, 0x00, 0x1A, 0x04, 0x08, 0x01, 0x10, 0x01}},
        {"Limits all zero", [] { return serializeDeterministic(Zarn::DataSource_Limits()); }, {}},
        {"Limits warningLevel 1.0",
         [] {
             Zarn::DataSource_Limits m;
             // A double takes eight bytes, lowest first, so 1.0 ends in F0 3F. Tag 0x11 is field 2
             // with wire type 1.
             m.set_warninglevel(1.0);
             return serializeDeterministic(m);
         },
         {0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"Limits damangeLevel is field 3",
         [] {
             Zarn::DataSource_Limits m;
             m.set_damangelevel(1.0);
             return serializeDeterministic(m);
         },
         {0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"Subobject gearRatio 1.0",
         [] {
             Zarn::DataSource_Subobject m;
             // Field 10 with wire type 5 gives 10 * 8 + 5 = 85, or 55, followed by the four bytes
             // of the float 1.0, lowest first.
             m.set_gearratio(1.0f);
             return serializeDeterministic(m);
         },
         {0x55, 0x00, 0x00, 0x80, 0x3F}},
        {"DataSources lists an empty source",
         [] {
             Zarn::DataSources m;
             m.add_datasources();
             return serializeDeterministic(m);
         },
         {0x0A, 0x00}},
        // Samples.
        {"CounterData all zero", [] { return serializeDeterministic(Zarn::CounterData()); }, {}},
        {"CounterData value -1 takes ten bytes",
         [] {
             Zarn::CounterData m;
             // The field is unsigned, so -1 becomes 2^64 - 1. Its 64 set bits fill nine groups of
             // seven and leave one bit over: nine FF bytes and a final 01.
             m.set_value(static_cast<uint64_t>(int64_t{-1}));
             return serializeDeterministic(m);
         },
         {0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"RawData flags 0 no values", [] { return serializeDeterministic(Zarn::RawData()); }, {}},
        {"RawData flags 7 values 1.0 2.0",
         [] {
             Zarn::RawData m;
             m.set_flags(7);
             // Repeated floats are packed: one tag 12, one length 08 for both values, then four
             // bytes each without further tags.
             m.add_values(1.0f);
             m.add_values(2.0f);
             return serializeDeterministic(m);
         },
         {0x08, 0x07, 0x12, 0x08, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}},
        {"RawDataTesmar empty", [] { return serializeDeterministic(Zarn::RawDataTesmar()); }, {}},
        {"RawDataTesmar sensor key 0 with no values",
         [] {
             // Indexing the map creates the entry. A map entry writes key and value even when both
             // are default, so key 0 appears as 08 00 and its empty value as 12 00, four bytes in
             // all.
             Zarn::RawDataTesmar m;
             (*m.mutable_sensorvalues())[0];
             return serializeDeterministic(m);
         },
         {0x12, 0x04, 0x08, 0x00, 0x12, 0x00}},
        {"HistoryData with one all-zero point",
         [] {
             Zarn::HistoryData m;
             m.add_data();
             return serializeDeterministic(m);
         },
         {0x0A, 0x00}},
        {"IOData state false is written",
         [] {
             Zarn::IOData m;
             // The state belongs to a oneof, so false is stored as 58 00 and stays distinct from a
             // sample with no state.
             m.set_state(false);
             return serializeDeterministic(m);
         },
         {0x58, 0x00}},
        {"IOData empty values are written",
         [] {
             Zarn::IOData m;
             // Selecting the values member without adding a number still writes 52 00, which tells
             // an empty list from a missing one.
             m.mutable_values();
             return serializeDeterministic(m);
         },
         {0x52, 0x00}},
        // Track indexes.
        {"CounterDataTrackIndex run", runOfThirteenByTwo<Zarn::CounterDataTrackIndex>,
         {0x0A, 0x04, 0x10, 0x0D, 0x18, 0x02}},
        {"HistoryDataTrackIndex run", runOfThirteenByTwo<Zarn::HistoryDataTrackIndex>,
         {0x0A, 0x04, 0x10, 0x0D, 0x18, 0x02}},
        {"IODataTrackIndex run", runOfThirteenByTwo<Zarn::IODataTrackIndex>,
         {0x0A, 0x04, 0x10, 0x0D, 0x18, 0x02}},
        {"ObjectDataTrackIndex run", runOfThirteenByTwo<Zarn::ObjectDataTrackIndex>,
         {0x0A, 0x04, 0x10, 0x0D, 0x18, 0x02}},
        {"RawDataTrackIndex run", runOfThirteenByTwo<Zarn::RawDataTrackIndex>,
         {0x0A, 0x04, 0x10, 0x0D, 0x18, 0x02}},
        {"SpectrumDataTrackIndex run", runOfThirteenByTwo<Zarn::SpectrumDataTrackIndex>,
         {0x0A, 0x04, 0x10, 0x0D, 0x18, 0x02}},
        {"HistoryDataTrackIndex run with parameterChanged",
         [] {
             Zarn::HistoryDataTrackIndex m;
             auto* run = m.add_info();
             // The index is not set here and so takes no bytes. The marker adds 50 01 and raises
             // the length of the run from 4 to 6.
             run->set_entrysize(13);
             run->set_entrycount(2);
             run->set_parameterchanged(true);
             return serializeDeterministic(m);
         },
         {0x0A, 0x06, 0x10, 0x0D, 0x18, 0x02, 0x50, 0x01}},
        {"CounterDataTrackIndex entrySize -1 is a ten-byte varint",
         [] {
             Zarn::CounterDataTrackIndex m;
             // This entry size is a signed int32, and negative values are extended to 64 bits
             // before encoding. The varint takes ten bytes, and with its tag the run is 0B, or
             // eleven, bytes long.
             m.add_info()->set_entrysize(-1);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0B, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"RawDataTrackIndex entrySize 4294967295: field 2 takes six bytes",
         [] {
             Zarn::RawDataTrackIndex m;
             // Here the entry size is unsigned, so the largest 32-bit value needs five varint
             // bytes, not ten. With the tag that makes the length 06.
             m.add_info()->set_entrysize(4294967295u);
             return serializeDeterministic(m);
         },
         {0x0A, 0x06, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"SpectrumDataTrackIndex OBJFILTER_INVALID takes one byte",
         [] {
             Zarn::SpectrumDataTrackIndex m;
             // This INVALID is 100, below 128, so one byte, 64, is enough. The separate value
             // OBJFILTER_INVALID_ENTRY is 100000.
             m.add_info()->set_filtermode(Zarn::OBJFILTER_INVALID);
             return serializeDeterministic(m);
         },
         {0x0A, 0x02, 0x28, 0x64}},
        {"Index without runs", [] { return serializeDeterministic(Zarn::RawDataTrackIndex()); }, {}},
    };
    // Compares hex text rather than raw strings, so a failure shows both byte rows next to the
    // name of the case.
    for (const GoldenCase& c : cases) {
        EXPECT_EQ(hex(c.encode()), hex(toString(c.expected))) << c.what;
    }
}

// Every field of every message set once to a value that shows its number, wire type and
// width (uint64 fields beyond 32 bits), so that a wrong number or type in a schema file
// changes the bytes.
TEST(SchemaWireForm, EveryFieldAtItsNumberAndWireType) {
    const GoldenCase cases[] = {
        {"FileInfo",
         [] {
             Zarn::FileInfo m;
             m.set_applicationname("a");
             m.set_companyname("b");
             // 0x010203 is 66051 and has different bits in each group of seven: 3, 4 and 4,
             // written 83 84 04. A mixed-up byte order would show.
             m.set_applicationversion(0x010203);
             m.set_formatversion(100000);
             m.set_devicefamily(Zarn::DEVICE_PEX);
             // A present-day time in milliseconds needs 41 bits and therefore six varint bytes,
             // which a 32-bit field could not hold.
             m.set_creationtime(1700000000000ull);
             m.set_timezone(60);
             m.set_name("n");
             m.set_type(Zarn::DATA_RAW_TESMAR);
             m.set_comment("c");
             return serializeDeterministic(m);
         },
         {0x0A, 0x01, 0x61, 0x12, 0x01, 0x62, 0x18, 0x83, 0x84, 0x04, 0x20, 0xA0, 0x8D,
          0x06, 0x28, 0x01, 0x30, 0x80, 0xD0, 0x95, 0xFF, 0xBC, 0x31, 0x38, 0x3C, 0x42,
          0x01, 0x6E, 0x48, 0x07, 0x7A, 0x01, 0x63}},
        {"Device",
         [] {
             Zarn::Device m;
             // Bit 33 and bit 0 are both set, so cutting the value to 32 bits would leave just 1.
             // The varint is 81 80 80 80 20; the final 20 is bit 5 of the group that starts at bit
             // 28.
             m.set_id((uint64_t{1} << 33) + 1);
             m.set_type(Zarn::Device_Type_PEXA);
             m.set_name("n");
             m.set_serialnumber("s");
             m.set_address("a");
             m.set_macaddress("m");
             m.set_comment("c");
             return serializeDeterministic(m);
         },
         {0x08, 0x81, 0x80, 0x80, 0x80, 0x20, 0x10, 0x64, 0x1A, 0x01, 0x6E, 0x22, 0x01,
          0x73, 0x2A, 0x01, 0x61, 0x32, 0x01, 0x6D, 0x7A, 0x01, 0x63}},
        {"Devices keep their order",
         [] {
             Zarn::Devices m;
             // The two ids make the entries distinguishable, so swapping them would change the
             // bytes.
             m.add_devices()->set_id(1);
             m.add_devices()->set_id(2);
             return serializeDeterministic(m);
         },
         {0x0A, 0x02, 0x08, 0x01, 0x0A, 0x02, 0x08, 0x02}},
        {"UserData label",
         [] {
             Zarn::UserData m;
             // The label is nested: 0A 0C announces twelve bytes, nine for the tagged double and
             // three for the tagged one-letter text.
             Zarn::UserData_Label* label = m.add_labels();
             label->set_position(1.0);
             label->set_text("t");
             return serializeDeterministic(m);
         },
         {0x0A, 0x0C, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x12, 0x01, 0x74}},
        {"DataSource",
         [] {
             Zarn::DataSource m;
             // Field 1 of the source. Its length 0E, or 14, is two bytes for the simple ID and six
             // each for the history ID and the one Tesmar entry.
             Zarn::DataSource_ID* id = m.mutable_id();
             id->set_simpleid(3);
             id->mutable_historyid()->set_objectid(5);
             id->mutable_historyid()->set_type(Zarn::HISTORY_SPEED);
             Zarn::DataSource_TesmarId* input = id->add_tesmarid();
             input->set_iotype(Zarn::IO_ANALOGUE_INPUT);
             input->set_inputid(2);
             // Eight fields in 13, or 19, bytes: five small varints at two bytes each and three
             // one-letter strings at three bytes each.
             Zarn::DataSource_GeneralInfo* info = m.mutable_info();
             info->set_datatype(Zarn::DATA_RAW);
             info->set_name("n");
             info->set_deviceid(1);
             info->set_dimension(Zarn::DIMENSION_VELOCITY);
             info->set_unitstring("u");
             info->set_rangetype(Zarn::RANGE_REVERSE);
             info->set_valuecomputingtype(Zarn::VALUE_RELATIVE);
             info->set_comment("c");
             // Four doubles at nine bytes each give the length 24, or 36. Four different values
             // keep a swap between two of the fields visible.
             Zarn::DataSource_Limits* limits = m.mutable_limits();
             limits->set_baselevel(1.0);
             limits->set_warninglevel(2.0);
             limits->set_damangelevel(3.0);
             limits->set_counter(4.0);
             // Only one member of this oneof can be set at a time, so the other members need cases
             // of their own.
             m.mutable_specialization()->set_historicaldatatype(Zarn::HISTORY_REFERENCE);
             // Four small varints and six tagged floats add up to 8 + 30 = 38 bytes, the length
             // 26. The six floats count from 1.0 to 6.0, so each tag from 2D to 55 is tied to its
             // own field.
             Zarn::DataSource_Subobject* sub = m.add_subobjects();
             sub->set_sensorid(1);
             sub->set_triggerid(2);
             sub->set_triggertype(Zarn::TRIGGER_DYNAMIC);
             sub->set_analysingmethod(Zarn::METHOD_H_FFT);
             sub->set_freqposition(1.0f);
             sub->set_freqfactor(2.0f);
             sub->set_freqwindowpercent(3.0f);
             sub->set_freqwindowmin(4.0f);
             sub->set_freqwindowmax(5.0f);
             sub->set_gearratio(6.0f);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0E, 0x08, 0x03, 0x12, 0x04, 0x08, 0x05, 0x10, 0x02, 0x1A, 0x04, 0x08,
          0x01, 0x10, 0x02, 0x12, 0x13, 0x08, 0x06, 0x12, 0x01, 0x6E, 0x18, 0x01, 0x20,
          0x02, 0x2A, 0x01, 0x75, 0x30, 0x01, 0x38, 0x01, 0x42, 0x01, 0x63, 0x1A, 0x24,
          0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x11, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x40, 0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
          0x40, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x40, 0x22, 0x02, 0x20,
          0x03, 0x2A, 0x26, 0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x20, 0x01, 0x2D, 0x00,
          0x00, 0x80, 0x3F, 0x35, 0x00, 0x00, 0x00, 0x40, 0x3D, 0x00, 0x00, 0x40, 0x40,
          0x45, 0x00, 0x00, 0x80, 0x40, 0x4D, 0x00, 0x00, 0xA0, 0x40, 0x55, 0x00, 0x00,
          0xC0, 0x40}},
        {"Specialization objectType OBJECT_OTHER",
         [] {
             Zarn::DataSource_Specialization m;
             // OBJECT_OTHER is 20, so the value byte is 14. A non-zero number shows the
             // enumeration value, which the earlier zero case could not.
             m.set_objecttype(Zarn::OBJECT_OTHER);
             return serializeDeterministic(m);
         },
         {0x08, 0x14}},
        {"Specialization counterType COUNTER_TOTALISATOR",
         [] {
             Zarn::DataSource_Specialization m;
             m.set_countertype(Zarn::COUNTER_TOTALISATOR);
             return serializeDeterministic(m);
         },
         {0x10, 0x04}},
        {"Specialization ioType IO_LED",
         [] {
             Zarn::DataSource_Specialization m;
             m.set_iotype(Zarn::IO_LED);
             return serializeDeterministic(m);
         },
         {0x18, 0x06}},
        {"DataSources keep their order",
         [] {
             Zarn::DataSources m;
             // The name is two levels down, so each entry nests as 0A 05, then 12 03, then 12 01
             // and the letter. The order of the letters proves the order of the list.
             m.add_datasources()->mutable_info()->set_name("a");
             m.add_datasources()->mutable_info()->set_name("b");
             return serializeDeterministic(m);
         },
         {0x0A, 0x05, 0x12, 0x03, 0x12, 0x01, 0x61, 0x0A, 0x05, 0x12, 0x03, 0x12, 0x01, 0x62}},
        {"CounterData",
         [] {
             Zarn::CounterData m;
             // Bit 40 lies in the sixth group of seven, hence five 80 bytes and a final 20.
             m.set_timestamp(uint64_t{1} << 40);
             // The top bit of the 32-bit flags must stay unsigned. Sign extension would turn these
             // five varint bytes into ten.
             m.set_flags(0x80000000u);
             m.set_value(5);
             return serializeDeterministic(m);
         },
         {0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x10, 0x80, 0x80, 0x80, 0x80, 0x08, 0x50,
          0x05}},
        {"HistoryData point",
         [] {
             Zarn::HistoryData m;
             Zarn::HistoryData_Point* point = m.add_data();
             point->set_timestamp(1);
             // Bit 16 falls into the third group of seven as bit 2, so the flags are 80 80 04 and
             // cannot fit a 16-bit field.
             point->set_flags(0x10000);
             point->set_value(1.5f);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0B, 0x08, 0x01, 0x10, 0x80, 0x80, 0x04, 0x1D, 0x00, 0x00, 0xC0, 0x3F}},
        {"IOData values and currentValues",
         [] {
             Zarn::IOData m;
             m.set_timestamp(1);
             m.set_flags(2);
             m.mutable_values()->add_values(1.0f);
             // The current values are field 12 and lie outside the oneof, so they can accompany
             // the values member. Their packed tag is 12 * 8 + 2 = 98, or 62.
             m.add_currentvalues(2.0f);
             return serializeDeterministic(m);
         },
         {0x08, 0x01, 0x10, 0x02, 0x52, 0x06, 0x0A, 0x04, 0x00, 0x00, 0x80, 0x3F, 0x62, 0x04,
          0x00, 0x00, 0x00, 0x40}},
        {"IOData state true",
         [] {
             Zarn::IOData m;
             // The companion case to state false: same tag 58, with the value byte changed to 01.
             m.set_state(true);
             return serializeDeterministic(m);
         },
         {0x58, 0x01}},
        {"ObjectData point (1, 2, 1.5, 3000, 0.25)",
         [] {
             Zarn::ObjectData m;
             Zarn::ObjectData_Point* point = m.add_data();
             point->set_timestamp(1);
             point->set_flags(2);
             // The three floats are fields 10, 11 and 12, giving tags 55, 5D and 65. Fields 3 to 9
             // are skipped, so consecutive numbering in a schema file would change these bytes.
             point->set_value(1.5f);
             point->set_speed(3000.0f);
             point->set_reference(0.25f);
             return serializeDeterministic(m);
         },
         {0x0A, 0x13, 0x08, 0x01, 0x10, 0x02, 0x55, 0x00, 0x00, 0xC0, 0x3F, 0x5D, 0x00,
          0x80, 0x3B, 0x45, 0x65, 0x00, 0x00, 0x80, 0x3E}},
        {"SpectrumData",
         [] {
             Zarn::SpectrumData m;
             m.set_timestamp(1);
             m.set_flags(2);
             // The speed list is field 3 and the value list field 4. The different lengths, 04 for
             // one float and 08 for two, show which list is which.
             m.add_rpmvalues(1.0f);
             m.add_values(2.0f);
             m.add_values(3.0f);
             return serializeDeterministic(m);
         },
         {0x08, 0x01, 0x10, 0x02, 0x1A, 0x04, 0x00, 0x00, 0x80, 0x3F, 0x22, 0x08, 0x00,
          0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}},
        {"CounterDataTrackIndex run",
         [] {
             Zarn::CounterDataTrackIndex m;
             Zarn::CounterDataTrackIndex_Info* run = m.add_info();
             // An index beyond 32 bits takes five varint bytes, which brings the run to 0A, or
             // ten, bytes.
             run->set_index(uint64_t{1} << 33);
             run->set_entrysize(13);
             run->set_entrycount(2);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0A, 0x08, 0x80, 0x80, 0x80, 0x80, 0x20, 0x10, 0x0D, 0x18, 0x02}},
        {"HistoryDataTrackIndex run with both markers",
         [] {
             Zarn::HistoryDataTrackIndex m;
             Zarn::HistoryDataTrackIndex_Info* run = m.add_info();
             run->set_index(1);
             run->set_entrysize(13);
             run->set_entrycount(2);
             // The two markers are fields 10 and 11. Both are written as 01, so only their tags,
             // 50 and 58, tell them apart on the wire.
             run->set_parameterchanged(true);
             run->set_baselinechanged(true);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0A, 0x08, 0x01, 0x10, 0x0D, 0x18, 0x02, 0x50, 0x01, 0x58, 0x01}},
        {"IODataTrackIndex run",
         [] {
             Zarn::IODataTrackIndex m;
             Zarn::IODataTrackIndex_Info* run = m.add_info();
             run->set_index(1);
             run->set_entrysize(13);
             // In this case the count, not the index, goes beyond 32 bits, so that its 64-bit
             // width is shown too.
             run->set_entrycount(uint64_t{1} << 33);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0A, 0x08, 0x01, 0x10, 0x0D, 0x18, 0x80, 0x80, 0x80, 0x80, 0x20}},
        {"ObjectDataTrackIndex run with baseline",
         [] {
             Zarn::ObjectDataTrackIndex m;
             Zarn::ObjectDataTrackIndex_Info* run = m.add_info();
             run->set_index(1);
             run->set_entrysize(13);
             run->set_entrycount(2);
             // 0.5 has the float bytes 00 00 00 3F. The field has the same number and tag, 55, as
             // the value of an ObjectData point, but in a different message.
             run->set_baseline(0.5f);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0B, 0x08, 0x01, 0x10, 0x0D, 0x18, 0x02, 0x55, 0x00, 0x00, 0x00, 0x3F}},
        {"RawDataTrackIndex run with its time base",
         [] {
             Zarn::RawDataTrackIndex m;
             Zarn::RawDataTrackIndex_Info* run = m.add_info();
             run->set_index(1);
             run->set_entrysize(13);
             run->set_entrycount(2);
             // 25600 is 200 * 128, so the lowest group is zero: 80, then 72 with the continuation
             // bit as C8, then 01. The time base uses fields 10 to 12 and makes the run 13, or 19,
             // bytes long.
             run->set_samplerate(25600);
             run->set_starttimestamp(1700000000000ull);
             run->set_sampleduration(39);
             return serializeDeterministic(m);
         },
         {0x0A, 0x13, 0x08, 0x01, 0x10, 0x0D, 0x18, 0x02, 0x50, 0x80, 0xC8, 0x01, 0x58,
          0x80, 0xD0, 0x95, 0xFF, 0xBC, 0x31, 0x60, 0x27}},
        {"SpectrumDataTrackIndex run with method, filter and dimension",
         [] {
             Zarn::SpectrumDataTrackIndex m;
             Zarn::SpectrumDataTrackIndex_Info* run = m.add_info();
             run->set_index(1);
             run->set_entrysize(13);
             run->set_entrycount(2);
             run->set_analysingmethod(Zarn::METHOD_H_FFT);
             // The highest custom filter is 124, or 7C, which still fits in one varint byte.
             // Method, filter and dimension follow the count directly as fields 4 to 6.
             run->set_filtermode(Zarn::OBJFILTER_CUSTOM_24);
             run->set_dimension(Zarn::DIMENSION_DIGITAL);
             return serializeDeterministic(m);
         },
         {0x0A, 0x0C, 0x08, 0x01, 0x10, 0x0D, 0x18, 0x02, 0x20, 0x01, 0x28, 0x7C, 0x30, 0x07}},
    };
    // Uses the same comparison as the first table, so rows can move between the two without
    // changes.
    for (const GoldenCase& c : cases) {
        EXPECT_EQ(hex(c.encode()), hex(toString(c.expected))) << c.what;
    }
}

// The scalar types of the fields, which the wire form alone does not tell apart (bool,
// enum, uint32, uint64 and int32 are all varints). A repeated field is read with an index.
#define ZARN_FIELD_TYPE(Message, access, Type)                                              \
    static_assert(std::is_same<std::decay_t<decltype(std::declval<const Message&>().access)>, \
                               Type>::value,                                                \
                  #Message "." #access)

// These checks run at compile time. The accessor call sits inside decltype and is never executed,
// and decay_t strips the const reference that strings and messages are returned by, so the plain
// type can be named.
ZARN_FIELD_TYPE(Zarn::FileInfo, applicationname(), std::string);
ZARN_FIELD_TYPE(Zarn::FileInfo, companyname(), std::string);
ZARN_FIELD_TYPE(Zarn::FileInfo, applicationversion(), uint32_t);
ZARN_FIELD_TYPE(Zarn::FileInfo, formatversion(), uint32_t);
// The enumeration type itself is compared. A field changed to uint32, or to a different
// enumeration, would keep the same bytes for the same number but fail here.
ZARN_FIELD_TYPE(Zarn::FileInfo, devicefamily(), Zarn::DeviceFamily);
ZARN_FIELD_TYPE(Zarn::FileInfo, creationtime(), uint64_t);
ZARN_FIELD_TYPE(Zarn::FileInfo, timezone(), uint32_t);
ZARN_FIELD_TYPE(Zarn::FileInfo, name(), std::string);
ZARN_FIELD_TYPE(Zarn::FileInfo, type(), Zarn::DataType);
ZARN_FIELD_TYPE(Zarn::FileInfo, comment(), std::string);
ZARN_FIELD_TYPE(Zarn::Device, id(), uint64_t);
ZARN_FIELD_TYPE(Zarn::Device, type(), Zarn::Device_Type);
ZARN_FIELD_TYPE(Zarn::Device, name(), std::string);
ZARN_FIELD_TYPE(Zarn::Device, serialnumber(), std::string);
ZARN_FIELD_TYPE(Zarn::Device, address(), std::string);
ZARN_FIELD_TYPE(Zarn::Device, macaddress(), std::string);
ZARN_FIELD_TYPE(Zarn::Device, comment(), std::string);
// Naming element 0 of an empty list is fine here, because only the return type of the accessor is
// looked at.
ZARN_FIELD_TYPE(Zarn::Devices, devices(0), Zarn::Device);
ZARN_FIELD_TYPE(Zarn::UserData, labels(0), Zarn::UserData_Label);
// A double and a 64-bit fixed integer share wire type 1, so the bytes alone could not rule out the
// integer type.
ZARN_FIELD_TYPE(Zarn::UserData_Label, position(), double);
ZARN_FIELD_TYPE(Zarn::UserData_Label, text(), std::string);
ZARN_FIELD_TYPE(Zarn::DataSource, id(), Zarn::DataSource_ID);
ZARN_FIELD_TYPE(Zarn::DataSource, info(), Zarn::DataSource_GeneralInfo);
ZARN_FIELD_TYPE(Zarn::DataSource, limits(), Zarn::DataSource_Limits);
ZARN_FIELD_TYPE(Zarn::DataSource, specialization(), Zarn::DataSource_Specialization);
ZARN_FIELD_TYPE(Zarn::DataSource, subobjects(0), Zarn::DataSource_Subobject);
ZARN_FIELD_TYPE(Zarn::DataSource_HistoryId, objectid(), uint64_t);
ZARN_FIELD_TYPE(Zarn::DataSource_HistoryId, type(), Zarn::HistoryDataType);
ZARN_FIELD_TYPE(Zarn::DataSource_TesmarId, iotype(), Zarn::IOType);
// Identifiers are 64 bits wide throughout. A 32-bit field would give the same bytes for small
// numbers and lose the upper half of large ones.
ZARN_FIELD_TYPE(Zarn::DataSource_TesmarId, inputid(), uint64_t);
ZARN_FIELD_TYPE(Zarn::DataSource_ID, simpleid(), uint64_t);
ZARN_FIELD_TYPE(Zarn::DataSource_ID, historyid(), Zarn::DataSource_HistoryId);
ZARN_FIELD_TYPE(Zarn::DataSource_ID, tesmarid(0), Zarn::DataSource_TesmarId);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, datatype(), Zarn::DataType);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, name(), std::string);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, deviceid(), uint64_t);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, dimension(), Zarn::PhysicalDimension);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, unitstring(), std::string);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, rangetype(), Zarn::DataRangeType);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, valuecomputingtype(), Zarn::ValueComputingType);
ZARN_FIELD_TYPE(Zarn::DataSource_GeneralInfo, comment(), std::string);
// The limits are doubles, while the frequency settings of a subobject below are floats. Code that
// copies between them has to allow for the difference in precision.
ZARN_FIELD_TYPE(Zarn::DataSource_Limits, baselevel(), double);
ZARN_FIELD_TYPE(Zarn::DataSource_Limits, warninglevel(), double);
ZARN_FIELD_TYPE(Zarn::DataSource_Limits, damangelevel(), double);
ZARN_FIELD_TYPE(Zarn::DataSource_Limits, counter(), double);
ZARN_FIELD_TYPE(Zarn::DataSource_Specialization, objecttype(), Zarn::ObjectType);
ZARN_FIELD_TYPE(Zarn::DataSource_Specialization, countertype(), Zarn::CounterType);
ZARN_FIELD_TYPE(Zarn::DataSource_Specialization, iotype(), Zarn::IOType);
ZARN_FIELD_TYPE(Zarn::DataSource_Specialization, historicaldatatype(), Zarn::HistoryDataType);
// This member is a bool, though on the wire 28 01 would equally suit an integer or an enumeration.
ZARN_FIELD_TYPE(Zarn::DataSource_Specialization, nospecialization(), bool);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, sensorid(), uint64_t);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, triggerid(), uint64_t);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, triggertype(), Zarn::TriggerType);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, analysingmethod(), Zarn::AnalysingMethod);
// A float shares wire type 5 with the 32-bit fixed integers, so its type needs this check as well.
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, freqposition(), float);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, freqfactor(), float);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, freqwindowpercent(), float);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, freqwindowmin(), float);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, freqwindowmax(), float);
ZARN_FIELD_TYPE(Zarn::DataSource_Subobject, gearratio(), float);
ZARN_FIELD_TYPE(Zarn::DataSources, datasources(0), Zarn::DataSource);
ZARN_FIELD_TYPE(Zarn::CounterData, timestamp(), uint64_t);
ZARN_FIELD_TYPE(Zarn::CounterData, flags(), uint32_t);
// Unsigned, which is why the golden case for -1 has to cast its value first.
ZARN_FIELD_TYPE(Zarn::CounterData, value(), uint64_t);
ZARN_FIELD_TYPE(Zarn::HistoryData, data(0), Zarn::HistoryData_Point);
ZARN_FIELD_TYPE(Zarn::HistoryData_Point, timestamp(), uint64_t);
ZARN_FIELD_TYPE(Zarn::HistoryData_Point, flags(), uint32_t);
ZARN_FIELD_TYPE(Zarn::HistoryData_Point, value(), float);
ZARN_FIELD_TYPE(Zarn::IOData, timestamp(), uint64_t);
ZARN_FIELD_TYPE(Zarn::IOData, flags(), uint32_t);
// The values are wrapped in a message because a repeated field cannot be a direct member of a
// oneof. The current values two lines down are repeated directly and so stay outside it.
ZARN_FIELD_TYPE(Zarn::IOData, values(), Zarn::IOData_Values);
ZARN_FIELD_TYPE(Zarn::IOData, state(), bool);
ZARN_FIELD_TYPE(Zarn::IOData, currentvalues(0), float);
ZARN_FIELD_TYPE(Zarn::IOData_Values, values(0), float);
ZARN_FIELD_TYPE(Zarn::ObjectData, data(0), Zarn::ObjectData_Point);
ZARN_FIELD_TYPE(Zarn::ObjectData_Point, timestamp(), uint64_t);
ZARN_FIELD_TYPE(Zarn::ObjectData_Point, flags(), uint32_t);
ZARN_FIELD_TYPE(Zarn::ObjectData_Point, value(), float);
ZARN_FIELD_TYPE(Zarn::ObjectData_Point, speed(), float);
ZARN_FIELD_TYPE(Zarn::ObjectData_Point, reference(), float);
ZARN_FIELD_TYPE(Zarn::RawData, flags(), uint32_t);
ZARN_FIELD_TYPE(Zarn::RawData, values(0), float);
ZARN_FIELD_TYPE(Zarn::DynamicInputValues, values(0), float);
// A string and a bytes field both appear as std::string in C++, so this line cannot tell them
// apart. The test on invalid UTF-8 settles that this one is bytes.
ZARN_FIELD_TYPE(Zarn::AuxiliaryInputValues, values(), std::string);
ZARN_FIELD_TYPE(Zarn::RawDataTesmar, flags(), uint32_t);
using SensorMap = google::protobuf::Map<uint64_t, Zarn::DynamicInputValues>;
using AuxInputMap = google::protobuf::Map<uint64_t, Zarn::AuxiliaryInputValues>;
// The map type goes through an alias because the preprocessor splits macro arguments at the comma
// between its template arguments, and the macro would then receive four arguments instead of
// three.
ZARN_FIELD_TYPE(Zarn::RawDataTesmar, sensorvalues(), SensorMap);
ZARN_FIELD_TYPE(Zarn::RawDataTesmar, auxinputvalues(), AuxInputMap);
ZARN_FIELD_TYPE(Zarn::SpectrumData, timestamp(), uint64_t);
ZARN_FIELD_TYPE(Zarn::SpectrumData, flags(), uint32_t);
ZARN_FIELD_TYPE(Zarn::SpectrumData, rpmvalues(0), float);
ZARN_FIELD_TYPE(Zarn::SpectrumData, values(0), float);
ZARN_FIELD_TYPE(Zarn::CounterDataTrackIndex_Info, index(), uint64_t);
// The entry size is signed in the counter index only; the other five indexes use uint32_t. A
// shared helper must not assume one type, since -1 takes ten bytes here and cannot be stored in
// the others.
ZARN_FIELD_TYPE(Zarn::CounterDataTrackIndex_Info, entrysize(), int32_t);
ZARN_FIELD_TYPE(Zarn::CounterDataTrackIndex_Info, entrycount(), uint64_t);
ZARN_FIELD_TYPE(Zarn::HistoryDataTrackIndex_Info, index(), uint64_t);
ZARN_FIELD_TYPE(Zarn::HistoryDataTrackIndex_Info, entrysize(), uint32_t);
ZARN_FIELD_TYPE(Zarn::HistoryDataTrackIndex_Info, entrycount(), uint64_t);
// The two markers are bools, so any non-zero varint on the wire reads back as true.
ZARN_FIELD_TYPE(Zarn::HistoryDataTrackIndex_Info, parameterchanged(), bool);
ZARN_FIELD_TYPE(Zarn::HistoryDataTrackIndex_Info, baselinechanged(), bool);
ZARN_FIELD_TYPE(Zarn::IODataTrackIndex_Info, index(), uint64_t);
ZARN_FIELD_TYPE(Zarn::IODataTrackIndex_Info, entrysize(), uint32_t);
ZARN_FIELD_TYPE(Zarn::IODataTrackIndex_Info, entrycount(), uint64_t);
ZARN_FIELD_TYPE(Zarn::ObjectDataTrackIndex_Info, index(), uint64_t);
ZARN_FIELD_TYPE(Zarn::ObjectDataTrackIndex_Info, entrysize(), uint32_t);
ZARN_FIELD_TYPE(Zarn::ObjectDataTrackIndex_Info, entrycount(), uint64_t);
// A float here, whereas the base level among the source limits is a double.
ZARN_FIELD_TYPE(Zarn::ObjectDataTrackIndex_Info, baseline(), float);
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex_Info, index(), uint64_t);
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex_Info, entrysize(), uint32_t);
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex_Info, entrycount(), uint64_t);
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex_Info, samplerate(), uint32_t);
// The start is 64 bits wide, but the sample rate and sample duration beside it are 32 bits.
// Products of duration and entry count should be formed in 64 bits.
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex_Info, starttimestamp(), uint64_t);
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex_Info, sampleduration(), uint32_t);
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex_Info, index(), uint64_t);
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex_Info, entrysize(), uint32_t);
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex_Info, entrycount(), uint64_t);
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex_Info, analysingmethod(), Zarn::AnalysingMethod);
// The filter enumeration is open like the others, so the accessor can also return numbers that
// have no name.
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex_Info, filtermode(), Zarn::KIVFilter);
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex_Info, dimension(), Zarn::PhysicalDimension);
ZARN_FIELD_TYPE(Zarn::CounterDataTrackIndex, info(0), Zarn::CounterDataTrackIndex_Info);
ZARN_FIELD_TYPE(Zarn::HistoryDataTrackIndex, info(0), Zarn::HistoryDataTrackIndex_Info);
ZARN_FIELD_TYPE(Zarn::IODataTrackIndex, info(0), Zarn::IODataTrackIndex_Info);
ZARN_FIELD_TYPE(Zarn::ObjectDataTrackIndex, info(0), Zarn::ObjectDataTrackIndex_Info);
ZARN_FIELD_TYPE(Zarn::RawDataTrackIndex, info(0), Zarn::RawDataTrackIndex_Info);
ZARN_FIELD_TYPE(Zarn::SpectrumDataTrackIndex, info(0), Zarn::SpectrumDataTrackIndex_Info);

#undef ZARN_FIELD_TYPE

// Checks presence through the case accessors, not through values: a cleared member and one set to
// zero both read as zero.
TEST(SchemaWireForm, OneofsHoldTheirMembers) {
    // Setting one member clears the other, in both oneofs.
    Zarn::IOData io;
    io.mutable_values()->add_values(1.0f);
    // False is used on purpose. The switch to the state member, and the loss of the float added
    // just before, must happen even for a default value.
    io.set_state(false);
    EXPECT_EQ(io.ioValue_case(), Zarn::IOData::kState);
    EXPECT_FALSE(io.has_values());
    Zarn::DataSource_Specialization specialization;
    specialization.set_nospecialization(true);
    // IO_DYNAMIC_INPUT is 0, so the only trace of this choice is the pair 18 00. The earlier 28 01
    // must be gone, or a reader would see two members.
    specialization.set_iotype(Zarn::IO_DYNAMIC_INPUT);
    EXPECT_EQ(specialization.type_case(), Zarn::DataSource_Specialization::kIoType);
    EXPECT_EQ(hex(serializeDeterministic(specialization)), "18 00");
}

// A map is stored as repeated entry messages with the key as field 1 and the value as field 2.
// Sensor 2 is added before sensor 1, so the expected bytes show that the order comes from sorting
// keys, not from insertion.
TEST(SchemaWireForm, TesmarMapEntriesCarryKeyAndValue) {
    Zarn::RawDataTesmar m;
    (*m.mutable_auxinputvalues())[5].set_values(std::string("\x01", 1));
    (*m.mutable_sensorvalues())[2].add_values(1.0f);
    (*m.mutable_sensorvalues())[1].add_values(2.0f);
    // In the first row, 0A counts ten bytes: 08 01 for the key, then 12 06 around the packed list
    // 0A 04 and its four float bytes. The two maps are ordered by field number, 2 before 3.
    const Bytes expected = {
        0x12, 0x0A, 0x08, 0x01, 0x12, 0x06, 0x0A, 0x04, 0x00, 0x00, 0x00, 0x40,  // 1: [2.0]
        0x12, 0x0A, 0x08, 0x02, 0x12, 0x06, 0x0A, 0x04, 0x00, 0x00, 0x80, 0x3F,  // 2: [1.0]
        0x1A, 0x07, 0x08, 0x05, 0x12, 0x03, 0x0A, 0x01, 0x01,                    // aux 5
    };
    EXPECT_EQ(hex(serializeDeterministic(m)), hex(toString(expected)));

    // Without the deterministic option the order is open: compare parsed messages.
    Zarn::RawDataTesmar back;
    // The parse must succeed and yield two sensors before the lookups below, because at() aborts
    // the program on a missing key.
    ASSERT_TRUE(back.ParseFromString(m.SerializeAsString()));
    ASSERT_EQ(back.sensorvalues_size(), 2);
    EXPECT_EQ(back.sensorvalues().at(1).values(0), 2.0f);
    // The length is given explicitly, as it must be for binary content in general; a value with a
    // zero byte would otherwise be cut short.
    EXPECT_EQ(back.auxinputvalues().at(5).values(), std::string("\x01", 1));
}

// Both entries use key 3, the first with 1.0 and the second with 2.0. The later entry replaces the
// earlier one as a whole: the lists are not joined, so one value is left.
TEST(SchemaWireForm, LaterMapEntryWithTheSameKeyWins) {
    // Tag 0D is field 1 with wire type 5, a single unpacked float. Each value message is therefore
    // five bytes, and each entry nine.
    const Bytes bytes = {0x12, 0x09, 0x08, 0x03, 0x12, 0x05, 0x0D, 0x00, 0x00, 0x80, 0x3F,
                         0x12, 0x09, 0x08, 0x03, 0x12, 0x05, 0x0D, 0x00, 0x00, 0x00, 0x40};
    Zarn::RawDataTesmar m;
    ASSERT_TRUE(m.ParseFromString(toString(bytes)));
    ASSERT_EQ(m.sensorvalues_size(), 1);
    ASSERT_EQ(m.sensorvalues().at(3).values_size(), 1);
    EXPECT_EQ(m.sensorvalues().at(3).values(0), 2.0f);
}

// Fixes the numbers that stored files depend on. A renumbered constant would still compile
// elsewhere and would silently change the meaning of existing data, so most checks here are static
// assertions.
TEST(SchemaWireForm, EnumerationsAndAliases) {
    // The range names are second names for real filters. If a filter is added at either end of a
    // range, the matching alias has to move with it.
    static_assert(Zarn::OBJFILTER_PREDEFINED_MIN == Zarn::OBJFILTER_BAND_450, "alias");
    static_assert(Zarn::OBJFILTER_PREDEFINED_MAX == Zarn::OBJFILTER_LOW_5975, "alias");
    static_assert(Zarn::OBJFILTER_CUSTOM_MIN == Zarn::OBJFILTER_CUSTOM_01, "alias");
    static_assert(Zarn::OBJFILTER_CUSTOM_MAX == Zarn::OBJFILTER_CUSTOM_24, "alias");
    static_assert(Zarn::OBJFILTER_CUSTOM_24 == 124 && Zarn::OBJFILTER_CUSTOM_13 == 113, "custom");
    // Number 100 lies inside the filter range and 100000 far outside it. The two are separate
    // values and must not be swapped.
    static_assert(Zarn::OBJFILTER_INVALID == 100 && Zarn::OBJFILTER_INVALID_ENTRY == 100000, "");
    // The invalid markers differ in size between enumerations: 10000 for data types and device
    // families, 100000 for history types.
    static_assert(Zarn::DATA_OTHER == 20 && Zarn::DATA_INVALID == 10000, "");
    static_assert(Zarn::DEVICE_INVALID == 10000 && Zarn::HISTORY_INVALID == 100000, "");
    static_assert(Zarn::IO_ANALOGUE_INPUT == 1 && Zarn::IO_ANALOG_OUT == 5 && Zarn::IO_LED == 6, "");
    static_assert(Zarn::OBJECT_OTHER == 20 && Zarn::OBJECT_LOWER_LIMIT == 9, "");
    static_assert(Zarn::Device_Type_KIVTESMAR == 50 && Zarn::Device_Type_PEXA == 100, "");

    // The aliases store the same number.
    Zarn::SpectrumDataTrackIndex a;
    // Two messages are filled through different names for filter 124. Equal bytes show that a
    // reader cannot recover which name the writer used.
    Zarn::SpectrumDataTrackIndex b;
    a.add_info()->set_filtermode(Zarn::OBJFILTER_CUSTOM_MAX);
    b.add_info()->set_filtermode(Zarn::OBJFILTER_CUSTOM_24);
    EXPECT_EQ(a.SerializeAsString(), b.SerializeAsString());
}

// 1700000000000 lies between 2^40 and 2^41, so it has 41 bits. Six groups of seven hold up to 42,
// and one tag byte makes seven bytes in total.
TEST(SchemaWireForm, CreationTimeOfThePresentEraTakesSixBytes) {
    Zarn::FileInfo m;
    m.set_creationtime(1700000000000ull);
    EXPECT_EQ(m.SerializeAsString().size(), 7u);
}

// Enumerations are open: a number without a name is kept as it is and not replaced by a default.
// Code that switches over such a field therefore has to expect values outside the named ones.
TEST(SchemaParsing, UnknownEnumValuesSurviveParseAndReserialise) {
    struct Case {
        const char* what;
        Bytes bytes;
        // Parses the bytes and returns the enumeration as an int. It returns -1 if the parse
        // fails, a value that no case expects.
        std::function<int(const std::string&)> parsedValue;
        int expected;
    };
    // For 777 the varint is 89 06, as 777 is 6 * 128 + 9. With the tag 28 the run is three bytes
    // long, hence the length 03 in front.
    const Case cases[] = {
        {"FileInfo type 42", {0x48, 0x2A},
         [](const std::string& s) { Zarn::FileInfo m; return m.ParseFromString(s) ? int(m.type()) : -1; }, 42},
        {"Device type 7", {0x10, 0x07},
         [](const std::string& s) { Zarn::Device m; return m.ParseFromString(s) ? int(m.type()) : -1; }, 7},
        {"Spectrum filterMode 101", {0x0A, 0x02, 0x28, 0x65},
         [](const std::string& s) {
             Zarn::SpectrumDataTrackIndex m;
             return m.ParseFromString(s) ? int(m.info(0).filtermode()) : -1;
         }, 101},
        {"Spectrum filterMode 777 has no name", {0x0A, 0x03, 0x28, 0x89, 0x06},
         [](const std::string& s) {
             Zarn::SpectrumDataTrackIndex m;
             return m.ParseFromString(s) ? int(m.info(0).filtermode()) : -1;
         }, 777},
        {"Specialization ioType 9", {0x18, 0x09},
         [](const std::string& s) {
             Zarn::DataSource_Specialization m;
             return m.ParseFromString(s) ? int(m.iotype()) : -1;
         }, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.parsedValue(toString(c.bytes)), c.expected) << c.what;
    }
    // And the bytes are written back unchanged.
    Zarn::FileInfo info;
    // The first half only reads the number; this half shows that loading and saving a file with a
    // newer enumeration value does not alter it.
    ASSERT_TRUE(info.ParseFromString(toString({0x48, 0x2A})));
    EXPECT_EQ(hex(info.SerializeAsString()), "48 2A");
    Zarn::SpectrumDataTrackIndex spectrum;
    ASSERT_TRUE(spectrum.ParseFromString(toString({0x0A, 0x03, 0x28, 0x89, 0x06})));
    EXPECT_EQ(hex(spectrum.SerializeAsString()), "0A 03 28 89 06");
}

// Fields the schema does not know, or knows with another wire type, are kept aside and written
// after the declared ones. A file can thus pass through this schema without loss, but its byte
// order may change.
TEST(SchemaParsing, UndeclaredFieldsSurviveAndFollowTheDeclaredOnes) {
    // Field 12 (undeclared) before field 4, and field 8 (a string) sent as a varint.
    const Bytes bytes = {0x60, 0x05, 0x20, 0xA0, 0x8D, 0x06, 0x40, 0x01};
    Zarn::FileInfo m;
    ASSERT_TRUE(m.ParseFromString(toString(bytes)));
    EXPECT_EQ(m.formatversion(), 100000u);
    // The bytes 40 01 use number 8 with wire type 0, while the name needs wire type 2. The
    // mismatch leaves the name empty and does not fail the parse.
    EXPECT_TRUE(m.name().empty());
    // Field 4 moves to the front. The two kept fields, 60 05 and 40 01, follow in the order they
    // were read, not in the order of their numbers.
    EXPECT_EQ(hex(m.SerializeAsString()), "20 A0 8D 06 60 05 40 01");

    Zarn::Device device;
    // The tag F8 01 is itself a two-byte varint: 248 is 31 * 8, so this is field 31 with wire type
    // 0 and value 7.
    ASSERT_TRUE(device.ParseFromString(toString({0x08, 0x03, 0xF8, 0x01, 0x07})));
    EXPECT_EQ(device.id(), 3u);
    EXPECT_EQ(hex(device.SerializeAsString()), "08 03 F8 01 07");
}

TEST(SchemaParsing, MalformedBytesFail) {
    // Unlike undeclared fields, these inputs cannot be divided into fields at all, so the parser
    // has no way to skip them and must report failure.
    const Bytes cases[] = {
        {0x20},                    // varint missing
        {0x20, 0xFF},              // varint runs past the end
        {0x42, 0x05, 0x61},        // length past the end
        {0x00, 0x01},              // field number 0
        {0x0F},                    // wire type 7
    };
    for (const Bytes& bytes : cases) {
        Zarn::FileInfo m;
        EXPECT_FALSE(m.ParseFromString(toString(bytes))) << hex(toString(bytes));
    }
    // The outer length is right: 0A 02 holds two bytes. Inside, 0A 05 promises five bytes where
    // none are left.
    Zarn::DataSources nested;
    EXPECT_FALSE(nested.ParseFromString(toString({0x0A, 0x02, 0x0A, 0x05})))
        << "an invalid nested message fails the whole parse";
}

// A string field must hold valid UTF-8, and one bad string rejects the whole message, even two
// levels down. Text in another encoding has to be converted before it is stored.
TEST(SchemaParsing, InvalidUtf8InAStoredStringFailsTheParse) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> parse;
        Bytes bytes;
    };
    // The rows break the encoding in different ways: C3 28 has a lead byte without its
    // continuation, FF never occurs in UTF-8, ED A0 would begin a surrogate, and 80 is a
    // continuation byte with no lead.
    const Case cases[] = {
        {"FileInfo name", [](const std::string& s) { return Zarn::FileInfo().ParseFromString(s); },
         {0x42, 0x02, 0xC3, 0x28}},
        {"Device serialNumber", [](const std::string& s) { return Zarn::Device().ParseFromString(s); },
         {0x22, 0x01, 0xFF}},
        {"DataSource unitString",
         [](const std::string& s) { return Zarn::DataSource().ParseFromString(s); },
         {0x12, 0x04, 0x2A, 0x02, 0xED, 0xA0}},
        {"UserData label text",
         [](const std::string& s) { return Zarn::UserData().ParseFromString(s); },
         {0x0A, 0x03, 0x12, 0x01, 0x80}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.parse(toString(c.bytes))) << c.what;
    }
    // Bytes fields carry no such rule.
    Zarn::AuxiliaryInputValues aux;
    // The same pair C3 28 that failed as a file name is accepted here. This is what separates the
    // bytes field from a string field.
    EXPECT_TRUE(aux.ParseFromString(toString({0x0A, 0x02, 0xC3, 0x28})));
}

// The input sets two members of the oneof, 08 01 and then 10 02. Reading the second clears the
// first, so the order of the bytes decides which one is left.
TEST(SchemaParsing, SpecializationKeepsTheLastMemberRead) {
    Zarn::DataSource_Specialization m;
    ASSERT_TRUE(m.ParseFromString(toString({0x08, 0x01, 0x10, 0x02})));
    EXPECT_EQ(m.type_case(), Zarn::DataSource_Specialization::kCounterType);
    EXPECT_EQ(m.countertype(), Zarn::COUNTER_DIGITAL_RUNTIME);
    // An accessor of a member that is not selected returns the default, number 0. That is a valid
    // object type too, so callers have to look at type_case() first.
    EXPECT_EQ(m.objecttype(), Zarn::OBJECT_UNBALANCE) << "objectType cleared";
}

// Tag 15 repeats before each unpacked float, while the packed form has one tag 12 and a length.
// Parsers accept both for a repeated number, so files from writers that do not pack stay readable.
TEST(SchemaParsing, UnpackedFloatsParseLikeThePackedForm) {
    Zarn::RawData unpacked;
    ASSERT_TRUE(unpacked.ParseFromString(
        toString({0x08, 0x07, 0x15, 0x00, 0x00, 0x80, 0x3F, 0x15, 0x00, 0x00, 0x00, 0x40})));
    Zarn::RawData packed;
    ASSERT_TRUE(packed.ParseFromString(
        toString({0x08, 0x07, 0x12, 0x08, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40})));
    // Both messages are written back packed, so after one load and save the two forms can no
    // longer be told apart.
    EXPECT_EQ(unpacked.SerializeAsString(), packed.SerializeAsString());
    ASSERT_EQ(unpacked.values_size(), 2);
    EXPECT_EQ(unpacked.values(1), 2.0f);
}

// An empty input is a valid message, not an error: each field takes its default, and the
// enumerations take number 0. A successful parse alone does not prove that a file held any
// metadata.
TEST(SchemaParsing, ZeroBytesGiveDefaults) {
    Zarn::FileInfo info;
    ASSERT_TRUE(info.ParseFromString(std::string()));
    EXPECT_EQ(info.type(), Zarn::DATA_OBJECT);
    EXPECT_EQ(info.devicefamily(), Zarn::DEVICE_KIV);
    Zarn::RawDataTrackIndex index;
    ASSERT_TRUE(index.ParseFromString(std::string()));
    EXPECT_EQ(index.info_size(), 0);
    Zarn::DataSource source;
    ASSERT_TRUE(source.ParseFromString(std::string()));
    // Reading the absent specialization on the next line returns a shared default instance and
    // does not make it present; only the mutable accessor would do that.
    EXPECT_FALSE(source.has_specialization());
    EXPECT_EQ(source.specialization().type_case(), Zarn::DataSource_Specialization::TYPE_NOT_SET);
}

// The three points must come through as special values, since stored measurements may contain
// them.
TEST(SchemaParsing, SpecialFloatsRoundTrip) {
    Zarn::HistoryData m;
    m.add_data()->set_value(-0.0f);
    m.add_data()->set_value(std::numeric_limits<float>::quiet_NaN());
    m.add_data()->set_value(std::numeric_limits<float>::infinity());
    Zarn::HistoryData back;
    ASSERT_TRUE(back.ParseFromString(m.SerializeAsString()));
    ASSERT_EQ(back.data_size(), 3);
    // Negative and positive zero compare equal, so this checks the value and not the sign.
    EXPECT_EQ(back.data(0).value(), 0.0f);
    // NaN is unequal to itself, so an equality check could never pass here and isnan is needed.
    EXPECT_TRUE(std::isnan(back.data(1).value()));
    EXPECT_TRUE(std::isinf(back.data(2).value()));
}

}  // namespace
