// md5wrapper: the MD5 message digest of RFC 1321, used to verify the parts of compound
// firmware images.
// One object per thread: the context is plain state without a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parameters/firmware/hashwrapper.h"

namespace kivUtilities {

class md5wrapper : public hashwrapper {
public:
    static constexpr size_t kDigestSize = 16;

    md5wrapper() { resetContext(); }

    void resetContext() override;
    void updateContext(const uint8_t* data, size_t length) override;
    std::vector<uint8_t> finalContext() override;
    std::string getTestHash() const override { return "9e107d9d372bb6826bd81d3542a419d6"; }

private:
    static constexpr size_t kBlockSize = 64;

    void transform(const uint8_t* block);

    std::array<uint32_t, 4> state_{};
    uint64_t byteCount_ = 0;
    std::array<uint8_t, kBlockSize> buffer_{};
};

}  // namespace kivUtilities
