// The payload size that the message catalogue fixes for a record id, used to refuse
// stored messages of the wrong length. Pure lookups; callable from any thread.
#pragma once

#include <cstdint>

namespace kivUtilities {

// True, with `size` set, when `id` is the own id of a catalogued fixed-size record.
bool fixedPayloadSize(uint16_t id, uint32_t& size);

}  // namespace kivUtilities
