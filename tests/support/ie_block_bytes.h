// The 12-byte big-endian header of the fieldbus module's blocks and its word sum, written
// from the byte table; shared by the simulated module and the fuzz targets that build or
// check such blocks. No socket and no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/device_frames.h"

namespace kivtest {
namespace ie {

// 16-bit sum with end-around carry of the little-endian words of bytes[from, to).
uint16_t wordSum(const Bytes& bytes, size_t from, size_t to);
// Writes the 12-byte big-endian header of a module block: version, the sum over bytes 12
// to the end, the two reserved bytes, the length (size - 12).
void putHeader(Bytes& block, uint32_t protVersion, uint16_t reserved = 0);
uint32_t bigEndian32(const Bytes& bytes, size_t at);

}  // namespace ie
}  // namespace kivtest
