// An independent reader of Zarn files for the tests: libzip and the schema's generated
// classes only, following the container layout, and no code of ruk::zarn, so that a fault
// in the library's writing cannot hide behind the same fault in its own reading.
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CounterData.pb.h"
#include "CounterDataTrackIndex.pb.h"
#include "DataSources.pb.h"
#include "Devices.pb.h"
#include "FileInfo.pb.h"
#include "HistoryData.pb.h"
#include "HistoryDataTrackIndex.pb.h"
#include "RawData.pb.h"
#include "RawDataTesmar.pb.h"
#include "RawDataTrackIndex.pb.h"
#include "UserData.pb.h"

namespace zarn_reader {

struct RawBlock {
    Zarn::RawData sample;
    uint64_t timestamp = 0;
    uint32_t sampleRate = 0;
};

struct TesmarBlock {
    Zarn::RawDataTesmar sample;
    uint64_t timestamp = 0;
    uint32_t sampleRate = 0;
};

struct HistoryBatch {
    Zarn::HistoryData sample;
    // Markers of the run that the batch begins; false for the other batches of a run.
    bool firstOfRun = false;
    bool parameterChanged = false;
    bool baselineChanged = false;
};

class ZarnReader {
public:
    // Reads every member; false, with error() telling why, when the archive cannot be
    // read or one of the four metadata members is missing or does not parse.
    bool open(const std::string& path);
    const std::string& error() const { return why; }

    // Member names, sorted.
    std::vector<std::string> memberNames() const;
    bool hasMember(const std::string& name) const { return members.count(name) != 0; }
    // Empty when there is no such member.
    const std::string& member(const std::string& name) const;

    const Zarn::FileInfo& fileInfo() const { return info; }
    const Zarn::Devices& devices() const { return deviceList; }
    const Zarn::DataSources& dataSources() const { return sourceList; }
    const Zarn::UserData& userData() const { return labels; }

    // The source key by the identity form that the record's data type selects.
    static uint64_t sourceKey(const Zarn::DataSource& source);
    static std::string indexMemberName(const Zarn::DataSource& source);
    static std::string trackMemberName(const Zarn::DataSource& source);

    // The samples of a source's track, cut at the sizes of its index's runs. False, with
    // error() set, when a member is missing, an index or sample does not parse, the runs
    // leave gaps or the track's length is not exactly what the runs describe.
    bool rawTrack(const Zarn::DataSource& source, std::vector<RawBlock>& blocks);
    bool tesmarTrack(const Zarn::DataSource& source, std::vector<TesmarBlock>& blocks);
    bool historyTrack(const Zarn::DataSource& source, std::vector<HistoryBatch>& batches);
    bool counterTrack(const Zarn::DataSource& source, std::vector<Zarn::CounterData>& values);

private:
    template <class Index, class Sample, class Take>
    bool cut(const Zarn::DataSource& source, Take take);

    std::map<std::string, std::string> members;
    Zarn::FileInfo info;
    Zarn::Devices deviceList;
    Zarn::DataSources sourceList;
    Zarn::UserData labels;
    std::string why;
};

}  // namespace zarn_reader
