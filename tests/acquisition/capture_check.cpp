// Checks the two files of one capture run: the CSV file holds the mark, the title row and
// `samples` rows; the Zarn file, read by the independent reader (no code of the library),
// holds one raw device and source whose blocks carry `samples` values with timestamps 40 ms
// apart.
//   kiv_capture_check <file.csv> <file.zarn> <samples>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/zarn_reader.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "capture check: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: kiv_capture_check <file.csv> <file.zarn> <samples>");
    const size_t samples = std::strtoull(argv[3], nullptr, 10);

    std::ifstream in(argv[1], std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = "\xEF\xBB\xBFTimestamp;Value;\r\n";
    if (csv.compare(0, head.size(), head) != 0) return fail("the CSV file does not begin with the mark and titles");
    size_t rows = 0;
    for (size_t at = csv.find("\r\n", head.size()); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++rows;
    if (rows != samples) return fail("the CSV file holds " + std::to_string(rows) + " rows");

    zarn_reader::ZarnReader zarn;
    if (!zarn.open(argv[2])) return fail("the Zarn file does not read: " + zarn.error());
    if (zarn.devices().devices_size() != 1 || zarn.devices().devices(0).name() != "Raw device")
        return fail("the Zarn file does not hold the one raw device");
    if (zarn.dataSources().datasources_size() != 1) return fail("the Zarn file does not hold one data source");
    std::vector<zarn_reader::RawBlock> blocks;
    if (!zarn.rawTrack(zarn.dataSources().datasources(0), blocks)) return fail("the track does not read: " + zarn.error());
    size_t values = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        values += static_cast<size_t>(blocks[i].sample.values_size());
        if (i > 0 && blocks[i].timestamp - blocks[i - 1].timestamp != 40) return fail("blocks are not 40 ms apart");
    }
    if (values != samples) return fail("the Zarn track holds " + std::to_string(values) + " values");
    std::printf("capture check: both files hold %zu samples (%zu Zarn blocks)\n", samples, blocks.size());
    return 0;
}
