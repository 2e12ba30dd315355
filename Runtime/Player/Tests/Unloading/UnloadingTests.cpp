/*
 * Checks which objects survive the ways of unloading: the unused-asset pass, batched deletion with
 * the deletion thread running, and dropping the previous scene. The tests build small object
 * graphs, run an unload and then look objects up by instance ID. IDs of objects expected to die
 * are saved beforehand, because their pointers may no longer be dereferenced afterwards. Some
 * tests also compare live-object counts, batch counts or console lines, which catches leftovers
 * that no single ID would show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Tests/PlayerDataTestSupport.h"
#include "Runtime/Player/Unloading/BatchDelete.h"
#include "Runtime/Player/Unloading/UnloadPreviousScene.h"
#include "Runtime/Player/Unloading/UnusedAssetCollector.h"

namespace unloading_tests
{
using player_data_test::MaterialWithTexture;
using player_data_test::MeshRendererStandIn;
using player_data_test::PlayerDataTest;

class UnloadingTest : public PlayerDataTest
{
protected:
    Object* Asset(BuiltinType type, const char* name) { return Create(type, name); }
    // Compares the pointer without dereferencing it, so it may be called for an object that has
    // been deleted. The null test matters because a failed lookup would otherwise equal a null
    // object and count as alive.
    bool Alive(Object* object, int32_t id) { return Live(id) == object && object != nullptr; }
};

// Builds the chain hero, renderer, material, texture, so the texture is reachable only through two
// steps of references. Two assets stand outside the chain: one plain, one with hide flags.
TEST_F(UnloadingTest, AssetsLiveWhileAScenePathReachesThem)
{
    Object* texture = Asset(BuiltinType::Texture2D, "texture");
    auto* material = static_cast<MaterialWithTexture*>(Asset(BuiltinType::Material, "material"));
    material->m_Reference = PPtr<Object>(texture);
    GameObject* hero = CreateSceneObject("Hero");
    auto* renderer = static_cast<MeshRendererStandIn*>(AddComponent(*hero, GetBuiltinType(BuiltinType::MeshRenderer)));
    renderer->m_Reference = PPtr<Object>(material);
    Object* orphan = Asset(BuiltinType::Texture2D, "orphan");
    Object* kept = Asset(BuiltinType::Texture2D, "kept");
    // Nothing refers to this asset; the flags alone must carry it through both passes.
    kept->SetHideFlags(32);
    const int32_t textureID = texture->GetInstanceID(), materialID = material->GetInstanceID(),
                  orphanID = orphan->GetInstanceID(), keptID = kept->GetInstanceID();

    UnloadUnusedAssetsImmediate(true);
    EXPECT_TRUE(Alive(texture, textureID));
    EXPECT_TRUE(Alive(material, materialID));
    EXPECT_EQ(Live(orphanID), nullptr);
    EXPECT_TRUE(Alive(kept, keptID));

    // Removes the start of the chain. The material still refers to the texture, but a reference
    // from an unreachable asset must not keep its target alive, so the second pass has to take
    // both.
    DestroyObjectHighLevel(hero);
    UnloadUnusedAssetsImmediate(true);
    EXPECT_EQ(Live(textureID), nullptr);
    EXPECT_EQ(Live(materialID), nullptr);
    EXPECT_TRUE(Alive(kept, keptID));
    EXPECT_NE(reports.ConsoleLines().size(), 0u);
}

TEST_F(UnloadingTest, ManagersKeepTheirReferencesButLeafClassesDoNot)
{
    // A material held by a global manager survives; a texture referenced
    // only by a leaf (a script asset here) does not.
    auto* held = static_cast<MaterialWithTexture*>(Asset(BuiltinType::Material, "held"));
    Object* manager = Create(BuiltinType::ResourceManager);
    SetGameManager(ManagerIndex::ResourceManager, static_cast<GameManager*>(manager));
    Object* texture = Asset(BuiltinType::Texture2D, "via leaf");
    const int32_t heldID = held->GetInstanceID(), textureID = texture->GetInstanceID();
    // One function for both calls: two identical lambdas are two functions, and
    // the unregistration would miss, leaving a root that points into this frame.
    void (*const markHeld)(void*, GenericSlowGarbageCollector&) = [](void* id, GenericSlowGarbageCollector& collector) {
        collector.MarkInstanceID(*static_cast<int32_t*>(id));
    };
    // The callback's user data is the address of heldID, so that variable must outlive the
    // registration. The const_cast is harmless here because markHeld just reads through the
    // pointer. Unregistering passes the same function and address pair.
    GetGlobalCallbacks().collectUnusedAssetRoots.Register(markHeld, const_cast<int32_t*>(&heldID));

    UnloadUnusedAssetsImmediate(true);
    GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(markHeld, const_cast<int32_t*>(&heldID));

    EXPECT_TRUE(Alive(held, heldID));
    EXPECT_EQ(Live(textureID), nullptr);
    EXPECT_NE(Live(manager->GetInstanceID()), nullptr);
}

TEST_F(UnloadingTest, SixHundredUnusedAssetsGoInBatchesOf256)
{
    for (int i = 0; i < 600; ++i)
        Asset(BuiltinType::Texture2D, "unused");
    // Both counters are read before and after and compared as differences, so objects and batches
    // from earlier work do not disturb the result.
    const uint64_t before = GetCommittedDeleteBatchCount();
    const size_t liveBefore = Object::GetLiveObjectCount();

    UnloadUnusedAssetsImmediate(true);

    // 600 assets split into 256 + 256 + 88, and the partly filled last batch counts as one more.
    EXPECT_EQ(GetCommittedDeleteBatchCount() - before, 3u);
    EXPECT_EQ(liveBefore - Object::GetLiveObjectCount(), 600u);
    const std::vector<std::string> lines = reports.ConsoleLines();
    // Must stop the test on failure, since indexing an empty vector below would be undefined.
    ASSERT_FALSE(lines.empty());
    // The live count is taken after the unload, so the message has to report what remains, not
    // what was loaded before.
    EXPECT_EQ(lines[0], "\nUnloading 600 unused Assets to reduce memory usage. Loaded Objects now: " +
                            std::to_string(Object::GetLiveObjectCount()) + ".\n");
}

// Destroying the root must take the 20 children and their renderers with it. The 20 materials and
// 20 textures are separate assets that lose their last user at that point and are left to the
// collector. An exact match of the counts shows that neither step leaves anything behind.
TEST_F(UnloadingTest, ASceneBuiltDroppedAndCollectedLeavesTheLiveCountWhereItWas)
{
    const size_t liveBefore = Object::GetLiveObjectCount();
    {
        GameObject* root = CreateSceneObject("Level");
        for (int i = 0; i < 20; ++i)
        {
            GameObject* child = CreateSceneObject("Prop", root);
            auto* renderer =
                static_cast<MeshRendererStandIn*>(AddComponent(*child, GetBuiltinType(BuiltinType::MeshRenderer)));
            auto* material = static_cast<MaterialWithTexture*>(Asset(BuiltinType::Material, "material"));
            material->m_Reference = PPtr<Object>(Asset(BuiltinType::Texture2D, "texture"));
            renderer->m_Reference = PPtr<Object>(material);
        }
        DestroyObjectHighLevel(root);
    }
    UnloadUnusedAssetsImmediate(true);
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore);
}

// Runs 20 rounds so that new objects are created on the main thread while deletions from earlier
// rounds may still be in progress. Each round records 31 IDs, the root and 30 assets, which makes
// 620 to look up at the end.
TEST_F(UnloadingTest, TheDeletionThreadDeletesWhatTheMainThreadUnregistered)
{
    testsupport::DeadlockGuard guard("deletion thread");
    StartDeleteThread();
    EXPECT_TRUE(IsDeleteThreadRunning());
    std::vector<int32_t> ids;
    for (int round = 0; round < 20; ++round)
    {
        GameObject* root = CreateSceneObject("Root");
        for (int i = 0; i < 40; ++i)
            CreateSceneObject("Child", root);
        // Saved before the destroy call, after which root may not be used.
        ids.push_back(root->GetInstanceID());
        DestroyObjectHighLevel(root);
        for (int i = 0; i < 30; ++i)
            ids.push_back(Asset(BuiltinType::Texture2D, "asset")->GetInstanceID());
        // Passes just the 30 IDs added in this round. The pointer is taken after the last
        // push_back, because growing the vector can move its storage.
        DeleteObjectsByInstanceID(ids.data() + ids.size() - 30, 30);
    }
    StopDeleteThread();
    EXPECT_FALSE(IsDeleteThreadRunning());
    for (int32_t id : ids)
        EXPECT_EQ(Live(id), nullptr);

    // Stopping with nothing pending returns at once.
    StartDeleteThread();
    StopDeleteThread();
}

TEST_F(UnloadingTest, UnloadingThePreviousSceneKeepsFlaggedAndStoredObjects)
{
    GameObject* oldRoot = CreateSceneObject("Old");
    GameObject* oldChild = CreateSceneObject("OldChild", oldRoot);
    GameObject* keptRoot = CreateSceneObject("Kept");
    GameObject* underKept = CreateSceneObject("UnderKept", keptRoot);
    // The flag is set on the root alone; its child stays unflagged and is expected to go.
    keptRoot->SetHideFlags(4);
    GameObject* asset = CreateSceneObject("Prefab");
    asset->SetIsPersistent(true);
    const int32_t oldRootID = oldRoot->GetInstanceID(), oldChildID = oldChild->GetInstanceID(),
                  underKeptID = underKept->GetInstanceID();

    // Records the hook calls in order, so the comparison below fails on a missing, repeated or
    // swapped call: graphics work has to be waited for before the scenes are unloaded.
    struct Hooks : UnloadPreviousSceneHooks
    {
        std::vector<std::string> calls;
        void WaitForPendingGraphicsWork() override { calls.push_back("graphics"); }
        void UnloadAllLoadedScenes() override { calls.push_back("scenes"); }
    } hooks;
    UnloadPreviousSceneObjects(&hooks);

    EXPECT_EQ(Live(oldRootID), nullptr);
    EXPECT_EQ(Live(oldChildID), nullptr);
    EXPECT_EQ(Live(underKeptID), nullptr) << "a child of a kept root goes in the second pass";
    EXPECT_NE(Live(keptRoot->GetInstanceID()), nullptr);
    EXPECT_NE(Live(asset->GetInstanceID()), nullptr);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"graphics", "scenes"}));
    EXPECT_TRUE(reports.Reports().empty());
    const std::vector<std::string> lines = reports.ConsoleLines();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; the rest of the line is left open.
    EXPECT_EQ(lines[0].rfind("UnloadTime: ", 0), 0u);
    asset->SetIsPersistent(false);
}
}  // namespace unloading_tests
