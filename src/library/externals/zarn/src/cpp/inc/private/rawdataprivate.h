// RawDataPrivate: the values of a RawData sample, the fields kept for the track index
// and the conversion to and from Zarn::RawData. Owned by its sample.
#pragma once

#include <cstdint>

#include "RawData.pb.h"
#include "zarn/rawdata.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class RawDataPrivate : public DataSamplePrivate<float>, public Serializable<Zarn::RawData> {
public:
    using Serializable<Zarn::RawData>::toMessage;
    using Serializable<Zarn::RawData>::fromMessage;

    // Flags and values; timestamp and sample rate stay out of the message.
    bool toMessage(Zarn::RawData& message) const override;
    // Leaves timestamp and sample rate as they are.
    bool fromMessage(const Zarn::RawData& message) override;

    uint64_t timestamp = 0;
    uint32_t flags = 0;
    uint32_t sampleRate = 0;
};

}  // namespace zarn
}  // namespace ruk
