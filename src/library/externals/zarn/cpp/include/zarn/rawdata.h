// RawData: one block of raw sample values of a DATA_RAW track. The timestamp and sample
// rate are not part of the message: the track index keeps the time base of its runs. A
// plain value.
#pragma once

#include <cstdint>

#include "zarn/datasample.h"

namespace ruk {
namespace zarn {

class RawDataPrivate;

class RawData final : public DataSample<float> {
public:
    RawData();
    // Copies the values, timestamp, flags and sample rate.
    RawData(const RawData& other);
    RawData& operator=(const RawData& other);
    ~RawData();

    SerializableBase& serializable() override;
    const SerializableBase& serializable() const override;
    // Number of values.
    uint32_t size() const override;

    // Milliseconds since 1970-01-01 UTC, as the acquisition readers give them.
    uint64_t timestamp() const;
    void timestamp(uint64_t value);
    uint32_t flags() const;
    void flags(uint32_t value);
    // Hertz; 0 lets the track index derive the rate from the first two blocks.
    uint32_t sampleRate() const;
    void sampleRate(uint32_t value);

private:
    explicit RawData(RawDataPrivate* p);

    RawDataPrivate* rawPrivate;
};

}  // namespace zarn
}  // namespace ruk
