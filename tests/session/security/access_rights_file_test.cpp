// The access-rights block in a file: the table of codes for every way a file can be
// malformed (files generated here), the last entry for a level winning, the size limit,
// the levels written per login level and the check of a level list against a file.
#include "session/access_rights_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/trace_capture.h"
#include "session/commands/security_levels.h"

using namespace kivUtilities;
using kivtest::TraceCapture;

namespace {

using Bytes = std::vector<uint8_t>;
const char* const kLocation = "kivUtilities::CKiv::parseFileForAccessRights";

Bytes marker() { return Bytes{'A', 'c', 'R', 'i', 'F', 'o', 'Z', 'J'}; }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes entry(uint8_t level, uint32_t value) {
    return Bytes{level, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                 static_cast<uint8_t>(value >> 24)};
}

// Marker, version, count, entries.
Bytes block(uint8_t count, const Bytes& entries, uint8_t version = 1) {
    return marker() + Bytes{version, count} + entries;
}

class AccessRightsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kiv_access_rights_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const Bytes& content) {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return path;
    }

    std::filesystem::path dir;
};

}  // namespace

TEST_F(AccessRightsFileTest, TableOfCodes) {
    const Bytes junk = {0x00, 0x41, 0x63, 0xFF, 'A', 'c', 'R', 'i'};  // a marker's start, not a marker
    const Bytes good = block(2, entry(0, 0x11223344) + entry(6, 0xFFFFFFFF));
    struct Case {
        const char* what;
        std::string name;
        Bytes content;
        uint32_t expected;
    };
    const Case cases[] = {
        {"block amid other bytes", "a.bin", junk + good + junk, 0},
        {"count 0", "a.bin", block(0, {}), 0},
        {"no marker", "a.bin", junk, ResultCode::ERR_INVALID_FILE},
        {"no marker, project file", "a.WUNA", junk, ResultCode::ERR_PROJECT_OLDER},
        {"no marker, lower-case project file", "a.wuna", junk, ResultCode::ERR_PROJECT_OLDER},
        {"no marker, mixed-case project file", "a.WuNb", junk, ResultCode::ERR_PROJECT_OLDER},
        {"no marker, extension only of a folder", "x.wuna\\name", junk, ResultCode::ERR_INVALID_FILE},
        {"no marker, empty file", "a.wunb", {}, ResultCode::ERR_PROJECT_OLDER},
        {"a second marker after the block", "a.bin", good + junk + marker(), ResultCode::ERR_INVALID_FILE},
        {"a second marker inside the entries", "a.bin", block(2, entry(0, 1)) + marker(), ResultCode::ERR_INVALID_FILE},
        {"a second marker in a project file", "a.wuna", good + marker(), ResultCode::ERR_INVALID_FILE},
        {"marker is the last 8 bytes", "a.bin", junk + marker(), ResultCode::ERR_INVALID_FILE},
        {"version 2", "a.bin", block(1, entry(0, 1), 2), ResultCode::ERR_PROJECT_NEWER},
        {"version 0", "a.bin", block(1, entry(0, 1), 0), ResultCode::ERR_PROJECT_NEWER},
        {"no count byte", "a.bin", marker() + Bytes{1}, ResultCode::ERR_INVALID_FILE},
        {"count 3, two entries", "a.bin", block(3, entry(0, 1) + entry(1, 2)), ResultCode::ERR_INVALID_FILE},
        {"count 1, no level byte", "a.bin", block(1, {}), ResultCode::ERR_INVALID_FILE},
        {"value with 3 of its 4 bytes", "a.bin", block(1, Bytes{0, 1, 2, 3}), ResultCode::ERR_INVALID_FILE},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.name, c.content);
        TraceCapture trace;
        const auto [result, values] = parseAccessRightsFile(path, kLocation);
        EXPECT_EQ(c.expected, result.code()) << c.what;
        EXPECT_TRUE(result.text().empty()) << c.what;
        if (c.expected != 0) {
            EXPECT_TRUE(values.empty()) << c.what;
            EXPECT_EQ(1u, trace.count(0, ") - " + resultCodeName(c.expected) + " ")) << c.what;
        }
    }
}

