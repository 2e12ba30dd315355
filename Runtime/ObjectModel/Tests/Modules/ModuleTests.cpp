// Optional module interfaces, object-bound completion callbacks, the shared
// renderer defaults and the colour conversion beside them.

#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ObjectCallback.h"
#include "Runtime/ObjectModel/Modules/RendererDefaults.h"
#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include "Runtime/CoreServices/Math/Color.h"

#include <gmock/gmock.h>

using namespace gameobject_test;

namespace module_tests
{
using ModuleTest = GameObjectTest;

// Every interface without installer answers null, at compile time too.
#define OMBRA_CHECK_ABSENT(getter, Interface) static_assert(getter() == nullptr, #getter " has no installer");
// Applies the check to each getter and interface pair in the list. The getters must be usable in a
// constant expression, and one that stops returning null breaks the build, not a test run.
OMBRA_ABSENT_MODULE_INTERFACES(OMBRA_CHECK_ABSENT)
#undef OMBRA_CHECK_ABSENT

std::vector<std::string> g_ModuleCalls;

// Accepts a null target and writes "null" for it. The user data is read as a C string, so the
// tests must pass a terminated char array.
void OnDone(Object* target, void* userData)
{
    g_ModuleCalls.push_back(std::string("done ") + (target != nullptr ? target->GetName() : "null") + " " +
                            static_cast<const char*>(userData));
}

// Gets the user data but no target, since it also runs when the target no longer exists.
void OnCleanup(void* userData)
{
    g_ModuleCalls.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}
}  // namespace module_tests
using namespace module_tests;

TEST(ModuleInterfaces, InstalledSlotsHoldWhatTheirModuleSet)
{
    EXPECT_EQ(GetAudioModule(), nullptr);
    EXPECT_EQ(GetGIModule(), nullptr);
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
    // The three elements only supply distinct addresses to compare. No interface lives there, so
    // nothing may be called through the slots while they are set.
    int storage[3];
    SetAudioModule(reinterpret_cast<IAudio*>(&storage[0]));
    SetGIModule(reinterpret_cast<GIModule*>(&storage[1]));
    SetTextRenderingModule(reinterpret_cast<TextRenderingModule*>(&storage[2]));
    EXPECT_EQ(static_cast<void*>(GetAudioModule()), &storage[0]);
    EXPECT_EQ(static_cast<void*>(GetGIModule()), &storage[1]);
    EXPECT_EQ(static_cast<void*>(GetTextRenderingModule()), &storage[2]);
    // The slots outlive the test while storage does not, so they are emptied before it returns.
    // The null checks at the top also depend on this when the test is repeated in one process.
    SetAudioModule(nullptr);
    SetGIModule(nullptr);
    SetTextRenderingModule(nullptr);
    EXPECT_EQ(GetAudioModule(), nullptr);
    EXPECT_EQ(GetPhysicsInterface(), nullptr);
}

TEST_F(ModuleTest, AnObjectCallbackRunsOnceWithItsLiveTarget)
{
    g_ModuleCalls.clear();
    GameObject& target = MakeGameObject("Target");
    char data[] = "data";
    ObjectCallbackRecord record;
    SetObjectCallback(record, &OnDone, &target, data, &OnCleanup);
    // The record holds the target's instance id, which lets the invocation notice that the object
    // has been destroyed in the meantime.
    EXPECT_EQ(record.targetInstanceID, target.GetInstanceID());
    EXPECT_TRUE(record.IsPending());

    InvokeObjectCallback(record);
    // The first call used up the record, so the second must run neither the callback nor the
    // cleanup again.
    InvokeObjectCallback(record);
    EXPECT_THAT(g_ModuleCalls, ::testing::ElementsAre("done Target data", "cleanup data"));
    EXPECT_FALSE(record.IsPending());
}

TEST_F(ModuleTest, AnObjectCallbackWhoseTargetIsGoneOnlyCleansUp)
{
    g_ModuleCalls.clear();
    GameObject& target = MakeGameObject("Target");
    char data[] = "data";
    ObjectCallbackRecord record;
    SetObjectCallback(record, &OnDone, &target, data, &OnCleanup);
    // Destroyed while the callback is pending: OnDone must be skipped, but the user data still has
    // to be released through the cleanup.
    DestroySingleObject(&target);

    InvokeObjectCallback(record);
    EXPECT_THAT(g_ModuleCalls, ::testing::ElementsAre("cleanup data"));
}

TEST_F(ModuleTest, AnObjectCallbackWithoutTargetRunsWithNull)
{
    g_ModuleCalls.clear();
    char data[] = "data";
    ObjectCallbackRecord record;
    SetObjectCallback(record, &OnDone, nullptr, data, nullptr);
    // Id 0 means that no target was given, which differs from a target that is gone: the callback
    // does run, with null. The null cleanup is simply left out.
    EXPECT_EQ(record.targetInstanceID, 0);
    InvokeObjectCallback(record);
    EXPECT_THAT(g_ModuleCalls, ::testing::ElementsAre("done null data"));
}

TEST(RendererDefaults, MaterialsMapToStaticBatchSubMeshes)
{
    struct Case
    {
        StaticBatchInfo info;
        int material;
        int subMesh;
    };
    // The index is the first sub-mesh plus the material, held at the last sub-mesh of the batch:
    // {4, 2} with material 7 gives 4 + 1 = 5. A count of 0 sets no such limit, so {3, 0} with
    // material 5 gives 8.
    const Case cases[] = {
        {{4, 2}, 0, 4}, {{4, 2}, 1, 5}, {{4, 2}, 2, 5}, {{4, 2}, 7, 5}, {{3, 0}, 0, 3}, {{3, 0}, 5, 8}, {{0, 1}, 3, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetStaticBatchSubMeshIndex(c.info, c.material), c.subMesh)
            << c.info.firstSubMesh << "/" << c.info.subMeshCount << " material " << c.material;
    }

    dynamic_array<int32_t> materials(kMemTempAlloc);
    materials.push_back(-12);
    materials.push_back(-14);
    EXPECT_EQ(GetRendererMaterialCount(materials), 2);
    EXPECT_EQ(GetRendererMaterial(materials, 1), -14);
}

TEST(RendererDefaults, ColoursClampAndRoundToBytes)
{
    // Channels are clamped to 0..1 before scaling, so 1.2 gives 255 and -0.1 gives 0. The middle
    // value shows rounding: 0.5 * 255 = 127.5 becomes 128, where cutting off would give 127.
    const ColorRGBA32 c(ColorRGBAf(1.2f, 0.5f, -0.1f, 1.0f));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 128);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
}
