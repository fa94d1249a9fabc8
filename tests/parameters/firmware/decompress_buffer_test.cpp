/*
 * Checks how decompressBuffer inflates zlib streams: whole content comes back, bad streams raise a
 * runtime_error, and output above the caller's limit raises a length_error. Inputs come from
 * patternBytes and zlibCompress, so each round trip compares against known content. The
 * four-argument form adds an expected output size, which may be wrong without changing the result.
 */
#include "parameters/firmware/decompress_buffer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "firmware_file_builder.h"

namespace kivUtilities {
namespace {

using testing::patternBytes;
using testing::zlibCompress;

constexpr size_t kGenerousLimit = 1 << 24;

// Turns the failure into text so that a table can compare it. A std::length_error is a
// logic_error, not a runtime_error, so a limit failure would escape from here and fail the test
// instead of passing for a damaged stream.
std::string failureText(const ByteArray& input, size_t limit = kGenerousLimit) {
    try {
        decompressBuffer(input, limit);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no exception";
}

TEST(DecompressBuffer, InflatesSeventyThousandBytesWhole) {
    const ByteArray content = patternBytes(70000);
    EXPECT_EQ(decompressBuffer(zlibCompress(content), kGenerousLimit), content);
}

TEST(DecompressBuffer, EmptyContentInflatesToNothing) {
    EXPECT_TRUE(decompressBuffer(zlibCompress(ByteArray()), kGenerousLimit).empty());
}

TEST(DecompressBuffer, DamagedOrCutStreamsFail) {
    const ByteArray compressed = zlibCompress(patternBytes(70000));
    ByteArray cut(compressed.begin(), compressed.begin() + compressed.size() / 2);
    // Drops one byte of the trailing Adler-32 checksum. All the content can still be inflated, so
    // this case fails only if the end of the stream is required too.
    ByteArray withoutChecksum(compressed.begin(), compressed.end() - 1);
    ByteArray corrupted = compressed;
    corrupted[corrupted.size() / 2] ^= 0xFF;
    corrupted[corrupted.size() / 2 + 1] ^= 0x55;
    // Skips the two-byte zlib header and leaves bare deflate data, which must not be accepted as a
    // fallback format.
    ByteArray rawDeflate(compressed.begin() + 2, compressed.end());

    struct Case {
        const char* what;
        ByteArray input;
    };
    const Case cases[] = {
        {"empty input", ByteArray()},
        {"half a stream", cut},
        {"missing last checksum byte", withoutChecksum},
        {"corrupted body", corrupted},
        {"no zlib header", rawDeflate},
        {"not a stream", ByteArray{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case& c : cases) EXPECT_EQ(failureText(c.input), "Decompress failed") << c.what;
}

TEST(DecompressBuffer, TrailingBytesAfterTheStreamAreIgnored) {
    const ByteArray content = patternBytes(1000);
    ByteArray input = zlibCompress(content);
    input.insert(input.end(), {1, 2, 3});
    EXPECT_EQ(decompressBuffer(input, kGenerousLimit), content);
}

TEST(DecompressBuffer, OutputExactlyAtTheLimitPassesOneMoreByteIsRefused) {
    for (size_t size : {size_t(1), size_t(32768), size_t(65536), size_t(70000)}) {
        const ByteArray compressed = zlibCompress(patternBytes(size));
        EXPECT_EQ(decompressBuffer(compressed, size).size(), size);
        // For size 1 this makes the limit 0, which means no output at all, not an unlimited one.
        EXPECT_THROW(decompressBuffer(compressed, size - 1), std::length_error) << size;
    }
    EXPECT_THROW(decompressBuffer(zlibCompress(patternBytes(1)), 0), std::length_error);
    EXPECT_TRUE(decompressBuffer(zlibCompress(ByteArray()), 0).empty());
}

TEST(DecompressBuffer, HighlyCompressedInputStopsAtTheLimit) {
    // 32 MiB of zeros deflate to about 32 KiB: the kind of input that must not be
    // allowed to expand in full.
    const ByteArray bomb = zlibCompress(ByteArray(32u << 20, 0));
    ASSERT_LT(bomb.size(), 64u * 1024);
    EXPECT_THROW(decompressBuffer(bomb, 131072), std::length_error);
}

TEST(DecompressBuffer, RecordedSizeIsOnlyAHint) {
    const ByteArray content = patternBytes(70000, 5);
    const ByteArray compressed = zlibCompress(content);
    struct Case {
        size_t expected;
        size_t limit;
        bool fits;
    };
    // A hint of 1 << 30 must neither break a 70000-byte result nor hide the limit: with limit
    // 69999 the outcome is still length_error.
    const Case cases[] = {{70000, kGenerousLimit, true}, {1, kGenerousLimit, true},       {69999, kGenerousLimit, true},
                          {70001, kGenerousLimit, true}, {1u << 30, kGenerousLimit, true}, {70000, 70000, true},
                          {70000, 69999, false},         {1u << 30, 69999, false}};
    for (const Case& c : cases) {
        if (c.fits) {
            const ByteArray out = decompressBuffer(compressed.data(), compressed.size(), c.limit, c.expected);
            EXPECT_EQ(out, content) << c.expected << " / " << c.limit;
        } else {
            EXPECT_THROW(decompressBuffer(compressed.data(), compressed.size(), c.limit, c.expected), std::length_error)
                << c.expected << " / " << c.limit;
        }
    }
    // A right size is taken at once and the output is never moved to a larger buffer.
    const ByteArray exact = decompressBuffer(compressed.data(), compressed.size(), kGenerousLimit, content.size());
    // For 70000 bytes the expected capacity is 70001; a buffer grown in steps would normally end
    // with another capacity.
    EXPECT_EQ(exact.capacity(), content.size() + 1);
}

}  // namespace
}  // namespace kivUtilities
