/*
 * Reads a whole zip archive into a map from member name to bytes, parses the metadata members out
 * of it, and cuts a source's track into samples by the run sizes in its index. open() has to
 * succeed first, because the metadata getters and the track methods work on what it stored. A
 * track method builds two member names from the source's device id and key, and cut() then walks
 * index and track side by side. Failures return false and leave their reason in the string behind
 * error().
 */
#include "support/zarn_reader.h"

#include <zip.h>

namespace zarn_reader {

namespace {

// Stops at the first bad member; those read before it stay in the map. After a successful
// zip_open, failures leave the loop instead of returning, so that the handle is still released at
// the end.
bool readArchive(const std::string& path, std::map<std::string, std::string>& members, std::string& why)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip run extra consistency checks and refuse an archive that fails
    // them.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        // zip_open gives only a number; the text belongs to the error object, so it is copied into
        // why before zip_error_fini.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        why = std::string("cannot open archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t stat;
        // libzip marks in valid which fields it filled; name and size are both needed below, so
        // both bits must be set.
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0
            || (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
            why = "cannot stat member " + std::to_string(i);
            ok = false;
            break;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            why = std::string("cannot open member ") + stat.name;
            ok = false;
            break;
        }
        // An empty member skips the read and counts as 0 of 0 bytes. A negative result means an
        // error and is tested before the cast to unsigned.
        std::string bytes(static_cast<size_t>(stat.size), '\0');
        const zip_int64_t got = stat.size == 0 ? 0 : zip_fread(file, &bytes[0], stat.size);
        zip_fclose(file);
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
            why = std::string("short read of member ") + stat.name;
            ok = false;
            break;
        }
        // emplace keeps the first entry and reports the second, so a repeated name becomes an
        // error and not a silent overwrite.
        if (!members.emplace(stat.name, std::move(bytes)).second) {
            why = std::string("member listed twice: ") + stat.name;
            ok = false;
        }
    }
    zip_discard(archive);
    return ok;
}

}  // namespace

// May be called again: members and error start empty. The metadata is parsed in table order, so
// after a failure the messages ahead of the failing one already hold the new archive's values.
bool ZarnReader::open(const std::string& path)
{
    members.clear();
    why.clear();
    if (!readArchive(path, members, why)) {
        return false;
    }
    struct Metadata {
        const char* name;
        google::protobuf::Message* message;
    } metadata[] = {
        {"FileInfo", &info}, {"Devices", &deviceList}, {"DataSources", &sourceList}, {"UserData", &labels}};
    for (const Metadata& entry : metadata) {
        const auto found = members.find(entry.name);
        if (found == members.end()) {
            why = std::string("missing member ") + entry.name;
            return false;
        }
        if (!entry.message->ParseFromString(found->second)) {
            why = std::string("member does not parse: ") + entry.name;
            return false;
        }
    }
    return true;
}

std::vector<std::string> ZarnReader::memberNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : members) {
        names.push_back(entry.first);
    }
    return names;
}

// The shared empty string gives the returned reference something lasting to point to. Use
// hasMember() to tell an absent member from an empty one. A reference to a real member lasts until
// the next open().
const std::string& ZarnReader::member(const std::string& name) const
{
    static const std::string none;
    const auto found = members.find(name);
    return found == members.end() ? none : found->second;
}

uint64_t ZarnReader::sourceKey(const Zarn::DataSource& source)
{
    switch (source.info().datatype()) {
    case Zarn::DATA_HISTORY: {
        // For object id 2 and type 3, high is 2 * 65536 + 3 = 0x00020003 and the key is
        // 0x000200030000FFFF. The sum wraps at 32 bits before it is shifted.
        const uint32_t high = static_cast<uint32_t>(source.id().historyid().objectid()) * 65536u
            + static_cast<uint32_t>(source.id().historyid().type());
        return (static_cast<uint64_t>(high) << 32) | 0xFFFFu;
    }
    case Zarn::DATA_RAW_TESMAR: {
        // Sums over the inputs, so their order does not matter: type 1 with inputs 2 and 3 gives
        // 65538 + 65539 = 131077. A negative type is sign-extended and wraps modulo 2^64.
        uint64_t key = 0;
        for (const auto& input : source.id().tesmarid()) {
            key += static_cast<uint64_t>(static_cast<int64_t>(input.iotype())) * 65536u + input.inputid();
        }
        return key;
    }
    default:
        return source.id().simpleid();
    }
}

