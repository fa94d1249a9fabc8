/*
 * Opens and hands out the streams for the files in one working directory: four fixed header files,
 * and an index and data file for each DataSourceId. loadHeaderSection fills the header map, while
 * stream looks up a track pair and can open it on demand; both take their paths from sectionPath.
 * Lookups return references instead of errors, so a caller checks isOpen before relying on the
 * result. flush then walks both maps.
 */
#include "zarn/filestreammanager.h"

#include <algorithm>
#include <array>

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

struct HeaderSection {
    SectionType type;
    const char* fileName;
};

constexpr std::array<HeaderSection, 4> kHeaderSections = {{
    {SectionType::FileInfo, "FileInfo"},
    {SectionType::Devices, "Devices"},
    {SectionType::DataSources, "DataSources"},
    {SectionType::UserData, "UserData"},
}};

const char* headerFileName(SectionType type)
{
    for (const HeaderSection& section : kHeaderSections) {
        if (section.type == type) {
            return section.fileName;
        }
    }
    // Null tells sectionPath that the type is no header section, so it goes on to the track names.
    return nullptr;
}

// 64-bit FNV-1a over every field that takes part in DataSourceId's equality.
class Fnv1a {
public:
    void add(uint64_t value)
    {
        // Takes the bytes lowest first by shifting, so the hash does not depend on the machine's
        // byte order: 0x0102 feeds 0x02, 0x01 and then six zero bytes.
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 14695981039346656037ull;
};

// A device id alone names nothing; a history id, a tesmar id or a simple id must come with it.
bool namesSource(const DataSourceId& id)
{
    if (id.deviceId == kUnsetId) {
        return false;
    }
    return id.historyId.isSet() || !id.tesmarIds.empty() || id.simpleId != kUnsetId;
}

}  // namespace

size_t DataSourceIdHash::operator()(const DataSourceId& id) const
{
    Fnv1a hash;
    hash.add(id.deviceId);
    hash.add(id.simpleId);
    hash.add(id.historyId.objectId);
    // Going through uint32_t keeps a negative type from being sign-extended: -1 is added as
    // 0x00000000FFFFFFFF.
    hash.add(static_cast<uint64_t>(static_cast<uint32_t>(id.historyId.type)));
    for (const auto& entry : id.tesmarIds) {
        hash.add(static_cast<uint64_t>(static_cast<uint32_t>(entry.first)));
        hash.add(entry.second);
    }
    return static_cast<size_t>(hash.value());
}

FileStreamManager::FileStreamManager(const std::string& workingDirectory)
    : m_workingDirectory(workingDirectory)
{
    std::replace(m_workingDirectory.begin(), m_workingDirectory.end(), '\\', '/');
}

FileStream& FileStreamManager::emptyStream()
{
    // One mutable object serves all failed lookups, so a caller that opened it or moved into it
    // would change what the next failed lookup gets.
    static FileStream empty;
    return empty;
}

bool FileStreamManager::loadHeaderSection()
{
    // The streams are gathered here first so that a failure registers none of them; those already
    // open close with the array.
    std::array<FileStream, kHeaderSections.size()> streams;
    bool allOpen = true;
    for (size_t i = 0; i < kHeaderSections.size(); ++i) {
        streams[i] = FileStream(sectionPath(kHeaderSections[i].type, DataSourceId()),
                                OpenModeReadWriteReplace);
        allOpen = allOpen && streams[i].isOpen();
    }
    if (!allOpen) {
        ZARN_TRACE_ERROR("ruk::zarn::FileStreamManager::loadHeaderSection")
            << "Failed to create metadata files.";
        return false;
    }
    for (size_t i = 0; i < kHeaderSections.size(); ++i) {
        // emplace keeps a stream that is already registered; the new one closes with the
        // array.
        m_headerStreams.emplace(static_cast<int32_t>(kHeaderSections[i].type), std::move(streams[i]));
    }
    return true;
}

FileStream& FileStreamManager::stream(SectionType type, const DataSourceId& id, bool create)
{
    if (!namesSource(id)) {
        ZARN_TRACE_WARNING("ruk::zarn::FileStreamManager::stream")
            << "Failed to find file stream with the given parameters.";
        return emptyStream();
    }
    auto found = m_trackStreams.find(id);
    if (found == m_trackStreams.end()) {
        if (!create) {
            return emptyStream();
        }
        // The pair is stored whether or not its files opened, and later calls for the same id
        // return that same pair.
        std::pair<FileStream, FileStream> pair(
            FileStream(sectionPath(SectionType::TrackIndex, id), OpenModeReadWriteReplace),
            FileStream(sectionPath(SectionType::Track, id), OpenModeReadWrite));
        found = m_trackStreams.emplace(id, std::move(pair)).first;
    }
    // Any type other than TrackIndex gets the track stream, header types included.
    return type == SectionType::TrackIndex ? found->second.first : found->second.second;
}

FileStream& FileStreamManager::headerStream(SectionType type)
{
    // operator[] adds an unopened stream for a type not yet registered, and emplace in
    // loadHeaderSection would keep that entry, so loadHeaderSection has to run first.
    return m_headerStreams[static_cast<int32_t>(type)];
}

// A failing stream does not stop the walk: the others are still flushed and the result is false.
bool FileStreamManager::flush()
{
    bool ok = true;
    // Unopened streams have nothing to flush; only a failing open handle counts.
    auto flushOne = [&ok](FileStream& stream) {
        if (stream.isOpen() && !stream.flush()) {
            ok = false;
        }
    };
    for (auto& entry : m_headerStreams) {
        flushOne(entry.second);
    }
    for (auto& entry : m_trackStreams) {
        flushOne(entry.second.first);
        flushOne(entry.second.second);
    }
    return ok;
}

std::string FileStreamManager::sectionPath(SectionType type, const DataSourceId& id) const
{
    // Header files ignore the id. A type that is neither a header nor a track section ends in an
    // empty path, which FileStream's constructor does not open.
    if (const char* fileName = headerFileName(type)) {
        return m_workingDirectory + "/" + fileName;
    }
    if (type == SectionType::TrackIndex || type == SectionType::Track) {
        return m_workingDirectory + "/" + trackName(type, id.deviceId, id.key());
    }
    return std::string();
}

// Device 12 with key 34 gives TrackIndex_12_34 for the index and Track_12_34 for the data.
std::string FileStreamManager::trackName(SectionType type, uint64_t deviceId, uint64_t key)
{
    const char* prefix = type == SectionType::TrackIndex ? "TrackIndex_" : "Track_";
    return prefix + std::to_string(deviceId) + "_" + std::to_string(key);
}

}  // namespace zarn
}  // namespace ruk
