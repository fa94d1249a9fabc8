// Checks the files of one whole-job run, all in one directory, each kind exactly once and
// nothing else:
//   *_parameters.mirl  the 1300-byte header ("ruk mirl", format 1, a creator text) and
//                      typed blocks that end with the file, one of them the read set
//   *_raw.csv          the mark, the title row and `samples` rows
//   *_raw.zarn         read by the independent reader (no code of the library): one raw
//                      device and source whose blocks carry `samples` values 40 ms apart
//   *_history.csv      byte for byte the expected history CSV file
//   kiv_whole_job_check <directory> <samples> <expected history.csv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/zarn_reader.h"

namespace {

// Thrown by the checks at the first mismatch. main prints the reason and returns 1.
struct Failed {
    std::string why;
};

// Binary mode keeps "\r\n" as it is, which the row count and the byte comparison need. A file that
// does not open gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts line ends, not lines: "a\r\nb\r\nc" gives 2, because the last row lacks its end.
size_t rowsAfter(const std::string& text, size_t from) {
    size_t rows = 0;
    for (size_t at = text.find("\r\n", from); at != std::string::npos; at = text.find("\r\n", at + 2)) ++rows;
    return rows;
}

// Little-endian, built from the highest byte down: 14 05 00 00 in hex gives 0x514, which is 1300.
// The cast stops bytes above 0x7F from being sign-extended. The caller must make sure that four
// bytes exist at this position.
uint32_t u32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

void checkParameters(const std::string& path) {
    const std::string bytes = readAll(path);
    constexpr size_t kHeader = 1300;
    // The size is tested first, so the fixed header fields can be read without further checks. The
    // explicit length 12 keeps the four zero bytes of the mark, where a plain C string would end
    // after eight.
    if (bytes.size() < kHeader || bytes.compare(0, 12, std::string("ruk mirl\0\0\0\0", 12)) != 0)
        throw Failed{"the .mirl file does not begin with its mark"};
    if (u32At(bytes, 12) != 1) throw Failed{"the .mirl file is not of format 1"};
    const size_t creatorEnd = bytes.find('\0', 16);
    // The creator text needs at least one character and a closing zero within its 256 bytes. A
    // missing zero gives npos, which is also beyond the limit.
    if (creatorEnd == 16 || creatorEnd >= 16 + 256) throw Failed{"the .mirl file names no creator"};
    bool readSet = false;
    size_t at = kHeader;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) throw Failed{"a .mirl block header is cut off"};
        const uint32_t type = u32At(bytes, at), length = u32At(bytes, at + 4);
        // Compares with what is left after the 8-byte block header, so a huge length cannot wrap a
        // sum past the end of the file.
        if (bytes.size() - at - 8 < length) throw Failed{"a .mirl block is cut off"};
        readSet = readSet || (type == 1 && length > 0);
        // Because no block may pass the end, the loop stops exactly at the file size: a block of
        // length 20 at 1300 ends a file of 1328 bytes.
        at += 8 + length;
    }
    if (!readSet) throw Failed{"the .mirl file holds no set read from a device"};
}

void checkRawCsv(const std::string& path, size_t samples) {
    const std::string csv = readAll(path);
    const std::string head = "\xEF\xBB\xBFTimestamp;Value;\r\n";
    if (csv.compare(0, head.size(), head) != 0) throw Failed{"the raw CSV file does not begin with the mark and titles"};
    // Counting starts behind the title row, so only data rows are compared with the sample count.
    const size_t rows = rowsAfter(csv, head.size());
    if (rows != samples) throw Failed{"the raw CSV file holds " + std::to_string(rows) + " rows"};
}

size_t checkZarn(const std::string& path, size_t samples) {
    zarn_reader::ZarnReader zarn;
    if (!zarn.open(path)) throw Failed{"the Zarn file does not read: " + zarn.error()};
    // The count is tested before the first device is accessed, so an empty list fails here too.
    if (zarn.devices().devices_size() != 1 || zarn.devices().devices(0).name() != "Raw device")
        throw Failed{"the Zarn file does not hold the one raw device"};
    if (zarn.dataSources().datasources_size() != 1) throw Failed{"the Zarn file does not hold one data source"};
    std::vector<zarn_reader::RawBlock> blocks;
    if (!zarn.rawTrack(zarn.dataSources().datasources(0), blocks))
        throw Failed{"the track does not read: " + zarn.error()};
    size_t values = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        values += static_cast<size_t>(blocks[i].sample.values_size());
        // The first block has no predecessor. The step must be exactly 40, so blocks that repeat
        // or run backwards fail as well.
        if (i > 0 && blocks[i].timestamp - blocks[i - 1].timestamp != 40) throw Failed{"blocks are not 40 ms apart"};
    }
    // Blocks may differ in size; only their sum has to match.
    if (values != samples) throw Failed{"the Zarn track holds " + std::to_string(values) + " values"};
    return blocks.size();
}

void checkHistory(const std::string& path, const std::string& expectedPath) {
    const std::string expected = readAll(expectedPath);
    // Without this test two unreadable files would both be empty and compare as equal.
    if (expected.empty()) throw Failed{"the expected history CSV file does not read: " + expectedPath};
    if (readAll(path) != expected) throw Failed{"the history CSV file differs from " + expectedPath};
}

bool endsWith(const std::string& text, const std::string& end) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Returns 0 when all checks hold, 1 when one fails and 2 for a wrong number of arguments.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kiv_whole_job_check <directory> <samples> <expected history.csv>\n");
        return 2;
    }
    const size_t samples = std::strtoull(argv[2], nullptr, 10);
    try {
        const char* const kinds[] = {"_parameters.mirl", "_raw.csv", "_raw.zarn", "_history.csv"};
        // Maps each ending to the full path of its file, so a second file of a kind is noticed
        // when it is found.
        std::map<std::string, std::string> files;
        std::error_code error;
        // With the error code, a directory that does not open gives an empty loop instead of an
        // exception. The code is tested before the search for missing kinds, so the message names
        // the real cause.
        for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
            const std::string name = entry.path().filename().string();
            const char* kind = nullptr;
            for (const char* k : kinds)
                if (endsWith(name, k)) kind = k;
            if (!kind) throw Failed{"an unexpected file: " + name};
            if (files.count(kind)) throw Failed{"two files of a kind: " + files[kind] + ", " + name};
            files[kind] = entry.path().string();
        }
        if (error) throw Failed{std::string("the directory does not read: ") + argv[1]};
        // From here on each kind has an entry, so the lookups below find a path and add nothing to
        // the map.
        for (const char* k : kinds)
            if (!files.count(k)) throw Failed{std::string("no *") + k + " file in " + argv[1]};
        checkParameters(files["_parameters.mirl"]);
        checkRawCsv(files["_raw.csv"], samples);
        const size_t blocks = checkZarn(files["_raw.zarn"], samples);
        checkHistory(files["_history.csv"], argv[3]);
        std::printf("whole-job check %s: a read parameter set, %zu raw samples in the CSV and the Zarn file (%zu blocks), "
                    "the expected history\n",
                    argv[1], samples, blocks);
        return 0;
    } catch (const Failed& failed) {
        std::fprintf(stderr, "whole-job check %s: %s\n", argv[1], failed.why.c_str());
        return 1;
    }
}
