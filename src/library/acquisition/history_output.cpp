// The history reader's exports: the CSV file with its counters, objects and history
// sections, and the Zarn file with one history device, a data source per object and value
// kind, and one per counter. Both run on the caller's thread and change nothing read.
#include <string>

#include "acquisition/csv_writer.h"
#include "acquisition/history_reader.h"
#include "acquisition/zarn_export.h"
#include "acquisition/zarn_trace.h"
#include "core/trace.h"
#include "zarn/core.h"
#include "zarn/counterdata.h"
#include "zarn/datasource.h"
#include "zarn/datatrack.h"
#include "zarn/historydata.h"

namespace kivUtilities {

namespace {

constexpr const char* kCsv = "kivUtilities::CHistoryReader::writeToCsvFile";
constexpr const char* kZarn = "kivUtilities::CHistoryReader::writeToZarnFile";
constexpr const char* kInitZarn = "kivUtilities::CHistoryReader::initZarn";

struct FlagName {
    uint32_t bit;
    const char* name;
};

// Table order is the order of the names in flagsToText. The last three bits are not taken from the
// device's status word but added by flagsWord.
constexpr FlagName kFlagNames[] = {
    {0x1, "InternalError"},         {0x2, "CalcFailed"},          {0x4, "RPMOutside"},
    {0x8, "RPMInstable"},           {0x10, "NoTeachIn"},          {0x20, "NoTeachReference1"},
    {0x40, "NoTeachReference2"},    {0x100, "DisabledByEmphasis1"}, {0x200, "DisabledByEmphasis2"},
    {0x1000, "IsWarning"},          {0x2000, "IsDamage"},         {0x10000, "ParameterChanged"},
    {0x20000, "BaselineChanged"},   {0x40000, "IsLevelValue"},
};

// The value kinds in the order of their Zarn sources, with their series type.
struct ValueKind {
    int column;
    Zarn::HistoryDataType type;
};

// The column is both the key into Series and the argument of historyColumnName, so a new kind also
// needs a case there and a line in processHistoryEntry that fills its series.
constexpr ValueKind kValueKinds[] = {
    {CHistoryReader::kColumnValue, Zarn::HISTORY_OBJECT_VALUE},
    {CHistoryReader::kColumnAverage, Zarn::HISTORY_AVERAGE},
    {CHistoryReader::kColumnSpeed, Zarn::HISTORY_SPEED},
    {CHistoryReader::kColumnReference, Zarn::HISTORY_REFERENCE},
};

// The title row and the entry rows both loop over this array, which keeps titles and cells
// aligned. Changing the order here changes the file layout for its readers.
constexpr int kHistoryColumns[] = {
    CHistoryReader::kColumnLomid, CHistoryReader::kColumnTimestamp, CHistoryReader::kColumnFlags,
    CHistoryReader::kColumnValue, CHistoryReader::kColumnAverage,   CHistoryReader::kColumnSpeed,
    CHistoryReader::kColumnReference,
};

// formatFixed6 writes no terminating zero, so the string is built from the returned length.
std::string fixed(float value) {
    char text[kFixedTextCapacity];
    return std::string(text, formatFixed6(value, text));
}

// Replaces the first point only, which is enough for a fixed text: "3.250000" with "," becomes
// "3,250000". Texts without a point, such as "nan" or an empty cell, pass unchanged.
std::string withDecimalPoint(std::string text, const std::string& decimalPoint) {
    if (decimalPoint == ".") return text;
    const size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, decimalPoint);
    return text;
}

// Traces the code under the name of the calling method and wraps it, so that a failing step can
// return in one statement.
Result failed(const char* function, uint32_t code) {
    KIV_TRACE(trace::kError, function, trace::describeFailure(code, std::string()));
    return Result(code);
}

// The entries of an object, in time order; only object entries are filed under objects.
template <class Visit>
void forEachEntry(CKivHistoryDecoder& decoder, uint8_t object, Visit visit) {
    // The type check must come before the cast: static_cast does not verify that the entry really
    // is an object entry.
    for (CKivAbstractHistoryEntry* entry : decoder.entriesOf(object))
        if (entry->entryType() == CKivAbstractHistoryEntry::kObjectEntry)
            visit(static_cast<const CKivHistoryEntryObject&>(*entry));
}

}  // namespace

