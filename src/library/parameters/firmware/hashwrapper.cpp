#include "parameters/firmware/hashwrapper.h"

#include <fstream>

#include "parameters/firmware/hl_exception.h"

namespace kivUtilities {

std::string hashwrapper::convToString(const std::vector<uint8_t>& digest) const {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string hashwrapper::getHashFromString(const std::string& text) {
    resetContext();
    updateContext(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return convToString(finalContext());
}

std::string hashwrapper::getHashFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) throw hlException(hlException::kFileError, "Cannot read file \"" + path + "\".");
    resetContext();
    char piece[1024];
    while (file) {
        file.read(piece, sizeof piece);
        const std::streamsize got = file.gcount();
        if (got > 0) updateContext(reinterpret_cast<const uint8_t*>(piece), static_cast<size_t>(got));
    }
    return convToString(finalContext());
}

void hashwrapper::test() {
    const std::string computed = getHashFromString(testSentence());
    const std::string expected = getTestHash();
    if (computed != expected) {
        throw hlException(hlException::kTestError, "hashlib test-error: \"" + computed + "\" is not \"" +
                                                       expected + "\" as supposed to be.");
    }
}

}  // namespace kivUtilities
