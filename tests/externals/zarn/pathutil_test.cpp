/*
 * Checks PathUtil, first on plain strings and then on real files below a ScratchDirectory. The
 * text tests run tables of inputs through join and split, where slash and backslash both count as
 * separators. The directory and file tests build a small tree, call one operation, and check its
 * return code as well as what is left on disk. The codes share a pattern: 0 for done, 1 for
 * nothing to do, negative for refused.
 */
#include "zarn/pathutil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/storage_test_support.h"

namespace ruk {
namespace zarn {
namespace {

TEST(PathUtilText, JoinInsertsOneSlashOnlyWhereNoSeparatorMeets)
{
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    // A separator already present on either side is kept as it is, so "dir\" + "file" keeps its
    // backslash. An empty side adds no slash: "dir" + "" stays "dir".
    const Case cases[] = {
        {"dir/", "file", "dir/file"},   {"dir", "file", "dir/file"},
        {"", "file", "file"},           {"dir", "", "dir"},
        {"dir", "/file", "dir/file"},   {"dir\\", "file", "dir\\file"},
        {"dir", "\\file", "dir\\file"}, {"a/b", "c/d", "a/b/c/d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathUtil::join(c.first, c.second), c.joined) << c.first << " + " << c.second;
    }
}

TEST(PathUtilText, SplitCutsAtTheLastSeparatorOfEitherKind)
{
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    };
    // The separator at the cut belongs to neither part. So "dir/" gives an empty name, and "/name"
    // gives an empty parent, the same result as plain "name".
    const Case cases[] = {
        {"name", "", "name"},         {"dir/name", "dir", "name"},
        {"a\\b/c", "a\\b", "c"},      {"a/b\\c", "a/b", "c"},
        {"dir/", "dir", ""},          {"/name", "", "name"},
    };
    for (const Case& c : cases) {
        const auto parts = PathUtil::split(c.path);
        EXPECT_EQ(parts.first, c.parent) << c.path;
        EXPECT_EQ(parts.second, c.name) << c.path;
    }
    EXPECT_TRUE(PathUtil::endsWithSeparator("a\\"));
    EXPECT_TRUE(PathUtil::endsWithSeparator("a/"));
    EXPECT_FALSE(PathUtil::endsWithSeparator(""));
    EXPECT_FALSE(PathUtil::endsWithSeparator("a"));
}

TEST(PathUtilDirectories, CreateDirectoriesReportsExistingCreatedAndBlocked)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "x");

    EXPECT_EQ(PathUtil::createDirectories(scratch.path()), 1);
    // The backslash must act as a separator here. On a POSIX file system it is an ordinary
    // character, and passing it through would create one directory called "b\c" instead of two
    // levels.
    EXPECT_EQ(PathUtil::createDirectories(scratch.path("a/b\\c")), 0);
    EXPECT_TRUE(fileExists(scratch.path("a/b/c")));
    EXPECT_EQ(PathUtil::createDirectories(scratch.path("a/b/c/")), 1);
    // A regular file blocks the path both as a parent and as the last component; neither may be
    // reported as an existing directory.
    EXPECT_EQ(PathUtil::createDirectories(scratch.path("file/sub")), -1);
    EXPECT_EQ(PathUtil::createDirectories(scratch.path("file")), -1);
    EXPECT_EQ(PathUtil::createDirectories(""), 0);
}

TEST(PathUtilDirectories, RemoveAllReturnCodes)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "keep");
    // Three nested levels with a file in each, so removeAll has to empty the inner directories
    // before the outer ones.
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("tree/sub/deeper")), 0);
    writeFile(scratch.path("tree/one"), "1");
    writeFile(scratch.path("tree/sub/two"), "2");
    writeFile(scratch.path("tree/sub/deeper/three"), "3");

    EXPECT_EQ(PathUtil::removeAll(scratch.path("missing")), 1);
    // A regular file is refused rather than deleted, which the content check on the next line
    // confirms.
    EXPECT_EQ(PathUtil::removeAll(scratch.path("file")), -1);
    EXPECT_EQ(readFile(scratch.path("file")), "keep");
    EXPECT_EQ(PathUtil::removeAll(scratch.path("tree")), 0);
    EXPECT_FALSE(fileExists(scratch.path("tree")));
}

