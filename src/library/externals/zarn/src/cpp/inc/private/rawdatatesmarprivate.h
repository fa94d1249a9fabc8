// RawDataTesmarPrivate: the tuple of a RawDataTesmar sample, the fields kept for the
// track index and the conversion to and from Zarn::RawDataTesmar. Owned by its sample.
#pragma once

#include <cstdint>

#include "RawDataTesmar.pb.h"
#include "zarn/rawdatatesmar.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class RawDataTesmarPrivate : public DataSamplePrivate<TesmarTuple>,
                             public Serializable<Zarn::RawDataTesmar> {
public:
    using Serializable<Zarn::RawDataTesmar>::toMessage;
    using Serializable<Zarn::RawDataTesmar>::fromMessage;

    // Flags and the non-empty entries of the first tuple.
    bool toMessage(Zarn::RawDataTesmar& message) const override;
    // Refuses an entry without values or bytes (the flags are already taken then).
    bool fromMessage(const Zarn::RawDataTesmar& message) override;

    uint64_t timestamp = 0;
    uint32_t flags = 0;
    uint32_t sampleRate = RawDataTesmar::kDefaultSampleRate;
};

}  // namespace zarn
}  // namespace ruk
