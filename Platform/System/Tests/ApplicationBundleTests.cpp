/*
 * Checks the bundle path, the library folder and the backup attribute against the real file
 * system. The bundle path and the folders root outlive a single test, so the tests that change one
 * read it first and put it back at the end. Tests that write files work in a fresh folder under
 * /tmp and remove it when they finish.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/BackupExclusion.h"
#include "Platform/System/PlatformSystem.h"

namespace application_bundle_tests
{
std::string MakeTemporaryFolder()
{
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array. A
    // failure gives an empty string, which callers assert against.
    char pattern[] = "/tmp/ombra-bundle-XXXXXX";
    return mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

TEST(ApplicationBundle, DefaultsToTheExecutablesFolderAndCanBeSet)
{
    const std::string initial = GetBundlePath();
    char executable[4096] = {};
    // readlink adds no terminating null; reading one byte less than the zeroed buffer keeps the
    // text terminated.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    const std::string expected(executable);
    EXPECT_EQ(initial, expected.substr(0, expected.rfind('/')));

    SetBundlePath("/opt/game/");
    EXPECT_EQ(GetBundlePath(), "/opt/game");
    SetBundlePath(initial);
}

TEST(ApplicationBundle, LibraryFolderHoldsTheCaches)
{
    const std::string root = MakeTemporaryFolder();
    ASSERT_FALSE(root.empty());
    const std::string previous = GetApplicationFoldersRoot();
    SetApplicationFoldersRoot(root);
    EXPECT_EQ(GetUserLibraryPath(), root + "/Library");
    struct stat status;
    EXPECT_EQ(stat((root + "/Library").c_str(), &status), 0);
    // With an empty root the answer is empty too, not "/Library".
    SetApplicationFoldersRoot("");
    EXPECT_EQ(GetUserLibraryPath(), "");
    SetApplicationFoldersRoot(previous);
    std::filesystem::remove_all(root);
}

TEST(BackupExclusion, SetsAndRemovesTheAttribute)
{
    const std::string root = MakeTemporaryFolder();
    ASSERT_FALSE(root.empty());
    const std::string file = root + "/file";
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);

    const char probe = 1;
    // Some file systems refuse user attributes. The probe decides what the query must answer,
    // while setting the exclusion has to succeed either way.
    const bool supported = setxattr(file.c_str(), "user.ombra.probe", &probe, 1, 0) == 0;
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), true));
    EXPECT_EQ(IsExcludedFromBackup(file.c_str()), supported);
    if (supported)
    {
        unsigned char value = 0;
        EXPECT_EQ(getxattr(file.c_str(), kBackupExclusionAttribute, &value, 1), 1);
        EXPECT_EQ(value, 1);
    }
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), false));
    EXPECT_FALSE(IsExcludedFromBackup(file.c_str()));
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), false));  // already absent

    // A missing file fails in both directions, unlike a missing attribute.
    EXPECT_FALSE(SetExcludedFromBackup((root + "/missing").c_str(), true));
    EXPECT_FALSE(SetExcludedFromBackup((root + "/missing").c_str(), false));
    std::filesystem::remove_all(root);
}
}  // namespace application_bundle_tests
