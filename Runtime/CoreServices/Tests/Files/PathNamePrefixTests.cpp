/*
 * Checks the helpers that take slash-separated paths apart and put them back together. Most tests
 * run a table of literal rows through one free function and stream the inputs into the failure
 * message, so a failing row identifies itself. Rows are independent of each other and share no
 * state.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Files/PathNamePrefix.h"

namespace path_name_prefix_tests
{
struct PathCase
{
    const char* input;
    const char* expected;
};

TEST(PathNamePrefix, GetPathAfterFirstComponent)
{
    // The first slash ends the first component even when that component is empty, so "/a/b" gives
    // "a/b". Without a slash nothing follows, so "name" gives "".
    const PathCase cases[] = {{"a/b/c", "b/c"}, {"/a/b", "a/b"}, {"name", ""}, {"", ""}, {"a/", ""}};
    for (const PathCase& c : cases)
        EXPECT_EQ(GetPathAfterFirstComponent(c.input), c.expected) << "'" << c.input << "'";
}

TEST(PathNamePrefix, StripLeadingSlashRemovesExactlyOne)
{
    // A double slash and a lone "/" come back unchanged; only a single slash with text after it is
    // cut.
    const PathCase cases[] = {{"/a/b", "a/b"}, {"//a", "//a"}, {"/", "/"}, {"a/b", "a/b"}, {"", ""}, {"/x", "x"}};
    for (const PathCase& c : cases)
        EXPECT_EQ(StripLeadingSlash(c.input), c.expected) << "'" << c.input << "'";
}

TEST(PathNamePrefix, ConvertBackslashesToSlashes)
{
    core::string text("C:\\data\\file.txt/x");
    ConvertBackslashesToSlashes(text);
    EXPECT_EQ(text, "C:/data/file.txt/x");
}

struct SkipCase
{
    const char* path;
    const char* prefix;
    bool atStart;
    const char* expected;
};

// With atStart false the prefix may sit anywhere and everything before it goes too:
// "/other/root/dir" without "root" gives "dir".
TEST(PathNamePrefix, SkipPathPrefix)
{
    // Leading slashes go whether or not the prefix was found.
    const SkipCase cases[] = {
        {"/root/dir/file", "/root", true, "dir/file"},
        {"/root//dir", "/root", true, "dir"},
        {"/other/root/dir", "/root", true, "other/root/dir"},
        {"/other/root/dir", "root", false, "dir"},
        {"/other/dir", "root", false, "other/dir"},
        {"//a", "", true, "a"},
        {"a/b", "a/b", true, ""},
    };
    for (const SkipCase& c : cases)
        EXPECT_EQ(SkipPathPrefix(c.path, c.prefix, c.atStart), c.expected)
            << "'" << c.path << "' without '" << c.prefix << "'" << (c.atStart ? " at start" : " anywhere");
}

struct RebaseCase
{
    const char* path;
    const char* oldRoot;
    const char* newRoot;
    const char* expected;
};

// A match must end at a component boundary, so "/older/a" is not below "/old" and gives "".
// Backslashes count as slashes in the path and in the new root.
TEST(PathNamePrefix, RebasePathMovesPathsBelowTheOldRoot)
{
    const RebaseCase cases[] = {
        {"/old/a/b", "/old", "/new", "/new/a/b"},
        {"/old/a", "/old/", "/new/", "/new/a"},
        {"\\old\\a", "/old", "\\new", "/new/a"},
        {"/old", "/old", "/new", "/new"},
        {"rel/x", "", "/base", "/base/rel/x"},
        // Not below the old root: nothing is cut.
        {"/older/a", "/old", "/new", ""},
        {"/elsewhere/a", "/old", "/new", ""},
        {"/ol", "/old", "/new", ""},
    };
    for (const RebaseCase& c : cases)
        EXPECT_EQ(RebasePath(c.path, c.oldRoot, c.newRoot), c.expected)
            << "'" << c.path << "' from '" << c.oldRoot << "' to '" << c.newRoot << "'";
}
}  // namespace path_name_prefix_tests
