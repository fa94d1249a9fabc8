// A stored track read back from arbitrary (index bytes, track bytes), then written to:
// reading must fail cleanly or succeed within the track, and the write must never change
// a stored byte. Input: kind byte, 16-bit little-endian index length, index, track.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz_scratch.h"
#include "private/datatrackindexprivate.h"
#include "zarn/counterdata.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

using namespace ruk::zarn;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CounterData sampleOf(CounterData*) { return CounterData(CounterValue{12345, 1, -7}); }
HistoryData sampleOf(HistoryData*)
{
    HistoryData sample;
    sample.data().push_back(HistoryPoint{1, 0x10000, 2.5f});
    return sample;
}
RawData sampleOf(RawData*)
{
    RawData sample;
    sample.data() = {1.0f, 2.0f, 3.0f};
    sample.timestamp(99);
    return sample;
}
RawDataTesmar sampleOf(RawDataTesmar*)
{
    TesmarTuple tuple;
    tuple.sensorValues[0] = {1.0f, 2.0f};
    return RawDataTesmar(77, tuple);
}

template <class T, class Index>
void exercise(const std::string& indexBytes, const std::string& trackBytes)
{
    const std::string path = zarn_fuzz::scratchDirectory() + "/Track_1_1";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(trackBytes.data(), static_cast<std::streamsize>(trackBytes.size()));
    }
    auto index = std::make_shared<Index>();
    if (!index->parse(indexBytes)) {
        return;
    }
    FileStream stream(path, OpenModeReadWrite);
    check(stream.isOpen());
    DataTrackPrivate<T> track(&stream);
    track.setIndex(index);
    if (track.setupReading()) {
        const auto& samples = track.trackReader().samples();
        check(samples.size() <= trackBytes.size() || index->isEmpty());
        const std::string& window = track.trackReader().trackData();
        check(window.size() <= trackBytes.size());
        check(trackBytes.compare(0, window.size(), window) == 0);
    }
    const bool appended = track.write(sampleOf(static_cast<T*>(nullptr)));
    stream.close();
    const std::string after = readWhole(path);
    check(after.size() >= trackBytes.size());
    check(after.compare(0, trackBytes.size(), trackBytes) == 0);
    // A track that took a sample is described by its index to the last byte.
    uint64_t indexed = 0;
    check(!appended || (index->indexedByteCount(indexed) && indexed == after.size()));
    check(appended || after.size() == trackBytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const size_t indexLength = std::min<size_t>(data[1] | (static_cast<size_t>(data[2]) << 8), size - 3);
    const std::string indexBytes(reinterpret_cast<const char*>(data) + 3, indexLength);
    const std::string trackBytes(reinterpret_cast<const char*>(data) + 3 + indexLength, size - 3 - indexLength);
    switch (data[0] % 4) {
    case 0:
        exercise<CounterData, CounterDataTrackIndex>(indexBytes, trackBytes);
        break;
    case 1:
        exercise<HistoryData, HistoryDataTrackIndex>(indexBytes, trackBytes);
        break;
    case 2:
        exercise<RawData, RawDataTrackIndex>(indexBytes, trackBytes);
        break;
    default:
        exercise<RawDataTesmar, RawDataTesmarTrackIndex>(indexBytes, trackBytes);
        break;
    }
    return 0;
}
