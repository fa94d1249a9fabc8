// hashwrapper: the common frame of the digest classes: a context that takes bytes and
// finishes to a digest, the digest as text, and a self-test against a published vector.
// One object per thread: the context is plain state without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivUtilities {

class hashwrapper {
public:
    virtual ~hashwrapper() = default;

    virtual void resetContext() = 0;
    virtual void updateContext(const uint8_t* data, size_t length) = 0;
    // Finishes the running digest; the context must be reset before it is used again.
    virtual std::vector<uint8_t> finalContext() = 0;
    // Two lower-case hexadecimal digits per digest byte.
    virtual std::string convToString(const std::vector<uint8_t>& digest) const;
    // The published digest of testSentence(), as text.
    virtual std::string getTestHash() const = 0;

    std::string getHashFromString(const std::string& text);
    // Throws hlException(kFileError) when the file cannot be opened.
    std::string getHashFromFile(const std::string& path);
    // Throws hlException(kTestError) when the digest of the test sentence is not the
    // published one.
    void test();

    static const char* testSentence() { return "The quick brown fox jumps over the lazy dog"; }
};

}  // namespace kivUtilities
