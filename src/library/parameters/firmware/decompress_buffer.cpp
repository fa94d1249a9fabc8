#include "parameters/firmware/decompress_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kivUtilities {
namespace {

constexpr size_t kOutputStep = 32768;

class InflateStream {
public:
    InflateStream() {
        if (inflateInit(&stream_) != Z_OK) throw std::runtime_error("Decompress failed to init");
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
};

}  // namespace

ByteArray decompressBuffer(const uint8_t* data, size_t size, size_t maxOutputSize, size_t expectedSize) {
    InflateStream stream;
    ByteArray result;
    // One byte more than expected lets the stream's end be seen without growing.
    if (expectedSize != 0) result.reserve(std::min(expectedSize, maxOutputSize) + 1);
    size_t remainingInput = size;
    const uInt kMaxFeed = std::numeric_limits<uInt>::max();
    int status = Z_OK;
    do {
        if (stream->avail_in == 0 && remainingInput > 0) {
            const uInt feed = static_cast<uInt>(std::min<size_t>(remainingInput, kMaxFeed));
            stream->next_in = const_cast<Bytef*>(data + (size - remainingInput));
            stream->avail_in = feed;
            remainingInput -= feed;
        }
        // One byte of room past the limit tells a stream that ends exactly at the limit
        // from one that would go on.
        const size_t room = maxOutputSize - std::min(result.size(), maxOutputSize);
        size_t step = room >= kOutputStep ? kOutputStep : room + 1;
        const size_t before = result.size();
        // Within the room already taken first; past it the vector grows as it must.
        if (result.capacity() > before) step = std::min(step, result.capacity() - before);
        result.resize(before + step);
        stream->next_out = result.data() + before;
        stream->avail_out = static_cast<uInt>(step);
        status = inflate(stream.get(), Z_NO_FLUSH);
        result.resize(before + (step - stream->avail_out));
        if (result.size() > maxOutputSize) throw std::length_error("Decompress failed: the inflated data exceeds its limit");
    } while (status == Z_OK);

    if (status != Z_STREAM_END) throw std::runtime_error("Decompress failed");
    return result;
}

ByteArray decompressBuffer(const ByteArray& compressed, size_t maxOutputSize) {
    return decompressBuffer(compressed.data(), compressed.size(), maxOutputSize);
}

}  // namespace kivUtilities
