/*
 * Feeds path texts to ResolvePathFromData and compares the kind of result and the resolved text as
 * one string. Two prefix handlers are mounted on the front for each test, so a name can be tried
 * with a served prefix, an unserved one or none. The handlers open nothing and no test creates the
 * files it names: the outcome rests on the text, the mounted prefixes and the data folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"
#include "Runtime/FileSystem/Tests/TestHandlers.h"
#include "Runtime/FileSystem/Utilities/PathsFromData.h"

namespace paths_from_data_tests
{
// A front with handlers mounted under "mem:/" and "archive:/", and the data
// folder <root>/bundle/Data.
class PathsFromDataTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        ASSERT_TRUE(Front().Mount(&m_Memory));
        ASSERT_TRUE(Front().Mount(&m_Archive));
    }
    void TearDown() override
    {
        // The handlers are members of the fixture object, so the front must let go of them before
        // they are destroyed.
        Front().Unmount(&m_Archive);
        Front().Unmount(&m_Memory);
        FileSystemTest::TearDown();
    }

    std::string DataFolder() { return PathOf("bundle/Data"); }

    // "kind: resolved" of a path, "refused" when refused.
    static std::string Resolve(const std::string& path, AbsolutePathsFromData absolute = AbsolutePathsFromData::Refuse)
    {
        // Starts non-empty, so a refusal that left the result uncleared would give a different
        // text.
        core::string resolved("stale");
        // Built with the length, because the case with a NUL inside would otherwise arrive as
        // plain "a".
        const PathFromData kind = ResolvePathFromData(core::string(path.data(), path.size()), absolute, resolved);
        switch (kind)
        {
        case PathFromData::Refused: return resolved.empty() ? "refused" : "refused, but resolved is not empty";
        case PathFromData::Relative: return "relative: " + std::string(resolved.c_str());
        case PathFromData::Mounted: return "mounted: " + std::string(resolved.c_str());
        case PathFromData::InsideDataFolder: return "inside: " + std::string(resolved.c_str());
        }
        return "?";
    }

    PrefixHandler m_Memory{"mem:/"};
    PrefixHandler m_Archive{"archive:/"};
};

TEST_F(PathsFromDataTest, HostileNamesAreRefused)
{
    // In "a/../../x" the first ".." removes "a" and the second finds nothing left to remove. In
    // "mem:/a/../../x" the second ".." meets the prefix itself.
    const std::string hostile[] = {
        "",
        std::string("a\0b", 3),  // a NUL inside
        "..\\outside.assets",    // backslashes are separators
        "..\\..\\..\\..\\..\\..\\..\\etc\\passwd",
        "\\etc\\passwd",  // a leading backslash is absolute
        "/etc/passwd",
        "//etc/passwd",
        "~/secret",
        "..",
        ".",
        "./",
        "a/../../x",
        "a/./../../x",
        "./../x",
        "mem:/../../x",  // a handler's path may not climb above its prefix
        "mem:/a/../../x",
        "x/mem:/../../../x",  // not a prefix: a folder name, and ".." climbs out
        "archive:/../../x",
        "archive:..\\..\\x",
    };
    for (const std::string& path : hostile)
    {
        EXPECT_EQ(Resolve(path), "refused") << "'" << path << "'";
        // Allowing absolute paths loosens nothing here: the absolute names in the list lie outside
        // the data folder, and the others are refused before that setting is looked at.
        EXPECT_EQ(Resolve(path, AbsolutePathsFromData::AllowInsideDataFolder), "refused") << "'" << path << "'";
    }
}

TEST_F(PathsFromDataTest, OtherNamesAreNormalisedAndConfined)
{
    // "mem:b" and "mem:/b" resolve alike, since a slash is put behind the prefix before the other
    // components are appended.
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"level1", "relative: level1"},
        {"Raw\\music.ogg", "relative: Raw/music.ogg"},
        {"./a//b/./c", "relative: a/b/c"},
        {"a/../b", "relative: b"},
        {"x/mem:/y", "relative: x/mem:/y"},  // "mem:" not at the start names a folder
        {"C:\\data\\x", "relative: C:/data/x"},
        {"http:/x", "relative: http:/x"},  // a prefix no handler serves names a folder too
        {"mem:/a/../b", "mounted: mem:/b"},
        {"mem:b", "mounted: mem:/b"},
        {"archive:/CAB-1/CAB-1.resS", "mounted: archive:/CAB-1/CAB-1.resS"},
        {"archive:\\CAB-1\\.\\x", "mounted: archive:/CAB-1/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolve(c.path), c.expected) << c.path;
}

TEST_F(PathsFromDataTest, AbsolutePathsOnlyInsideTheDataFolderAndOnlyWhereAllowed)
{
    const auto inside = AbsolutePathsFromData::AllowInsideDataFolder;
    EXPECT_EQ(Resolve(DataFolder() + "/level0.resS"), "refused");
    EXPECT_EQ(Resolve(DataFolder() + "/level0.resS", inside), "inside: " + DataFolder() + "/level0.resS");
    // ".." is resolved before the folder check, so a detour that stays inside passes, while the
    // next path, which ends beside the data folder, does not.
    EXPECT_EQ(Resolve(DataFolder() + "/a/../level0.resS", inside), "inside: " + DataFolder() + "/level0.resS");
    EXPECT_EQ(Resolve(DataFolder() + "/../secret", inside), "refused");
    // Begins with the same characters as the data folder but lies in its sibling "Data2".
    EXPECT_EQ(Resolve(DataFolder() + "2/x", inside), "refused");
    // The folder itself does not count as inside; with a trailing slash it normalises to the same
    // text.
    EXPECT_EQ(Resolve(DataFolder(), inside), "refused");
    EXPECT_EQ(Resolve(DataFolder() + "/", inside), "refused");
}
}  // namespace paths_from_data_tests
