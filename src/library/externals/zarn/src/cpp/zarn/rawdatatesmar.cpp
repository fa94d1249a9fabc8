#include "zarn/rawdatatesmar.h"

#include "private/rawdatatesmarprivate.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

RawDataTesmar::RawDataTesmar() : RawDataTesmar(new RawDataTesmarPrivate()) {}

RawDataTesmar::RawDataTesmar(RawDataTesmarPrivate* p) : DataSample(p), tesmarPrivate(p) {}

RawDataTesmar::RawDataTesmar(uint64_t timestamp, const TesmarTuple& tuple) : RawDataTesmar() {
    if (!tuple.isValid()) {
        ZARN_TRACE_WARNING("ruk::zarn::RawDataTesmar::RawDataTesmar")
            << "Invalid Tesmar tuple provided.";
        return;
    }
    tesmarPrivate->timestamp = timestamp;
    tesmarPrivate->flags = 0;
    tesmarPrivate->data.push_back(tuple);
}

RawDataTesmar::RawDataTesmar(const RawDataTesmar& other) : RawDataTesmar() { *this = other; }

RawDataTesmar& RawDataTesmar::operator=(const RawDataTesmar& other) {
    if (this != &other) {
        tesmarPrivate->data = other.tesmarPrivate->data;
        tesmarPrivate->timestamp = other.tesmarPrivate->timestamp;
        tesmarPrivate->flags = other.tesmarPrivate->flags;
        tesmarPrivate->sampleRate = other.tesmarPrivate->sampleRate;
    }
    return *this;
}

RawDataTesmar::~RawDataTesmar() = default;

SerializableBase& RawDataTesmar::serializable() { return *tesmarPrivate; }

const SerializableBase& RawDataTesmar::serializable() const { return *tesmarPrivate; }

uint32_t RawDataTesmar::size() const {
    if (tesmarPrivate->data.empty() || !tesmarPrivate->data.front().isValid()) {
        return 0;
    }
    return tesmarPrivate->data.front().valueCount();
}

uint64_t RawDataTesmar::timestamp() const { return tesmarPrivate->timestamp; }

void RawDataTesmar::timestamp(uint64_t value) { tesmarPrivate->timestamp = value; }

uint32_t RawDataTesmar::flags() const { return tesmarPrivate->flags; }

void RawDataTesmar::flags(uint32_t value) { tesmarPrivate->flags = value; }

uint32_t RawDataTesmar::sampleRate() const { return tesmarPrivate->sampleRate; }

void RawDataTesmar::sampleRate(uint32_t value) { tesmarPrivate->sampleRate = value; }

}  // namespace zarn
}  // namespace ruk