// Joins two sources in one word: the status flags, which count only for a status entry, and three
// properties of the entry as bits 0x10000 to 0x40000. A status entry with flags 0x2000 and a
// changed baseline gives 0x22000. The CSV file and the Zarn series both take their flags from
// here.
uint32_t CHistoryReader::flagsWord(const CKivHistoryEntryObject& entry) {
    uint32_t flags = entry.isStatus ? entry.statusFlags : 0;
    if (entry.parameterChanged) flags |= 0x10000;
    if (entry.baselineChanged) flags |= 0x20000;
    if (entry.isLevelValue) flags |= 0x40000;
    return flags;
}

// 0x22000 gives "IsDamage | BaselineChanged". A set bit without a row in the table, such as 0x80,
// is left out silently, so the text can say less than the number; no known bit gives "".
std::string CHistoryReader::flagsToText(uint32_t flags) {
    std::string text;
    for (const FlagName& flag : kFlagNames) {
        if ((flags & flag.bit) == 0) continue;
        if (!text.empty()) text += " | ";
        text += flag.name;
    }
    return text;
}

const char* CHistoryReader::historyColumnName(int column) {
    switch (column) {
        case kColumnLomid: return "LOMID";
        case kColumnTimestamp: return "Timestamp";
        case kColumnValue: return "Value";
        case kColumnFlags: return "Flags";
        case kColumnAverage: return "Average";
        case kColumnSpeed: return "Speed";
        case kColumnReference: return "Reference";
        default: return "";
    }
}

// An optional part the entry lacks gives an empty cell rather than a zero, so a reader can tell a
// missing value from a measured 0. The timestamp column also ends in the default case, because its
// text depends on the writer's timestampFormat; writeToCsvFile fills that cell itself.
std::string CHistoryReader::historyCellText(int column, bool flagsAsNames, const CKivHistoryEntryObject& entry) {
    switch (column) {
        // Object numbers count from 0 inside the library and from 1 in the file. The sum is an
        // int, so 255 gives "256" instead of wrapping.
        case kColumnLomid: return std::to_string(entry.objectNumber + 1);
        case kColumnFlags: return flagsAsNames ? flagsToText(flagsWord(entry)) : std::to_string(flagsWord(entry));
        case kColumnValue: return entry.isStatus ? std::string() : fixed(entry.value);
        case kColumnAverage: return entry.hasAverage ? fixed(entry.average) : std::string();
        case kColumnSpeed: return entry.hasSpeed ? fixed(entry.speed) : std::string();
        // The peers read the CSV reference from the second auxiliary value and the Zarn
        // reference series from the first.
        case kColumnReference: return entry.hasAuxValue2 ? fixed(entry.auxValue2) : std::string();
        default: return std::string();
    }
}

// Appends one point to each series the entry has data for. Time and flags are repeated in every
// series, so each can be read without the others. Points keep the order of the calls, which
// forEachEntry makes in time order.
void CHistoryReader::processHistoryEntry(const CKivHistoryEntryObject& entry, Series& series) {
    const uint64_t time = static_cast<uint64_t>(entry.correctedTime);  // seconds, as the peers read them
    const uint32_t flags = flagsWord(entry);
    series[kColumnValue].emplace_back(time, flags, entry.value);
    if (entry.hasAverage) series[kColumnAverage].emplace_back(time, flags, entry.average);
    if (entry.hasSpeed) series[kColumnSpeed].emplace_back(time, flags, entry.speed);
    if (entry.hasAuxValue1) series[kColumnReference].emplace_back(time, flags, entry.auxValue1);
}

// Compares the whole unit text, so a scaled unit such as "mm/s" is not taken for "m/s" and gets no
// dimension. The first text is "m/s" followed by a superscript two in UTF-8; a unit in another
// encoding would not match.
int32_t CHistoryReader::physicalDimension(const std::string& unit) {
    if (unit == "m/s\xC2\xB2") return Zarn::DIMENSION_ACCELERATION;
    if (unit == "m/s") return Zarn::DIMENSION_VELOCITY;
    if (unit == "m") return Zarn::DIMENSION_DISPLACEMENT;
    if (unit == "rpm") return Zarn::DIMENSION_ROTATIONAL_SPEED;
    if (unit == "Hz") return Zarn::DIMENSION_FREQUENCY;
    if (unit == "s") return Zarn::DIMENSION_TIME;
    return Zarn::DIMENSION_NONE;
}

// Gives "" for an object that readSteps stored no name for, without adding an entry to the map as
// operator[] would.
std::string CHistoryReader::objectName(uint8_t object) const {
    const auto found = objectNames.find(object);
    return found == objectNames.end() ? std::string() : found->second;
}

std::string CHistoryReader::objectUnit(uint8_t object) const {
    const auto found = objectUnits.find(object);
    return found == objectUnits.end() ? std::string() : found->second;
}

