// The player tests never reach the user's real data, and a case never reads
// what an earlier case of the process left: the application folders (the
// documents with the profile, the preferences, the save and their backups,
// the caches, the exports) are a temporary folder of each case, removed at
// its end, inside one of the process for what the suites' set-up writes (a
// profile one case saved, with the hints it showed, would otherwise be the
// next case's). Fixtures that need folders of their own
// for a test set them over this one and put it back.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Platform/System/PlatformSystem.h"

namespace GameTests
{
namespace
{

// The process's folder: what the suites' set-up writes.
class ApplicationFoldersInATemporaryFolder final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Previous = GetApplicationFoldersRoot();
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-player-tests-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder for the application's folders";
        m_Folder = pattern;
        SetApplicationFoldersRoot(m_Folder);
    }
    void TearDown() override
    {
        SetApplicationFoldersRoot(m_Previous);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

private:
    std::string m_Previous;
    std::string m_Folder;
};

::testing::Environment* const s_PlayerTestFolders =
    ::testing::AddGlobalTestEnvironment(new ApplicationFoldersInATemporaryFolder);

// Each case's folder, over the process's.
class ApplicationFoldersOfEachCase final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_Previous = GetApplicationFoldersRoot();
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-player-tests-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
        {
            ADD_FAILURE() << "no temporary folder for the application's folders";
            return;
        }
        m_Folder = pattern;
        SetApplicationFoldersRoot(m_Folder);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SetApplicationFoldersRoot(m_Previous);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
        m_Folder.clear();
    }

private:
    std::string m_Previous;
    std::string m_Folder;
};

// Appended while the program starts, before the cases run (the listener list
// owns it).
const bool s_CaseFolders = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationFoldersOfEachCase);
    return true;
}();

}  // namespace
}  // namespace GameTests
