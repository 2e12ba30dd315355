// The shutdown's last sweep: game objects first (kept ones too), kept objects
// outlive the first object pass, managers go from the top of the table down
// with PlayerSettings last, and nothing is left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Scenes/PreloadData.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerShutdown.h"
#include "Runtime/Player/Tests/PlayerDataTestSupport.h"

namespace player_shutdown_tests
{
using player_data_test::PlayerDataTest;

std::vector<std::string> g_Seen;
std::vector<int32_t> g_Watched;  // instance ids the callbacks look for

// Which watched objects are still alive, by index, as "i" or "-".
std::string Alive()
{
    std::string alive;
    for (int32_t id : g_Watched)
        alive += InstanceIDToObject(id) != nullptr ? '+' : '-';
    return alive;
}

void BeforeDestroy()
{
    g_Seen.push_back("before " + Alive());
}

void AfterDestroying()
{
    g_Seen.push_back("after " + Alive());
}

// The scripting bridge's part of the sweep, recorded.
class DisableRecorder final : public PlayerManagedCalls
{
public:
    void DisableScriptsBeforeUnload() override { g_Seen.push_back("disable scripts " + Alive()); }
};

class PlayerShutdownTest : public PlayerDataTest
{
protected:
    void SetUp() override
    {
        PlayerDataTest::SetUp();
        g_Seen.clear();
        g_Watched.clear();
        GetGlobalCallbacks().beforeDestroyAllObjects.Register(&BeforeDestroy);
        GetGlobalCallbacks().afterDestroyingObjects.Register(&AfterDestroying);
        m_PreviousManagedCalls = g_PlayerManagedCalls.Set(&m_Recorder);
    }
    void TearDown() override
    {
        g_PlayerManagedCalls.Set(m_PreviousManagedCalls);
        GetGlobalCallbacks().afterDestroyingObjects.Unregister(&AfterDestroying);
        GetGlobalCallbacks().beforeDestroyAllObjects.Unregister(&BeforeDestroy);
        PlayerDataTest::TearDown();
    }

    DisableRecorder m_Recorder;
    PlayerManagedCalls* m_PreviousManagedCalls = nullptr;
};

TEST_F(PlayerShutdownTest, GameObjectsThenObjectsThenManagersWithPlayerSettingsLast)
{
    const char* transform[] = {"Transform", nullptr};
    GameObject* plain = CreateGameObject("Plain", transform);
    GameObject* kept = CreateGameObjectWithHideFlags("Kept", true, 4, transform);
    auto* keptAsset = Create<PreloadData>(BuiltinType::PreloadData, "kept asset");
    keptAsset->SetHideFlags(4);
    auto* asset = Create<PreloadData>(BuiltinType::PreloadData, "asset");
    auto* settings = Create<PlayerSettings>(BuiltinType::PlayerSettings);
    auto* build = Create<BuildSettings>(BuiltinType::BuildSettings);
    SetGameManager(ManagerIndex::PlayerSettings, settings);
    SetGameManager(ManagerIndex::BuildSettings, build);
    g_Watched = {plain->GetInstanceID(), kept->GetInstanceID(),  keptAsset->GetInstanceID(),
                 asset->GetInstanceID(), build->GetInstanceID(), settings->GetInstanceID()};

    DestroyAllObjects();

    // Before: all alive. The scripts outside the managers are disabled once
    // the game objects are gone and before any other object goes. After the
    // first object pass: the plain asset is gone too; the kept asset and the
    // managers remain.
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"before ++++++", "disable scripts --++++", "after --+-++"}));
    EXPECT_EQ(Alive(), "------");
    for (int index = 0; index < ManagerIndex::Count; ++index)
        EXPECT_EQ(GetGameManagerPtr(index), nullptr) << index;
}
}  // namespace player_shutdown_tests
