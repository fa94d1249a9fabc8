// RawDataTesmar: one block of Tesmar raw data of a DATA_RAW_TESMAR track, held as one
// TesmarTuple. The timestamp and sample rate are for the track index only. A plain value.
#pragma once

#include <cstdint>

#include "zarn/datasample.h"
#include "zarn/tesmartuple.h"

namespace ruk {
namespace zarn {

class RawDataTesmarPrivate;

class RawDataTesmar final : public DataSample<TesmarTuple> {
public:
    static constexpr uint32_t kDefaultSampleRate = 100000;

    // Empty, sample rate 100000.
    RawDataTesmar();
    // Holds a copy of `tuple` with flags 0 when the tuple is valid; otherwise traces a
    // warning and stays empty (timestamp 0), and a track refuses it.
    RawDataTesmar(uint64_t timestamp, const TesmarTuple& tuple);
    RawDataTesmar(const RawDataTesmar& other);
    RawDataTesmar& operator=(const RawDataTesmar& other);
    ~RawDataTesmar();

    SerializableBase& serializable() override;
    const SerializableBase& serializable() const override;
    // Values per channel of the first tuple; 0 without a tuple or when it is not valid.
    uint32_t size() const override;

    uint64_t timestamp() const;
    void timestamp(uint64_t value);
    uint32_t flags() const;
    void flags(uint32_t value);
    uint32_t sampleRate() const;
    void sampleRate(uint32_t value);

private:
    explicit RawDataTesmar(RawDataTesmarPrivate* p);

    RawDataTesmarPrivate* tesmarPrivate;
};

}  // namespace zarn
}  // namespace ruk
