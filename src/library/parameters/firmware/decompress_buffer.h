// decompressBuffer: inflation of a zlib stream (RFC 1950), as the compressed parts of
// compound firmware images store it. No shared state; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_array.h"

namespace kivUtilities {

// Returns the inflated bytes. Throws std::runtime_error "Decompress failed to init" when
// zlib cannot start, "Decompress failed" for a damaged or cut-off stream, and
// std::length_error when the output would exceed maxOutputSize: firmware files come from
// outside, and a few kilobytes of input must not expand into gigabytes in the host.
// `expectedSize`, when not 0, is the size the file records for the output: room for it is
// taken at once instead of growing step by step (which would hold up to twice the output
// while it grows). Only a hint: the output may end shorter or go on, up to the limit.
ByteArray decompressBuffer(const uint8_t* data, size_t size, size_t maxOutputSize, size_t expectedSize = 0);
ByteArray decompressBuffer(const ByteArray& compressed, size_t maxOutputSize);

}  // namespace kivUtilities
