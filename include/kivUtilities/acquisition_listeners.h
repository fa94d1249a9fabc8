// The listener forms of the measurement streams' data functions: a host that prefers an
// object to a function implements one of these. Each is called on the connection's
// receive thread, once per sample, frame or spectrum.
#pragma once

#include <cstdint>
#include <vector>

namespace kivUtilities {

class IRawDataListener {
public:
    virtual ~IRawDataListener() = default;
    virtual void onRawData(int64_t timestampUs, float value) = 0;
};

// A channel that the frame does not carry arrives as 0.
class IRawDataTesmarListener {
public:
    virtual ~IRawDataTesmarListener() = default;
    virtual void onRawData(int64_t timestampUs, float sensor1, float sensor2, float sensor3, float sensor4,
                           uint8_t input1, uint8_t input2) = 0;
};

// The two header values and a copy of the spectrum's lines.
class ISpectrumListener {
public:
    virtual ~ISpectrumListener() = default;
    virtual void onSpectrum(float first, float second, const std::vector<float>& lines) = 0;
};

}  // namespace kivUtilities
