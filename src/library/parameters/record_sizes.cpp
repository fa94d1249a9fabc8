#include "parameters/record_sizes.h"

#include "protocol/message_catalogue.h"

namespace kivUtilities {

bool fixedPayloadSize(uint16_t id, uint32_t& size) {
    // Records that share an id agree in size, so the first row of the id answers.
    for (const nKIV::CatalogueRow* row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row) {
        if (row->id != id) continue;
        if (row->rule.isVariable()) return false;
        size = row->rule.capacity;
        return true;
    }
    return false;
}

}  // namespace kivUtilities
