#include "core/text_utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kivUtilities {
namespace {

TEST(UpperCaseFileExtension, ExtensionOfTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* extension;
    };
    const Case cases[] = {
        {R"(C:\data\set.old.mirl)", "MIRL"},
        {R"(C:\data.dir\set)", ""},
        {"set.mirl", "MIRL"},
        {"C:/data/set.fw", "FW"},
        {"/home/user/data.dir/set", ""},  // the forward slash separates directories here
        {R"(C:\mixed/sub.d\image.Ldr)", "LDR"},
        {"dir.x/sub\\name", ""},
        {"set.", ""},
        {".ldr", "LDR"},
        {"", ""},
        {"noextension", ""},
        {"file.MiRl", "MIRL"},
        {"file.f\xE4w", "F\xE4W"},  // bytes other than ASCII letters pass unchanged
        {"archive.tar.gz", "GZ"},
        {"/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(upperCaseFileExtension(c.path), c.extension) << c.path;
}

class TimeAsString : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (hadTz) savedTz = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool hadTz = false;
    std::string savedTz;
};

TEST_F(TimeAsString, CtimeLayoutWithoutLineEnd) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "Thu Jan  1 00:00:00 1970"},
        {741476948, "Wed Jun 30 21:49:08 1993"},
        {1700000000, "Tue Nov 14 22:13:20 2023"},
        {4102444799, "Thu Dec 31 23:59:59 2099"},
        {253402300799, "Fri Dec 31 23:59:59 9999"},
    };
    for (const Case& c : cases) {
        const std::string text = timeAsString(c.seconds);
        EXPECT_EQ(text, c.text) << c.seconds;
        EXPECT_EQ(text.size(), 24u);
    }
}

TEST_F(TimeAsString, FollowsTheLocalZone) {
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(timeAsString(0), "Thu Jan  1 01:00:00 1970");
}

TEST_F(TimeAsString, TimesOutsideTheRangeGiveEmptyText) {
    for (int64_t seconds : {int64_t{-1}, int64_t{-86400}, INT64_MIN, int64_t{253402300800}, INT64_MAX})
        EXPECT_EQ(timeAsString(seconds), "") << seconds;
}

}  // namespace
}  // namespace kivUtilities
