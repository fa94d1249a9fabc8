/*
 * Writes a finished run to a CSV table and to a Zarn file. The CSV function opens the writer,
 * prints one row per timestamp and reports a failed stream at the end. The Zarn class works in two
 * steps: initZarn copies the non-empty channels and begins a file under a working name, then
 * writeZarn cuts the copies into blocks, saves and renames. The file and track handles link the
 * two steps, and releaseZarn drops both, so a second call does nothing.
 */
#include "acquisition/tesmar_file_output.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "DataSources.pb.h"
#include "acquisition/zarn_export.h"
#include "acquisition/zarn_trace.h"
#include "core/trace.h"
#include "zarn/core.h"
#include "zarn/datasource.h"
#include "zarn/datasourceid.h"
#include "zarn/device.h"
#include "zarn/deviceinfo.h"
#include "zarn/tesmartuple.h"

namespace kivUtilities {

namespace {

const char* const kSensorNames[kTesmarSensors] = {"Sensor1;", "Sensor2;", "Sensor3;", "Sensor4;"};
const char* const kInputNames[kTesmarInputs] = {"Input1;", "Input2;"};
constexpr int32_t kTesmarZarnDevice = 7;

// A name of our own beside the target, never one that exists.
std::string workingName(const std::string& path) {
    static std::atomic<uint32_t> counter{0};
    // For "run.dat" in process 4711 the first call gives "run.dat.~4711-0.tmp". The process id
    // separates processes, the atomic counter separates calls within one, and staying in the
    // target's directory lets the later rename work within one file system.
    return path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
}

}  // namespace

void TesmarRun::clear() {
    timestamps.clear();
    for (auto& list : channels.sensors) list.clear();
    for (auto& list : channels.inputs) list.clear();
}

// Empty lists are skipped, since an absent channel would otherwise bring the count to 0. With 10
// timestamps, 10 values of sensor 1 and 8 of input 1 the result is 8.
size_t TesmarRun::completeFrames() const {
    size_t n = timestamps.size();
    for (const auto& list : channels.sensors)
        if (!list.empty()) n = std::min(n, list.size());
    for (const auto& list : channels.inputs)
        if (!list.empty()) n = std::min(n, list.size());
    return n;
}

Result writeTesmarCsv(CCsvWriter& writer, const std::string& headerContent, const TesmarRun& run) {
    static const char* const kLocation = "kivUtilities::CRawDataReaderTesmar::writeCSV";
    const Result opened = writer.open();
    if (opened.code() != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, opened.code());
        return opened;
    }
    std::ostream& out = writer.stream;
    out << headerContent << writer.columnSeparator << writer.lineEnd;
    out.flush();
    writer.writeCell("Timestamp");
    // Inputs come before sensors here and in the rows below, and both places skip the same empty
    // lists, so headings and cells stay aligned.
    for (int i = 0; i < kTesmarInputs; ++i)
        if (!run.channels.inputs[i].empty()) writer.writeCell(i == 0 ? "IN1" : "IN2");
    for (int s = 0; s < kTesmarSensors; ++s)
        if (!run.channels.sensors[s].empty()) writer.writeCell("Sensor" + std::to_string(s + 1));
    out << writer.lineEnd;
    out.flush();
    for (size_t f = 0; f < run.timestamps.size(); ++f) {
        writer.writeTimestamp(static_cast<uint64_t>(run.timestamps[f]));
        for (const auto& list : run.channels.inputs) {
            if (list.empty()) continue;
            if (f < list.size())
                writer.writeInt(list[f]);
            else
                writer.writeCell("");
        }
        for (const auto& list : run.channels.sensors) {
            if (list.empty()) continue;
            if (f < list.size())
                writer.writeFloat(list[f]);
            else
                writer.writeCell("");
        }
        out << writer.lineEnd;
        out.flush();
    }
    // The state is taken before closing and the stream is tested again afterwards, since closing
    // writes out what is still buffered and can itself fail.
    const bool good = out.good();
    writer.close();
    if (!good || writer.stream.fail()) {
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_FILE_WRITE);
        return Result(ResultCode::ERR_FILE_WRITE);
    }
    return Result(0u);
}

CTesmarZarnOutput::~CTesmarZarnOutput() {
    // Deletes a file that initZarn began and writeZarn did not finish; after writeZarn the handle
    // is invalid and nothing happens.
    releaseZarn(ruk::zarn::Core::Delete);
}