TEST(PathUtilDirectories, RemoveAllRemovesLinksButNeverWhatTheyPointTo)
{
    ScratchDirectory scratch;
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("outside/inner")), 0);
    writeFile(scratch.path("outside/precious"), "p");
    writeFile(scratch.path("outside/inner/also"), "a");
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("tree")), 0);
    // A walk that follows this link would empty the outside directory, so the link itself has to
    // be removed.
    ASSERT_EQ(::symlink(scratch.path("outside").c_str(), scratch.path("tree/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(scratch.path("outside/precious").c_str(), scratch.path("tree/filelink").c_str()), 0);
    // The target does not exist. A test that follows links would call this entry missing and leave
    // it, and the directory could then not be removed.
    ASSERT_EQ(::symlink(scratch.path("nowhere").c_str(), scratch.path("tree/dangling").c_str()), 0);

    EXPECT_EQ(PathUtil::removeAll(scratch.path("tree")), 0);
    EXPECT_FALSE(fileExists(scratch.path("tree")));
    EXPECT_EQ(readFile(scratch.path("outside/precious")), "p");
    EXPECT_EQ(readFile(scratch.path("outside/inner/also")), "a");

    // A link given as the tree itself is not a directory of ours to empty.
    ASSERT_EQ(::symlink(scratch.path("outside").c_str(), scratch.path("toplink").c_str()), 0);
    EXPECT_EQ(PathUtil::removeAll(scratch.path("toplink")), -1);
    EXPECT_EQ(readFile(scratch.path("outside/precious")), "p");
}

TEST(PathUtilFiles, RemoveReturnCodes)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "x");
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("dir")), 0);

    EXPECT_EQ(PathUtil::remove(scratch.path("file")), 0);
    EXPECT_FALSE(fileExists(scratch.path("file")));
    EXPECT_EQ(PathUtil::remove(scratch.path("file")), 1);
    // Only the sign is fixed for a directory; the exact negative value is left open.
    EXPECT_LT(PathUtil::remove(scratch.path("dir")), 0);
    EXPECT_TRUE(fileExists(scratch.path("dir")));
}

TEST(PathUtilFiles, ListFilesGivesSortedRelativeRegularFiles)
{
    ScratchDirectory scratch;
    ASSERT_EQ(PathUtil::createDirectories(scratch.path("sub/deep")), 0);
    writeFile(scratch.path("b"), "");
    writeFile(scratch.path("a"), "");
    writeFile(scratch.path("sub/c"), "");
    writeFile(scratch.path("sub/deep/d"), "");
    // The link leads to a regular file but must still be absent from both listings below.
    ASSERT_EQ(::symlink(scratch.path("a").c_str(), scratch.path("link").c_str()), 0);

    EXPECT_EQ(PathUtil::listFiles(scratch.path(), false), (std::vector<std::string>{"a", "b"}));
    // The trailing slash on the root must not leak into the results as a leading slash or a lost
    // character.
    EXPECT_EQ(PathUtil::listFiles(scratch.path() + "/", true),
              (std::vector<std::string>{"a", "b", "sub/c", "sub/deep/d"}));
    EXPECT_TRUE(PathUtil::listFiles(scratch.path("missing"), true).empty());
    EXPECT_TRUE(PathUtil::listFiles(scratch.path("a"), true).empty());
}

TEST(PathUtilFiles, CreateFileKeepsExistingRefusesDirectoriesAndTracesFailures)
{
    ScratchDirectory scratch;
    ScopedRecordingTrace trace;
    writeFile(scratch.path("existing"), "content");

    EXPECT_TRUE(PathUtil::createFile(scratch.path("existing")));
    EXPECT_EQ(readFile(scratch.path("existing")), "content");
    EXPECT_TRUE(PathUtil::createFile(scratch.path("new")));
    EXPECT_TRUE(fileExists(scratch.path("new")));
    EXPECT_EQ(readFile(scratch.path("new")), "");
    EXPECT_FALSE(PathUtil::createFile(scratch.path()));
    // Has to come before the failing call below: up to here nothing is traced, not even the
    // refusal of a directory.
    EXPECT_TRUE(trace.lines().empty());

    // The parent directory is missing, so this failure, unlike the refused directory, leaves
    // exactly one error line.
    EXPECT_FALSE(PathUtil::createFile(scratch.path("missing/file")));
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_TRUE(hasLine(trace.lines(), "Error creating file: ", kTraceError));
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::PathUtil::createFile");
}

TEST(PathUtilFiles, ExistsReportsDirectoryBitAndInvalidWordForMissing)
{
    ScratchDirectory scratch;
    writeFile(scratch.path("file"), "");
    uint32_t attributes = 0;

    EXPECT_TRUE(PathUtil::exists(scratch.path(), &attributes));
    EXPECT_NE(attributes & PathUtil::kAttributeDirectory, 0u);
    EXPECT_TRUE(PathUtil::exists(scratch.path("file"), &attributes));
    // The preceding call left the directory bit set in the same variable, so this also shows that
    // the word is overwritten.
    EXPECT_EQ(attributes & PathUtil::kAttributeDirectory, 0u);
    EXPECT_FALSE(PathUtil::exists(scratch.path("missing"), &attributes));
    EXPECT_EQ(attributes, PathUtil::kInvalidAttributes);
    // The attribute pointer may be left out when only existence matters.
    EXPECT_TRUE(PathUtil::exists(scratch.path("file")));
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