std::string ZarnReader::indexMemberName(const Zarn::DataSource& source)
{
    return "TrackIndex_" + std::to_string(source.info().deviceid()) + "_" + std::to_string(sourceKey(source));
}

std::string ZarnReader::trackMemberName(const Zarn::DataSource& source)
{
    return "Track_" + std::to_string(source.info().deviceid()) + "_" + std::to_string(sourceKey(source));
}

// Samples lie in the track without separators, so the index alone tells where each ends. take()
// runs as soon as a sample parses; after a failure the caller's vector keeps the samples delivered
// so far.
template <class Index, class Sample, class Take>
bool ZarnReader::cut(const Zarn::DataSource& source, Take take)
{
    const std::string indexName = indexMemberName(source);
    const std::string trackName = trackMemberName(source);
    if (!hasMember(indexName) || !hasMember(trackName)) {
        why = "missing track members of " + trackName;
        return false;
    }
    Index index;
    if (!index.ParseFromString(member(indexName))) {
        why = "index does not parse: " + indexName;
        return false;
    }
    const std::string& track = member(trackName);
    uint64_t nextSample = 0;
    uint64_t offset = 0;
    for (const auto& run : index.info()) {
        // Going through 32 unsigned bits keeps a negative size from becoming a huge 64-bit number.
        const uint64_t size = static_cast<uint64_t>(static_cast<uint32_t>(run.entrysize()));
        // Each run must start at the sum of the counts before it: after a run of 100 samples from
        // 0, the next has to begin at 100.
        if (run.index() != nextSample || size == 0 || run.entrycount() == 0) {
            why = "runs with a gap or an empty run in " + indexName;
            return false;
        }
        for (uint64_t i = 0; i < run.entrycount(); ++i) {
            if (offset + size > track.size()) {
                why = "track shorter than its runs: " + trackName;
                return false;
            }
            Sample sample;
            if (!sample.ParseFromString(track.substr(static_cast<size_t>(offset), static_cast<size_t>(size)))) {
                why = "sample does not parse in " + trackName;
                return false;
            }
            take(sample, run, i);
            offset += size;
        }
        nextSample += run.entrycount();
    }
    if (offset != track.size()) {
        why = "track longer than its runs: " + trackName;
        return false;
    }
    return true;
}

bool ZarnReader::rawTrack(const Zarn::DataSource& source, std::vector<RawBlock>& blocks)
{
    // Blocks carry the run's time: with start 1000 and duration 10, the third block (i = 2) gets
    // 1020.
    return cut<Zarn::RawDataTrackIndex, Zarn::RawData>(
        source, [&blocks](const Zarn::RawData& sample, const Zarn::RawDataTrackIndex_Info& run, uint64_t i) {
            blocks.push_back({sample, run.starttimestamp() + i * run.sampleduration(), run.samplerate()});
        });
}

bool ZarnReader::tesmarTrack(const Zarn::DataSource& source, std::vector<TesmarBlock>& blocks)
{
    return cut<Zarn::RawDataTrackIndex, Zarn::RawDataTesmar>(
        source, [&blocks](const Zarn::RawDataTesmar& sample, const Zarn::RawDataTrackIndex_Info& run, uint64_t i) {
            blocks.push_back({sample, run.starttimestamp() + i * run.sampleduration(), run.samplerate()});
        });
}

bool ZarnReader::historyTrack(const Zarn::DataSource& source, std::vector<HistoryBatch>& batches)
{
    return cut<Zarn::HistoryDataTrackIndex, Zarn::HistoryData>(
        source,
        [&batches](const Zarn::HistoryData& sample, const Zarn::HistoryDataTrackIndex_Info& run, uint64_t i) {
            // The change flags belong to the run, so they are passed on with its first batch only.
            const bool first = i == 0;
            batches.push_back({sample, first, first && run.parameterchanged(), first && run.baselinechanged()});
        });
}

bool ZarnReader::counterTrack(const Zarn::DataSource& source, std::vector<Zarn::CounterData>& values)
{
    return cut<Zarn::CounterDataTrackIndex, Zarn::CounterData>(
        source, [&values](const Zarn::CounterData& sample, const Zarn::CounterDataTrackIndex_Info&, uint64_t) {
            values.push_back(sample);
        });
}

}  // namespace zarn_reader
