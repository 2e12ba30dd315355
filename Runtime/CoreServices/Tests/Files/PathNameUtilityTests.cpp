/*
 * Pins down how paths are joined, shortened and split into name and extension, mostly at the
 * edges: empty strings, the root, doubled or trailing slashes, and dots in directory names. Each
 * table row is an input with its exact expected text.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Files/PathNameUtility.h"

namespace path_name_utility_tests
{
struct PathCase
{
    const char* input;
    const char* expected;
};

struct JoinCase
{
    const char* a;
    const char* b;
    const char* expected;
};

TEST(PathNameUtility, AppendPathNameJoinsWithExactlyOneSlash)
{
    // At most one slash is dropped from the seam, so "a//" and "b" keep both slashes. An empty
    // side adds none: "" and "b" give "b".
    const JoinCase cases[] = {
        {"a", "b", "a/b"},    {"a/", "/b", "a/b"},
        {"a/", "b", "a/b"},   {"a", "/b", "a/b"},
        {"", "b", "b"},       {"a", "", "a"},
        {"", "", ""},         {"/", "b", "/b"},
        {"a//", "b", "a//b"}, {"/root/x", "y/z", "/root/x/y/z"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expected) << "'" << c.a << "' + '" << c.b << "'";
}

TEST(PathNameUtility, AppendPathNameExtension)
{
    EXPECT_EQ(AppendPathNameExtension("dir/file", "bak"), "dir/file.bak");
    // An empty extension adds no dot either.
    EXPECT_EQ(AppendPathNameExtension("dir/file", ""), "dir/file");
}

TEST(PathNameUtility, DeleteLastPathNameComponent)
{
    // One trailing slash is ignored before the cut, so "/a/b/" gives "/a", and the root is its own
    // parent.
    const PathCase cases[] = {
        {"/a/b/", "/a"}, {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"},      {"a", ""},
        {"", ""},        {"a/b", "a"},   {"a/", ""},  {"/a//b", "/a"}, {"//a", "/"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(DeleteLastPathNameComponent(c.input), c.expected) << "'" << c.input << "'";
}

TEST(PathNameUtility, GetLastPathNameComponent)
{
    // Unlike the deletion above, a trailing slash counts here: the last component of "a/b/" is
    // empty.
    const PathCase cases[] = {{"/a/b", "b"}, {"name", "name"}, {"a/b/", ""}, {"", ""}};
    for (const PathCase& c : cases)
        EXPECT_EQ(GetLastPathNameComponent(c.input), c.expected) << "'" << c.input << "'";
}

TEST(PathNameUtility, ExtensionsBelongToTheLastComponentOnly)
{
    // A dot that starts the last component still begins an extension, so "dir/.hidden" shrinks to
    // "dir/".
    const PathCase deleted[] = {
        {"dir/file.txt", "dir/file"}, {"dir.x/file", "dir.x/file"}, {"file.tar.gz", "file.tar"},
        {"noext", "noext"},           {"dir/.hidden", "dir/"},
    };
    for (const PathCase& c : deleted)
        EXPECT_EQ(DeletePathNameExtension(c.input), c.expected) << "'" << c.input << "'";

    const PathCase extensions[] = {
        {"dir/file.txt", "txt"}, {"dir.x/file", ""}, {"file.tar.gz", "gz"}, {"file.", ""}, {"noext", ""},
    };
    for (const PathCase& c : extensions)
        EXPECT_EQ(GetPathNameExtension(c.input), c.expected) << "'" << c.input << "'";
}
}  // namespace path_name_utility_tests