Result CTesmarZarnOutput::initZarn(const std::string& path, const TesmarRun& run, const ZarnParameters& parameters) {
    static const char* const kLocation = "kivUtilities::CRawDataReaderTesmar::initZarn";
    // Ids and values are parallel lists: entry c of one belongs to entry c of the other.
    zarnSensorIds.clear();
    zarnInputIds.clear();
    zarnSensorValues.clear();
    zarnInputValues.clear();
    std::vector<ruk::zarn::TesmarChannel> kinds;
    std::string name;
    for (int s = 0; s < kTesmarSensors; ++s) {
        if (run.channels.sensors[s].empty()) continue;
        zarnSensorIds.push_back(static_cast<uint64_t>(s));
        // Ids count from 0 and kinds from 1, so sensors take kinds 1 to 4 and the inputs below 5
        // and 6. With sensor 0 and input 1 present, kinds is {1, 6} and the name is
        // "Sensor1;Input2;".
        kinds.push_back(s + 1);
        zarnSensorValues.push_back(run.channels.sensors[s]);
        name += kSensorNames[s];
    }
    for (int i = 0; i < kTesmarInputs; ++i) {
        if (run.channels.inputs[i].empty()) continue;
        zarnInputIds.push_back(static_cast<uint64_t>(i));
        kinds.push_back(5 + i);
        zarnInputValues.push_back(run.channels.inputs[i]);
        name += kInputNames[i];
    }
    if (kinds.empty()) {
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_NO_DATA);
        return Result(ResultCode::ERR_NO_DATA);
    }
    ruk::zarn::Core& core = ruk::zarn::Core::instance();
    // Installed before the file is made, so that trace lines from making it already reach the
    // library's trace.
    installZarnTrace();
    targetPath = path;
    workingPath = path.empty() ? std::string() : workingName(path);
    zarnFile = core.newFile(workingPath, zarnFileInfo(parameters, Zarn::DATA_RAW_TESMAR));
    uint32_t r = 0;
    if (!zarnFile.isValid()) {
        r = ResultCode::ERR_FILE_ERROR;
    } else {
        DeviceParameters device;
        device.type = kTesmarZarnDevice;
        device.address = "1.1.1.1";
        ruk::zarn::Device zarnDevice;
        r = addZarnDevice(zarnFile, device, "Tesmar device", zarnDevice);
        if (r == 0) {
            const ruk::zarn::DataSource source =
                zarnDevice.addDataSource(ruk::zarn::DataSourceId(kinds), name, Zarn::DIMENSION_ACCELERATION);
            if (source.isValid()) zarnTrack = source.dataTrack<ruk::zarn::RawDataTesmar>();
            if (!source.isValid() || !zarnTrack.isValid()) {
                releaseZarn(ruk::zarn::Core::Delete);
                r = ResultCode::ERR_FILE_ERROR;
            }
        }
    }
    // Shared clean-up for each failure above. When the device is refused, addZarnDevice has
    // already released the file, so only the stale handles and the working file are left to drop.
    if (r != 0) {
        zarnFile = ruk::zarn::File();
        zarnTrack = ruk::zarn::DataTrack<ruk::zarn::RawDataTesmar>();
        removeQuietly(workingPath);
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return Result(r);
    }
    return Result(0u);
}

Result CTesmarZarnOutput::writeZarn(const std::vector<int64_t>& timestamps, size_t frames) {
    static const char* const kLocation = "kivUtilities::CRawDataReaderTesmar::writeZarn";
    // The copies below go by iterator without a length check, so `frames` must not exceed the
    // shortest kept list; completeFrames gives such a count.
    const size_t n = std::min(frames, timestamps.size());
    // At least 1, since a block of 0 would never move the loop forward. With 9000 frames and a
    // block of 4000, samples start at frames 0, 4000 and 8000, and the last holds 1000.
    const size_t block = std::max<uint32_t>(1, framesPerZarnSample);
    for (size_t first = 0; first < n; first += block) {
        const size_t count = std::min(block, n - first);
        ruk::zarn::TesmarTuple tuple;
        for (size_t c = 0; c < zarnSensorIds.size(); ++c) {
            const auto begin = zarnSensorValues[c].begin() + static_cast<long>(first);
            // The slot is the channel id, not c: with only sensor 2 present, c is 0 and slot 2 is
            // filled.
            tuple.sensorValues[zarnSensorIds[c]].assign(begin, begin + static_cast<long>(count));
        }
        for (size_t c = 0; c < zarnInputIds.size(); ++c) {
            const auto begin = zarnInputValues[c].begin() + static_cast<long>(first);
            tuple.auxInputValues[zarnInputIds[c]].assign(begin, begin + static_cast<long>(count));
        }
        // A sample carries one time, that of its first frame, divided by 1000 with the remainder
        // dropped: 1234567 becomes 1234.
        const ruk::zarn::RawDataTesmar sample(static_cast<uint64_t>(timestamps[first] / 1000), tuple);
        if (!zarnTrack.write(sample)) {
            KIV_TRACE(trace::kError, kLocation, "Error writing Zarn track");
            releaseZarn(ruk::zarn::Core::Delete);
            return Result(ResultCode::ERR_WRITE_DATA);
        }
    }
    // Saving has to come before the rename; releaseZarn leaves workingPath set, which the rename
    // still needs.
    const Result saved = releaseZarn(ruk::zarn::Core::Save);
    if (saved.code() != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, saved.code());
        return saved;
    }
    std::error_code error;
    std::filesystem::rename(workingPath, targetPath, error);
    if (error) {
        removeQuietly(workingPath);
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_FILE_ERROR);
        return Result(ResultCode::ERR_FILE_ERROR);
    }
    return Result(0u);
}

Result CTesmarZarnOutput::releaseZarn(int mode) {
    if (!zarnFile.isValid()) return Result(0u);
    const bool released = ruk::zarn::Core::instance().releaseFile(zarnFile, mode);
    // Both handles are dropped even if the release failed, so a later call finds no open file.
    zarnTrack = ruk::zarn::DataTrack<ruk::zarn::RawDataTesmar>();
    zarnFile = ruk::zarn::File();
    if (mode != ruk::zarn::Core::Save) removeQuietly(workingPath);
    if (!released) {
        removeQuietly(workingPath);
        KIV_TRACE_ERROR_CODE("kivUtilities::CRawDataReaderTesmar::releaseZarn", ResultCode::ERR_FILE_ERROR);
        return Result(ResultCode::ERR_FILE_ERROR);
    }
    return Result(0u);
}

}  // namespace kivUtilities
