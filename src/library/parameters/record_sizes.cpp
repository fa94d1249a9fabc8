#include "parameters/record_sizes.h"

#include <vector>

#include "protocol/message_catalogue.h"

namespace kivUtilities {
namespace {

constexpr uint32_t kNotFixed = 0xFFFFFFFF;

// Fixed size by id, taken once from the catalogue; records that share an id agree in
// size, so the first row of an id answers.
const std::vector<uint32_t>& sizeById() {
    static const std::vector<uint32_t> table = [] {
        uint16_t highest = 0;
        for (const nKIV::CatalogueRow* row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row)
            if (row->id > highest) highest = row->id;
        std::vector<uint32_t> sizes(size_t{highest} + 1, kNotFixed);
        std::vector<bool> seen(sizes.size(), false);
        for (const nKIV::CatalogueRow* row = nKIV::catalogueBegin(); row != nKIV::catalogueEnd(); ++row) {
            if (seen[row->id]) continue;
            seen[row->id] = true;
            if (!row->rule.isVariable()) sizes[row->id] = row->rule.capacity;
        }
        return sizes;
    }();
    return table;
}

}  // namespace

bool fixedPayloadSize(uint16_t id, uint32_t& size) {
    const std::vector<uint32_t>& table = sizeById();
    if (id >= table.size() || table[id] == kNotFixed) return false;
    size = table[id];
    return true;
}

}  // namespace kivUtilities