TEST_F(AccessRightsFileTest, EntriesInFileOrder_TheLastForALevelWins) {
    const std::string path =
        write("a.bin", block(5, entry(1, 5) + entry(0, 0x01020304) + entry(1, 9) + entry(255, 7) + entry(4, 0)));
    const auto [result, values] = parseAccessRightsFile(path, kLocation);
    EXPECT_EQ(0u, result.code());
    EXPECT_EQ((AccessRightsMap{{0, 0x01020304}, {1, 9}, {4, 0}, {255, 7}}), values);
}

TEST_F(AccessRightsFileTest, NameAndFileFailures) {
    struct Case {
        const char* what;
        std::string path;
        uint32_t expected;
    };
    const Case cases[] = {
        {"empty name", "", ResultCode::ERR_INVALID_ARGUMENT},
        {"missing file", (dir / "none.wuna").string(), ResultCode::ERR_FILE_OPEN},
        {"a folder", dir.string(), ResultCode::ERR_FILE_READ},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        const auto [result, values] = parseAccessRightsFile(c.path, kLocation);
        EXPECT_EQ(c.expected, result.code()) << c.what;
        EXPECT_TRUE(values.empty()) << c.what;
        EXPECT_EQ(1u, trace.count(0, ") - " + resultCodeName(c.expected) + " ")) << c.what;
    }
}

TEST_F(AccessRightsFileTest, SizeIsCheckedBeforeTheFileIsRead) {
    const Bytes content = block(1, entry(0, 1));
    const std::string path = write("a.bin", content);
    EXPECT_EQ(0u, parseAccessRightsFile(path, kLocation, content.size()).first.code());
    EXPECT_EQ(ResultCode::ERR_DATA_TOO_BIG, parseAccessRightsFile(path, kLocation, content.size() - 1).first.code());

    // A sparse file just above the default limit is refused without reading 64 MiB.
    const std::string big = write("big.bin", content);
    std::filesystem::resize_file(big, kMaxAccessRightsFileBytes + 1);
    TraceCapture trace;
    const auto [result, values] = parseAccessRightsFile(big, kLocation);
    EXPECT_EQ(ResultCode::ERR_DATA_TOO_BIG, result.code());
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(1u, trace.count(0, ") - ERR_DATA_TOO_BIG "));
}

TEST(AccessRightsLevels, LevelsWrittenPerLoginLevel) {
    struct Case {
        int16_t login;
        std::vector<uint16_t> levels;
    };
    const Case cases[] = {{1, {0}},    {2, {0, 1}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3, 6}},
                          {0, {}},     {5, {}},     {6, {}},        {7, {}},
                          {-1, {}},    {8, {}}};
    for (const Case& c : cases) EXPECT_EQ(c.levels, security::accessRightsLevelsForLogin(c.login)) << c.login;
}

TEST(AccessRightsLevels, ListIsCheckedWholeBeforeAnyWrite) {
    const AccessRightsMap values = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {9, 6}};
    struct Case {
        std::vector<uint16_t> levels;
        uint32_t expected;
        size_t markerLines;
    };
    const Case cases[] = {
        {{0, 1, 3}, 0, 0},
        {{}, 0, 0},
        {{0, 1, 4}, ResultCode::ERR_INVALID_ARGUMENT, 0},
        {{0, 9}, ResultCode::ERR_INVALID_ARGUMENT, 0},
        {{0, 2}, ResultCode::ERR_DOES_NOT_EXIST, 1},
        {{2, 4}, ResultCode::ERR_DOES_NOT_EXIST, 1},  // the first failing level decides
        {{4, 2}, ResultCode::ERR_INVALID_ARGUMENT, 0},
    };
    for (const Case& c : cases) {
        kivtest::TraceCapture trace;
        EXPECT_EQ(c.expected, checkAccessRightsLevels(c.levels, values, "kivUtilities::CKiv::setAccessRights"));
        EXPECT_EQ(c.markerLines, trace.count(0, ") - ERR_DOES_NOT_EXIST"));
    }
}
