// The files of a Tesmar run: the CSV table of the collected frames, and the Zarn file
// with one device "Tesmar device" and one data source of the channels that carried data,
// one sample per `framesPerZarnSample` frames. Both run on the thread that ends the run,
// after the stream listener is gone. The Zarn file is made under a temporary name beside
// the target and renamed onto it only once it is saved, so the target never holds a
// half-written file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/csv_writer.h"
#include "acquisition/tesmar_frames.h"
#include "kivUtilities/result.h"
#include "kivUtilities/zarn_parameters.h"
#include "zarn/datatrack.h"
#include "zarn/file.h"
#include "zarn/rawdatatesmar.h"

namespace kivUtilities {

// The frames collected in one run: timestamp i and value i of every non-empty list.
struct TesmarRun {
    std::vector<int64_t> timestamps;
    TesmarChannels channels;

    void clear();
    // Frames that every non-empty list can give; a channel that started late does not
    // make the files read past its end.
    size_t completeFrames() const;
};

// The CSV file at writer.fileName: header line, column line, one row per timestamp (an
// empty cell where a channel has no value for it). ERR_FILE_OPEN from the open,
// ERR_FILE_WRITE when the stream failed.
Result writeTesmarCsv(CCsvWriter& writer, const std::string& headerContent, const TesmarRun& run);

class CTesmarZarnOutput {
public:
    CTesmarZarnOutput() = default;
    ~CTesmarZarnOutput();
    CTesmarZarnOutput(const CTesmarZarnOutput&) = delete;
    CTesmarZarnOutput& operator=(const CTesmarZarnOutput&) = delete;

    // Takes the channels with data from `run`; ERR_NO_DATA (nothing made) when none did;
    // ERR_FILE_ERROR when the file, device, source or track cannot be made.
    Result initZarn(const std::string& path, const TesmarRun& run, const ZarnParameters& parameters);
    // Writes every frame, saves the file and puts it in place. ERR_WRITE_DATA when a
    // sample is refused, ERR_FILE_ERROR when saving or renaming fails; the file is gone
    // after a failure.
    Result writeZarn(const std::vector<int64_t>& timestamps, size_t frames);
    // 1 saves, 2 deletes the open file; nothing happens when none is open.
    Result releaseZarn(int mode);

    uint32_t framesPerZarnSample = 4000;
    std::vector<uint64_t> zarnSensorIds;
    std::vector<uint64_t> zarnInputIds;
    std::vector<std::vector<float>> zarnSensorValues;
    std::vector<std::vector<uint8_t>> zarnInputValues;

private:
    ruk::zarn::File zarnFile;
    ruk::zarn::DataTrack<ruk::zarn::RawDataTesmar> zarnTrack;
    std::string targetPath;
    std::string workingPath;
};

}  // namespace kivUtilities
