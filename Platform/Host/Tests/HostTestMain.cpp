// The host's tests never reach the user's real data: the application
// folders (the user's data, the scheduled local notifications) are a
// temporary folder for the whole binary.

#include "Platform/Host/Tests/HostTestSupport.h"

namespace host_test
{
namespace
{
class UserDataInATemporaryFolder final : public ::testing::Environment
{
public:
    void SetUp() override { m_Folders.emplace(m_Folder.Path()); }
    void TearDown() override { m_Folders.reset(); }

private:
    TemporaryFolder m_Folder;
    std::optional<ApplicationFoldersScope> m_Folders;
};

::testing::Environment* const s_UserData = ::testing::AddGlobalTestEnvironment(new UserDataInATemporaryFolder);
}  // namespace
}  // namespace host_test