Result CHistoryReader::writeToCsvFile(const std::string& path, const CsvParameters& parameters) {
    return writeToCsvFile(path, parameters.columnSeparator, parameters.decimalPoint, parameters.timestampFormat,
                          parameters.flagsAsHumanReadableText, parameters.headerContent);
}

// Writes up to four parts in a fixed order: the header text, the counters, the objects and the
// history. The first three are left out when they have no content, while the history titles are
// written even if no entry follows.
Result CHistoryReader::writeToCsvFile(const std::string& path, const std::string& columnSeparator,
                                      const std::string& decimalPoint, uint8_t timestampFormat,
                                      bool flagsAsHumanReadableText, const std::string& headerContent) {
    // Checked before the writer opens, because open would empty an existing file at this path. A
    // failed readout or parameter step leaves historyCommand null through clear.
    if (!historyCommand) return Result(ResultCode::ERR_NO_DATA);
    CCsvWriter writer;
    writer.fileName = path;
    writer.columnSeparator = columnSeparator;
    writer.decimalPoint = decimalPoint;
    writer.timestampFormat = timestampFormat;
    writer.writeBom = true;
    const Result opened = writer.open();
    if (opened.code() != 0) {
        KIV_TRACE(trace::kError, kCsv, trace::describeFailure(opened.code(), opened.text()));
        return opened;
    }
    // Flushing after every line pushes the text to the file at once, so a write error shows in the
    // stream state soon and not first at close.
    auto endLine = [&writer] { writer.stream << writer.lineEnd << std::flush; };
    auto line = [&](const std::vector<std::string>& cells) {
        writer.writeCells(cells);
        endLine();
    };

    if (!headerContent.empty()) line({headerContent});
    if (!counters.empty()) {
        line({"Counters"});
        line({"LOMID", "Name", "Value"});
        for (const auto& counter : counters) {
            const auto name = counterNames.find(counter.first);
            line({std::to_string(counter.first + 1), name == counterNames.end() ? std::string() : name->second,
                  std::to_string(counter.second)});
        }
        // Two empty lines separate this section from the next one.
        endLine();
        endLine();
    }
    CKivHistoryDecoder& decoder = historyCommand->decoder;
    const std::vector<uint8_t> objects = decoder.objectNumbers();
    if (!objects.empty()) {
        line({"Objects"});
        line({"LOMID", "Name", "Unit", "Warning", "Damage"});
        for (uint8_t object : objects) {
            // An object without a name still takes a line here, an empty one, whereas the history
            // section below leaves its entries out.
            if (objectNames.count(object) == 0) {
                endLine();
                continue;
            }
            // The limits are looked up with find, so a missing limit becomes an empty cell and not
            // a limit of 0.
            const auto warning = warningLimits.find(object);
            const auto damage = damageLimits.find(object);
            line({std::to_string(object + 1), objectName(object), objectUnit(object),
                  warning == warningLimits.end() ? std::string() : fixed(warning->second),
                  damage == damageLimits.end() ? std::string() : fixed(damage->second)});
        }
        endLine();
        endLine();
    }
    line({"History"});
    std::vector<std::string> titles;
    for (int column : kHistoryColumns) titles.emplace_back(historyColumnName(column));
    line(titles);
    for (uint8_t object : objects) {
        // readSteps converts no entries of objects without a name, so their values are still as
        // decoded.
        if (objectNames.count(object) == 0) continue;
        forEachEntry(decoder, object, [&](const CKivHistoryEntryObject& entry) {
            std::vector<std::string> cells;
            for (int column : kHistoryColumns)
                cells.push_back(column == kColumnTimestamp
                                    ? writer.timestampToText(entry.correctedTime)
                                    : withDecimalPoint(historyCellText(column, flagsAsHumanReadableText, entry),
                                                       decimalPoint));
            line(cells);
        });
    }
    // Every line has been flushed, so a full disk, for example, has already set an error bit by
    // now. It is tested before close, which does nothing on a failed stream.
    if (!writer.stream.good()) return failed(kCsv, ResultCode::ERR_FILE_WRITE);
    writer.close();
    return Result(0);
}

// Creates the file with a single device in it and returns 0 or the failing code. The device handle
// stays local; writeToZarnFile gets the device back from the file. A failure is traced here and
// once more by the caller, under its own name.
uint32_t CHistoryReader::initZarn(const std::string& path, const ZarnParameters& parameters, ruk::zarn::File& file) {
    ruk::zarn::Core& core = ruk::zarn::Core::instance();
    installZarnTrace();
    file = core.newFile(path, zarnFileInfo(parameters, Zarn::DATA_HISTORY));
    if (!file.isValid()) return failed(kInitZarn, ResultCode::ERR_FILE_ERROR).code();
    ruk::zarn::Device device;
    const uint32_t code = addZarnDevice(file, deviceParameters, "History device", device);
    if (code != 0) return failed(kInitZarn, code).code();
    return 0;
}

