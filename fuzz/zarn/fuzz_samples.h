// Helpers shared by the track fuzz targets: a failing check, a file read whole, and one
// valid sample of each track type to write after reading.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "zarn/counterdata.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

namespace zarn_fuzz {

// Names the failing line: inlined checks leave none in the stack trace.
inline void check(bool condition, int line = __builtin_LINE())
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ruk::zarn::CounterData sampleOf(ruk::zarn::CounterData*)
{
    return ruk::zarn::CounterData(ruk::zarn::CounterValue{12345, 1, -7});
}

inline ruk::zarn::HistoryData sampleOf(ruk::zarn::HistoryData*)
{
    ruk::zarn::HistoryData sample;
    sample.data().push_back(ruk::zarn::HistoryPoint{1, 0x10000, 2.5f});
    return sample;
}

inline ruk::zarn::RawData sampleOf(ruk::zarn::RawData*)
{
    ruk::zarn::RawData sample;
    sample.data() = {1.0f, 2.0f, 3.0f};
    sample.timestamp(99);
    return sample;
}

// Sensors 1 and 2: the channels of the Tesmar sources the targets make.
inline ruk::zarn::RawDataTesmar sampleOf(ruk::zarn::RawDataTesmar*)
{
    ruk::zarn::TesmarTuple tuple;
    tuple.sensorValues[0] = {1.0f, 2.0f};
    tuple.sensorValues[1] = {3.0f};
    return ruk::zarn::RawDataTesmar(77, tuple);
}

}  // namespace zarn_fuzz
