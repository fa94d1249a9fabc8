#include "protocol/message.h"

#include "protocol/message_catalogue.h"

namespace nKIV {
namespace {

uint32_t readCount(const FrameRule& rule, const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[rule.countOffset]) |
           (static_cast<uint32_t>(bytes[rule.countOffset + 1]) << 8);
}

}  // namespace

FrameMeasure measureFrame(const FrameRule& rule, const uint8_t* bytes, size_t length, uint16_t index) {
    using Kind = FrameMeasure::Kind;
    if (bytes == nullptr) length = 0;
    // Compared unsigned: an index of 0x8000 and above is out of range, not negative.
    const bool indexInRange = !rule.checksIndex || index < rule.instances;
    if (!rule.isVariable()) {
        if (!indexInRange) return {Kind::IndexOutOfRange, rule.capacity};
        if (length < rule.capacity) return {Kind::Incomplete, 0};
        return {Kind::Complete, rule.capacity};
    }
    if (length < rule.head) return {Kind::Incomplete, 0};
    // 32-bit arithmetic: a count near 0xFFFF cannot wrap to a small size.
    const uint32_t size = rule.head + rule.unit * readCount(rule, bytes);
    if (size > rule.capacity) return {Kind::Corrupt, 0};
    if (!indexInRange) return {Kind::IndexOutOfRange, size};
    if (length < size) return {Kind::Incomplete, 0};
    return {Kind::Complete, size};
}

uint32_t payloadSize(const FrameRule& rule, const uint8_t* payload) {
    if (!rule.isVariable()) return rule.capacity;
    const uint32_t size = rule.head + rule.unit * readCount(rule, payload);
    return size > rule.capacity ? rule.capacity : size;
}

namespace {

#define KIV_CATALOGUE_PREFIX_Global ""
#define KIV_CATALOGUE_PREFIX_Common "nKIV::"
#define KIV_CATALOGUE_PREFIX_Standard "nKIV::Standard::"
#define KIV_CATALOGUE_PREFIX_ExtSub "nKIV::ExtSub::"
#define KIV_CATALOGUE_PREFIX_Stream "nKIV::Stream::"
#define KIV_CATALOGUE_PREFIX_Fieldbus "nKIV::Fieldbus::"
#define KIV_CATALOGUE_PREFIX_Tesmar "nKIV::Tesmar::"
#define KIV_CATALOGUE_TYPE_Global ::
#define KIV_CATALOGUE_TYPE_Common ::nKIV::
#define KIV_CATALOGUE_TYPE_Standard ::nKIV::Standard::
#define KIV_CATALOGUE_TYPE_ExtSub ::nKIV::ExtSub::
#define KIV_CATALOGUE_TYPE_Stream ::nKIV::Stream::
#define KIV_CATALOGUE_TYPE_Fieldbus ::nKIV::Fieldbus::
#define KIV_CATALOGUE_TYPE_Tesmar ::nKIV::Tesmar::

#define KIV_MESSAGE(space, record, nameText, msgId, reqId, instanceCount, indexRule, bytes, DataType, \
                    headBytes, countAt, countUnit)                                                  \
    {KIV_CATALOGUE_PREFIX_##space #record, KIV_CATALOGUE_TYPE_##space record::kName,                \
     KIV_CATALOGUE_TYPE_##space record::kId, KIV_CATALOGUE_TYPE_##space record::kRequestId,         \
     KIV_CATALOGUE_TYPE_##space record::kRule},
constexpr CatalogueRow kCatalogue[] = {
#include "protocol/message_catalogue.def"
};
#undef KIV_MESSAGE

// Every row must instantiate: this checks each payload struct against its row's size.
#define KIV_MESSAGE(space, record, nameText, msgId, reqId, instanceCount, indexRule, bytes, DataType, \
                    headBytes, countAt, countUnit)                                                  \
    static_assert(sizeof(Msg<KIV_CATALOGUE_TYPE_##space record>) > 0, #record);
#include "protocol/message_catalogue.def"
#undef KIV_MESSAGE

}  // namespace

const CatalogueRow* catalogueBegin() { return kCatalogue; }
const CatalogueRow* catalogueEnd() { return kCatalogue + sizeof(kCatalogue) / sizeof(kCatalogue[0]); }

}  // namespace nKIV
