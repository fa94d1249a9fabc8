#include "zarn/rawdata.h"

#include "private/rawdataprivate.h"

namespace ruk {
namespace zarn {

RawData::RawData() : RawData(new RawDataPrivate()) {}

RawData::RawData(RawDataPrivate* p) : DataSample(p), rawPrivate(p) {}

RawData::RawData(const RawData& other) : RawData() { *this = other; }

RawData& RawData::operator=(const RawData& other) {
    if (this != &other) {
        rawPrivate->data = other.rawPrivate->data;
        rawPrivate->timestamp = other.rawPrivate->timestamp;
        rawPrivate->flags = other.rawPrivate->flags;
        rawPrivate->sampleRate = other.rawPrivate->sampleRate;
    }
    return *this;
}

RawData::~RawData() = default;

SerializableBase& RawData::serializable() { return *rawPrivate; }

const SerializableBase& RawData::serializable() const { return *rawPrivate; }

uint32_t RawData::size() const { return static_cast<uint32_t>(rawPrivate->data.size()); }

uint64_t RawData::timestamp() const { return rawPrivate->timestamp; }

void RawData::timestamp(uint64_t value) { rawPrivate->timestamp = value; }

uint32_t RawData::flags() const { return rawPrivate->flags; }

void RawData::flags(uint32_t value) { rawPrivate->flags = value; }

uint32_t RawData::sampleRate() const { return rawPrivate->sampleRate; }

void RawData::sampleRate(uint32_t value) { rawPrivate->sampleRate = value; }

}  // namespace zarn
}  // namespace ruk
