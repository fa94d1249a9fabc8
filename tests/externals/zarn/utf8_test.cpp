/*
 * Checks that repairUtf8 turns arbitrary bytes into valid UTF-8 and leaves valid text alone. A
 * table compares the repaired text with the expected one and cross-checks isValidUtf8 on both
 * input and result. A second test shows why the repair matters, by sending broken and repaired
 * text through a protobuf message.
 */
#include "zarn/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "Devices.pb.h"
#include "FileInfo.pb.h"

namespace ruk {
namespace zarn {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(RepairUtf8, ReplacesEachMaximalIllFormedSubpart) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // E2 82 is the start of a valid sequence, so it is replaced as one unit. In E0 80 AF the 80
    // may not follow E0, so all three bytes are replaced singly.
    const Case cases[] = {
        {"ASCII", "plain text", "plain text"},
        {"empty", "", ""},
        {"two, three and four bytes", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"NUL is valid", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"Latin-1 byte", "M\xFCller", "M" + kFFFD + "ller"},
        {"lone continuation", "\x80x", kFFFD + "x"},
        {"truncated three-byte sequence at the end", "ab\xE2\x82", "ab" + kFFFD},
        {"truncated sequence before ASCII", "\xE2\x82x", kFFFD + "x"},
        {"overlong two bytes", "\xC0\xAF", kFFFD + kFFFD},
        {"overlong three bytes", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
        {"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        {"F5 lead", "\xF5\x80", kFFFD + kFFFD},
        {"FF", "\xFF", kFFFD},
        {"largest code point stays", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        const std::string repaired = repairUtf8(c.input);
        EXPECT_EQ(repaired, c.expected) << c.what;
        EXPECT_TRUE(isValidUtf8(repaired)) << c.what;
        // Input counts as valid exactly when the repair has nothing to change.
        EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected) << c.what;
    }
}

TEST(RepairUtf8, RepairedTextCanBeStoredAndParsedAgain) {
    const std::string broken = "KIV \xFF\xFE serial \xC3";
    Zarn::Device unrepaired;
    unrepaired.set_serialnumber(broken);
    Zarn::Device parsed;
    // Serializing accepts the bad bytes; the failure appears only when the message is parsed.
    EXPECT_FALSE(parsed.ParseFromString(unrepaired.SerializeAsString()))
        << "text that is not UTF-8 makes the stored message unreadable";

    Zarn::Device repaired;
    repaired.set_serialnumber(repairUtf8(broken));
    ASSERT_TRUE(parsed.ParseFromString(repaired.SerializeAsString()));
    EXPECT_EQ(parsed.serialnumber(), "KIV " + kFFFD + kFFFD + " serial " + kFFFD);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