// Writes one source per object and value kind, then one per counter, and ends by saving or
// deleting the file as a whole. The device data is checked before the file is created, so a device
// that could not be identified leaves nothing on disk.
Result CHistoryReader::writeToZarnFile(const std::string& path, const ZarnParameters& parameters) {
    if (!historyCommand) return failed(kZarn, ResultCode::ERR_NO_DATA);
    // readSteps keeps the history when only this last query failed. The CSV export then still
    // works, while this one returns the stored result with its code and text.
    if (deviceParametersResult.code() != 0) {
        KIV_TRACE(trace::kError, kZarn,
                  trace::describeFailure(deviceParametersResult.code(), deviceParametersResult.text()));
        return deviceParametersResult;
    }
    ruk::zarn::File file;
    const uint32_t code = initZarn(path, parameters, file);
    if (code != 0) return failed(kZarn, code);
    const std::vector<ruk::zarn::Device> devices = file.devices();
    // initZarn added exactly one device to a new file, so the first one is the history device.
    ruk::zarn::Device device = devices.empty() ? ruk::zarn::Device() : devices.front();

    // Carries the outcome of the latest write through both loops; each loop stops at the first
    // false, so a later success cannot hide a failure.
    bool written = true;
    CKivHistoryDecoder& decoder = historyCommand->decoder;
    for (uint8_t object : decoder.objectNumbers()) {
        // Built anew for each object, since processHistoryEntry only appends; a shared map would
        // mix the points of several objects.
        Series series{{kColumnValue, {}}, {kColumnAverage, {}}, {kColumnSpeed, {}}, {kColumnReference, {}}};
        forEachEntry(decoder, object, [&series](const CKivHistoryEntryObject& entry) { processHistoryEntry(entry, series); });
        for (const ValueKind& kind : kValueKinds) {
            const auto& points = series[kind.column];
            // A kind without points gets no source: if no entry of an object has a speed, the file
            // holds no "Speed" source for it.
            if (points.empty()) continue;
            ruk::zarn::DataSource source =
                device.addDataSource(ruk::zarn::HistoryId(object, kind.type),
                                     objectName(object) + " - " + historyColumnName(kind.column),
                                     static_cast<Zarn::PhysicalDimension>(physicalDimension(objectUnit(object))));
            ruk::zarn::DataTrack<ruk::zarn::HistoryData> track = source.dataTrack<ruk::zarn::HistoryData>();
            ruk::zarn::HistoryData sample;
            // The whole series goes out as one sample, not as one sample per point.
            sample.data() = points;
            written = track.write(sample);
            if (!written) break;
        }
        if (!written) break;
    }
    // Testing written first skips the counters when an object's track has already failed.
    for (auto counter = counters.begin(); written && counter != counters.end(); ++counter) {
        const auto name = counterNames.find(counter->first);
        ruk::zarn::DataSource source =
            device.addDataSource(static_cast<uint64_t>(counter->first),
                                 name == counterNames.end() ? std::string() : name->second, Zarn::DATA_COUNTER,
                                 Zarn::DIMENSION_NONE);
        ruk::zarn::DataTrack<ruk::zarn::CounterData> track = source.dataTrack<ruk::zarn::CounterData>();
        // The counter gets the moment of the readout as its time. readSteps stores that in
        // milliseconds, while the history points above carry seconds.
        written = track.write(ruk::zarn::CounterData(
            ruk::zarn::CounterValue(static_cast<uint64_t>(readoutTime), 0, static_cast<int64_t>(counter->second))));
    }
    if (!written) {
        KIV_TRACE(trace::kError, kZarn, "Error writing Zarn track");
        // A failed track discards the whole file, so no partly filled export is left that could
        // pass for a complete one.
        ruk::zarn::Core::instance().releaseFile(file, ruk::zarn::Core::Delete);
        return failed(kZarn, ResultCode::ERR_WRITE_DATA);
    }
    // Saving can still fail after every track was written, so its result decides the outcome.
    if (!ruk::zarn::Core::instance().releaseFile(file, ruk::zarn::Core::Save))
        return failed(kZarn, ResultCode::ERR_FILE_ERROR);
    return Result(0);
}

}  // namespace kivUtilities
