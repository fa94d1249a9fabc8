// The record structs of every device message, generated from message_catalogue.def:
// each names its payload struct (`Data`), its ids, instance count and decode rule, and
// Msg<Record> is its concrete message class. Constant data; usable from any thread.
#pragma once

#include <cstdint>

#include "protocol/message.h"
#include "protocol/message_payloads.h"

#define KIV_CATALOGUE_OPEN_Global
#define KIV_CATALOGUE_CLOSE_Global
#define KIV_CATALOGUE_OPEN_Common namespace nKIV {
#define KIV_CATALOGUE_CLOSE_Common }
#define KIV_CATALOGUE_OPEN_Standard namespace nKIV { namespace Standard {
#define KIV_CATALOGUE_CLOSE_Standard } }
#define KIV_CATALOGUE_OPEN_ExtSub namespace nKIV { namespace ExtSub {
#define KIV_CATALOGUE_CLOSE_ExtSub } }
#define KIV_CATALOGUE_OPEN_Stream namespace nKIV { namespace Stream {
#define KIV_CATALOGUE_CLOSE_Stream } }
#define KIV_CATALOGUE_OPEN_Fieldbus namespace nKIV { namespace Fieldbus {
#define KIV_CATALOGUE_CLOSE_Fieldbus } }
#define KIV_CATALOGUE_OPEN_Tesmar namespace nKIV { namespace Tesmar {
#define KIV_CATALOGUE_CLOSE_Tesmar } }

#define KIV_INDEX_RULE_Checked true
#define KIV_INDEX_RULE_Any false

#define KIV_MESSAGE(space, record, nameText, msgId, reqId, instanceCount, indexRule, bytes, DataType, \
                    headBytes, countAt, countUnit)                                                  \
    KIV_CATALOGUE_OPEN_##space                                                                      \
    struct record {                                                                                 \
        using Data = ::nKIV::DataType;                                                              \
        static constexpr const char* kName = nameText;                                             \
        static constexpr uint16_t kId = msgId;                                                      \
        static constexpr int32_t kRequestId = reqId;                                                \
        static constexpr ::nKIV::FrameRule kRule{instanceCount, KIV_INDEX_RULE_##indexRule, bytes,  \
                                                 headBytes, countAt, countUnit};                    \
    };                                                                                              \
    KIV_CATALOGUE_CLOSE_##space
#include "protocol/message_catalogue.def"
#undef KIV_MESSAGE

namespace nKIV {

// One row of the catalogue as data, for tests and for code that walks the whole table.
struct CatalogueRow {
    const char* record;  // qualified record name, e.g. "nKIV::Standard::MSG_SPECTRUM"
    const char* name;    // name text, null when none
    uint16_t id;
    int32_t requestId;
    FrameRule rule;
};

// Every row, in table order.
const CatalogueRow* catalogueBegin();
const CatalogueRow* catalogueEnd();

}  // namespace nKIV
