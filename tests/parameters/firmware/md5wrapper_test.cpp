/*
 * Checks md5wrapper against known digests through both of its routes. The stepwise route goes from
 * updateContext() to finalContext() and convToString(), with resetContext() before the object is
 * used again. The one-shot calls for strings and files do all of this themselves. The self-test
 * and the file errors are checked through the number and text of the hlException they raise.
 */
#include "parameters/firmware/md5wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "parameters/firmware/hl_exception.h"

namespace kivUtilities {
namespace {

struct DigestCase {
    std::string input;
    const char* digest;
};

TEST(Md5Wrapper, Rfc1321TestSuite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object serves all cases, so a call that left state behind would spoil the digest of the
    // next.
    md5wrapper md5;
    for (const DigestCase& c : cases) EXPECT_EQ(md5.getHashFromString(c.input), c.digest) << '"' << c.input << '"';
}

// MD5 appends one marker byte and an 8-byte length, then fills up to a multiple of 64. With 55
// bytes this just fits, 55 + 1 + 8 = 64, while 56 need a second block. 119 and 120 repeat this
// border one block later, and a million bytes are exactly 15625 blocks.
TEST(Md5Wrapper, PaddingBoundariesAroundOneBlock) {
    const DigestCase cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    md5wrapper md5;
    for (const DigestCase& c : cases) EXPECT_EQ(md5.getHashFromString(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(Md5Wrapper, PiecewiseUpdatesGiveTheOneShotDigest) {
    std::vector<uint8_t> data;
    for (int repeat = 0; repeat < 4; ++repeat)
        for (int value = 0; value < 256; ++value) data.push_back(static_cast<uint8_t>(value));
    md5wrapper md5;
    for (size_t piece : {size_t(1), size_t(3), size_t(63), size_t(64), size_t(65), size_t(1000)}) {
        // Needed because the object is reused: each piece size must start from a fresh context.
        md5.resetContext();
        // The 1024 bytes rarely divide evenly, so the last piece is cut to what is left: pieces of
        // 1000 are followed by one of 24.
        for (size_t at = 0; at < data.size(); at += piece)
            md5.updateContext(data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(md5.convToString(md5.finalContext()), "b2ea9f7fcea831a4a63b213f41a8855b") << "pieces of " << piece;
    }
}

TEST(Md5Wrapper, DigestIsSixteenBytesAndTextIsLowerCaseWithLeadingZeros) {
    md5wrapper md5;
    // A null pointer is allowed with length 0, and a new object takes updates without a reset. The
    // result is the digest of the empty string, d41d...427e.
    md5.updateContext(nullptr, 0);
    const std::vector<uint8_t> digest = md5.finalContext();
    ASSERT_EQ(digest.size(), md5wrapper::kDigestSize);
    EXPECT_EQ(digest[0], 0xd4);
    EXPECT_EQ(digest[15], 0x7e);
    // The conversion takes any number of bytes and writes two digits for each, so 0x0a must keep
    // its leading zero.
    EXPECT_EQ(md5.convToString({0x00, 0x0a, 0xf0, 0xff}), "000af0ff");
}

// The two bytes already buffered must survive the empty update, so the result equals the digest of
// "abc".
TEST(Md5Wrapper, EmptyUpdateInsideAPartialBlockChangesNothing) {
    md5wrapper md5;
    md5.resetContext();
    md5.updateContext(reinterpret_cast<const uint8_t*>("ab"), 2);
    md5.updateContext(nullptr, 0);
    md5.updateContext(reinterpret_cast<const uint8_t*>("c"), 1);
    EXPECT_EQ(md5.convToString(md5.finalContext()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Wrapper, SelfTestVectorPasses) {
    md5wrapper md5;
    EXPECT_EQ(std::string(hashwrapper::testSentence()), "The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(md5.getTestHash(), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(md5.getHashFromString(hashwrapper::testSentence()), md5.getTestHash());
    EXPECT_NO_THROW(md5.test());
}

// Replaces only the expected digest, so test() still hashes correctly and must then report a
// mismatch.
class WrongVectorMd5 : public md5wrapper {
public:
    std::string getTestHash() const override { return "00000000000000000000000000000000"; }
};

TEST(Md5Wrapper, FailedSelfTestRaisesErrorTwoWithBothDigests) {
    WrongVectorMd5 md5;
    try {
        md5.test();
        FAIL() << "no exception";
    } catch (const hlException& e) {
        EXPECT_EQ(e.errorNumber(), 2);
        // The computed digest comes first in the message and the expected one second.
        EXPECT_EQ(e.errorMessage(),
                  "hashlib test-error: \"9e107d9d372bb6826bd81d3542a419d6\" is not "
                  "\"00000000000000000000000000000000\" as supposed to be.");
    }
}

TEST(Md5Wrapper, DigestOfFileReadsRawBytes) {
    // The inner scope closes the stream, so the whole content is on disk before it is hashed. The
    // zero bytes show that reading does not stop at a terminator.
    const std::string path = ::testing::TempDir() + "kiv_md5wrapper_test.bin";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string content(2500, '\0');
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    md5wrapper md5;
    // A non-fatal check, so a mismatch still lets the temporary file be removed.
    EXPECT_EQ(md5.getHashFromFile(path), md5.getHashFromString(std::string(2500, '\0')));
    std::remove(path.c_str());
}

TEST(Md5Wrapper, UnreadableFileRaisesErrorOne) {
    // The directory is missing as well, so opening the file must fail.
    const std::string path = ::testing::TempDir() + "kiv_md5wrapper_missing/none.bin";
    md5wrapper md5;
    try {
        md5.getHashFromFile(path);
        FAIL() << "no exception";
    } catch (const hlException& e) {
        EXPECT_EQ(e.errorNumber(), 1);
        EXPECT_EQ(e.errorMessage(), "Cannot read file \"" + path + "\".");
    }
}

}  // namespace
}  // namespace kivUtilities
