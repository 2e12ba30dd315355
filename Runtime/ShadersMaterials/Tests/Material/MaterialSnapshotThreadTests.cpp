// A snapshot held by another thread while the main thread edits and then
// destroys the material: the job reads consistent values throughout, sees
// the data unbuilt once the material is gone, and frees it with its last
// release. Meant for the thread sanitizer build as much as the plain one.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"

namespace material_snapshot_thread_tests
{
using namespace material_test;

class MaterialSnapshotThreads : public MaterialTest
{
};

TEST_F(MaterialSnapshotThreads, AJobReadsItsSnapshotWhileTheMainThreadEdits)
{
    constexpr int kEdits = 200;
    const std::int32_t gloss = Id("_Glossiness");
    Material* material = Material::CreateMaterial(color, 0);
    SharedMaterialData* snapshot = material->AcquireSharedMaterialData();

    std::atomic<bool> editing{true};
    std::atomic<bool> sawUnbuilt{false};
    bool valuesKept = true;
    std::thread job([&] {
        const ShaderPropertySheet& sheet = snapshot->m_Properties;
        const int entry = sheet.FindPropertyIndex(gloss, kShaderPropertyFloat);
        while (editing.load(std::memory_order_acquire))
            valuesKept = valuesKept && entry >= 0 && sheet.GetFloatAtIndex(entry) == 0.5f;
        // The material was destroyed before `editing` went false.
        sawUnbuilt = !snapshot->HasFlag(kSharedMaterialPropertiesValid);
        ReleaseSharedMaterialData(snapshot);
    });

    for (int i = 0; i < kEdits; ++i)
    {
        material->SetFloat(gloss, float(i));
        material->SetFloat(Id("_Cull"), float(i % 3));
        SharedMaterialData* current = material->AcquireSharedMaterialData();
        ReleaseSharedMaterialData(current);
    }
    EXPECT_EQ(material->GetFloat(gloss), float(kEdits - 1));
    // The material's own data was copied away from the snapshot at the first
    // edit; destroying the material leaves the snapshot to the job.
    DestroySingleObject(material);
    editing.store(false, std::memory_order_release);
    job.join();
    EXPECT_TRUE(valuesKept);
    EXPECT_FALSE(sawUnbuilt) << "the snapshot is no longer the material's data";
}

TEST_F(MaterialSnapshotThreads, DestroyingTheMaterialMarksItsHeldDataUnbuiltForTheJob)
{
    Material* material = Material::CreateMaterial(color, 0);
    SharedMaterialData* snapshot = material->AcquireSharedMaterialData();
    std::atomic<bool> destroyed{false};
    std::atomic<bool> sawUnbuilt{false};
    std::thread job([&] {
        while (!destroyed.load(std::memory_order_acquire))
            (void)snapshot->HasFlag(kSharedMaterialPropertiesValid);
        sawUnbuilt = !snapshot->HasFlag(kSharedMaterialPropertiesValid);
        ReleaseSharedMaterialData(snapshot);
    });
    DestroySingleObject(material);
    destroyed.store(true, std::memory_order_release);
    job.join();
    EXPECT_TRUE(sawUnbuilt);
}
}  // namespace material_snapshot_thread_tests
