// The player tests never reach the user's real data, and a run never reads
// what an earlier run left: the application folders (the documents with
// the profile, the preferences, the save and their backups, the caches,
// the exports) are a temporary folder of the process, removed at its end.
// Fixtures that need folders of their own for a test set them over this
// one and put it back.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Platform/System/PlatformSystem.h"

namespace GameTests
{
namespace
{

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

}  // namespace
}  // namespace GameTests
