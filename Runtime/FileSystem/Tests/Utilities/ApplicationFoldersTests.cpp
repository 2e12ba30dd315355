/*
 * Checks the standard folders and the creation of uniquely named cache directories against real
 * directories below the fixture's root. The folder tests steer the platform's answers through
 * SetApplicationFoldersRoot and compare paths as plain strings. The directory tests install a
 * counting UUID generator, so that names are known in advance and a collision can be staged.
 * Warnings and failures are read back from m_Capture.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Hashing/Identifiers.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/FileSystem/Utilities/TemporaryCacheDirectory.h"

namespace application_folders_tests
{
using ApplicationFolders = FileSystemTest;

std::string Text(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

// Relies on no data folder having been set in this process: only then does GetApplicationDataPath
// fall back to the front's application folder joined with "Data".
TEST_F(ApplicationFolders, DataFoldersFollowTheApplicationFolder)
{
    // The fixture puts the application bundle at <root>/bundle.
    EXPECT_EQ(Text(GetApplicationDataPath()), PathOf("bundle/Data"));
    EXPECT_EQ(Text(GetStreamingAssetsPath()), PathOf("bundle/Data/Raw"));
    EXPECT_EQ(Text(GetSharedFolderPath()), "Shared");
}

TEST_F(ApplicationFolders, PlatformFoldersAreCreatedWhenMissing)
{
    // Both expected paths are taken before the tree is removed, so the calls below start from
    // missing folders.
    const std::string documents = GetDocumentsFolder();
    const std::string caches = GetCachesFolder();
    std::filesystem::remove_all(PathOf("app-root"));

    EXPECT_EQ(Text(GetPersistentDataPath()), documents);
    EXPECT_TRUE(IsDirectoryOnDisk(documents));
    EXPECT_EQ(Text(GetTemporaryCachePath()), caches);
    EXPECT_TRUE(IsDirectoryOnDisk(caches));
}

TEST_F(ApplicationFolders, NoPlatformFolderGivesEmptyPaths)
{
    // An empty platform folder is handed back as it is, before any attempt to create it.
    SetApplicationFoldersRoot("");
    EXPECT_TRUE(GetPersistentDataPath().empty());
    EXPECT_TRUE(GetTemporaryCachePath().empty());
}

TEST_F(ApplicationFolders, UncreatableFolderGivesAnEmptyPath)
{
    // A file where the root folder should be: nothing can be created below it.
    WriteFile(PathOf("blocked"), "x");
    SetApplicationFoldersRoot(PathOf("blocked"));
    EXPECT_TRUE(GetPersistentDataPath().empty());
}

// --- temporary cache directories -----------------------------------------------

// Hands out UUIDs whose bytes are all 0x11, then all 0x22, ... (the same
// text whichever order the digits of a byte are written in).
uint8_t g_NextUUIDByte = 0x11;
void CountingUUIDs(uint8_t out[kUUIDByteCount])
{
    for (int i = 0; i < kUUIDByteCount; ++i)
        out[i] = g_NextUUIDByte;
    g_NextUUIDByte += 0x11;
}

class TemporaryCacheDirectory : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The counter is global and outlives a test, so it goes back to 0x11 to make the first
        // name predictable whichever tests ran before.
        g_NextUUIDByte = 0x11;
        m_Previous = SetUUIDGenerator(&CountingUUIDs);
    }
    void TearDown() override
    {
        SetUUIDGenerator(m_Previous);
        FileSystemTest::TearDown();
    }

    UUIDGenerator m_Previous = nullptr;
};

TEST_F(TemporaryCacheDirectory, NameIsTheBaseAndTheUUIDText)
{
    // The UUID text is attached to the base with no separator, so a base meant as a parent folder
    // must end with a slash.
    const core::string created = CreateTemporaryCacheDirectory(core::string((PathOf("") + "tmp-").c_str()), 3);
    EXPECT_EQ(Text(created), PathOf("tmp-11111111111111111111111111111111"));
    EXPECT_TRUE(IsDirectoryOnDisk(Text(created)));
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(TemporaryCacheDirectory, AnExistingNameIsSkippedWithAWarning)
{
    // Occupies the first name the generator will give. The second of the three attempts then gets
    // the 0x22 name and succeeds, which leaves one warning.
    MakeDirectory(PathOf("11111111111111111111111111111111"));
    const core::string created = CreateTemporaryCacheDirectory(core::string((PathOf("")).c_str()), 3);
    EXPECT_EQ(Text(created), PathOf("22222222222222222222222222222222"));
    const std::vector<ReportCapture::Report> reports = m_Capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message,
              "Temporary cache directory '" + PathOf("11111111111111111111111111111111") + "' exists");
    EXPECT_EQ(reports[0].type, kLogTypeWarning);
}

TEST_F(TemporaryCacheDirectory, EmptyAfterTheLastFailedAttempt)
{
    const core::string base((PathOf("missing-parent") + "/").c_str());
    EXPECT_TRUE(CreateTemporaryCacheDirectory(base, 2).empty());
    const std::vector<ReportCapture::Report> reports = m_Capture.Reports();
    // Both attempts fail because the parent does not exist, and each leaves one report; the second
    // carries the 0x22 name.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].message, "Failed to create temporary cache directory '" +
                                      PathOf("missing-parent/22222222222222222222222222222222") + "'");
    // Zero attempts is a valid count and gives the empty result.
    EXPECT_TRUE(CreateTemporaryCacheDirectory(base, 0).empty());
}
}  // namespace application_folders_tests
