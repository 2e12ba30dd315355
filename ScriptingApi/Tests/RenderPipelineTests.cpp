// The scriptable render pipeline's life cycle as the engine drives it, and
// the playable handle's value semantics.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace render_pipeline_tests
{
using namespace OmbraEngine::Experimental::Rendering;
using OmbraEngine::Camera;
using OmbraEngine::Experimental::Director::PlayableHandle;

std::vector<std::string> g_Log;

// A pipeline that writes each render into g_Log with its number, so the log shows which instance
// the manager used.
class FixturePipeline final : public quarn::Object, public IPipeline
{
public:
    bool disposed = false;
    std::int32_t number = 0;

    bool get_isDisposed() override { return disposed; }
    void Render(ScriptableRenderContext context, quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras) override
    {
        // The context's pointer is logged as a plain number and is not dereferenced. A null camera
        // array is logged as -1, which keeps it apart from an empty one, logged as 0.
        g_Log.push_back("render " + std::to_string(number) + " loop " +
                        std::to_string(reinterpret_cast<std::uintptr_t>(context.m_Ptr)) + " cameras " +
                        std::to_string(cameras ? cameras->Length() : -1));
    }

    QUARN_CLASS("OmbraEngine.Tests", FixturePipeline, quarn::Object) { QUARN_IMPLEMENTS(IPipeline); }
};

// An asset that numbers its pipelines from 1. The count belongs to the asset, so the first
// pipeline of a second asset is "create 1" again.
class FixtureAsset final : public quarn::Object, public IPipelineAsset
{
public:
    std::int32_t created = 0;
    // Keeps the newest pipeline within the test's reach, to mark it disposed and to compare it
    // with the manager's current one.
    quarn::Ref<FixturePipeline> last;

    void ReleasePipelines() override { g_Log.push_back("release"); }
    quarn::Ref<quarn::Object> CreatePipeline() override
    {
        last = quarn::New<FixturePipeline>();
        last->number = ++created;
        g_Log.push_back("create " + std::to_string(created));
        return last;
    }

    QUARN_CLASS("OmbraEngine.Tests", FixtureAsset, quarn::Object) { QUARN_IMPLEMENTS(IPipelineAsset); }
};

TEST(RenderPipelineManager, OnePipelinePerAssetUntilItIsDisposedOrTheAssetChanges)
{
    g_Log.clear();
    // The manager's state is static and may still hold a pipeline from elsewhere, so the test
    // starts by dropping it.
    RenderPipelineManager::CleanupRenderPipeline();
    auto cameras = quarn::Array<quarn::Ref<Camera>>::New(2);
    // An arbitrary address that serves only as a tag, expected back as "loop 7" in the log.
    auto* loop = reinterpret_cast<void*>(std::uintptr_t(7));
    auto first = quarn::New<FixtureAsset>();

    EXPECT_TRUE(RenderPipelineManager::DoRenderLoop_Internal(first, cameras, loop));
    // The same asset with a live pipeline: the log gains a render but no second "create".
    EXPECT_TRUE(RenderPipelineManager::DoRenderLoop_Internal(first, cameras, loop));
    // A disposed pipeline makes the next loop create number 2 from the same asset, without a
    // "release" in between.
    first->last->disposed = true;
    EXPECT_TRUE(RenderPipelineManager::DoRenderLoop_Internal(first, cameras, loop));
    EXPECT_EQ(RenderPipelineManager::get_currentPipeline(), first->last);

    auto second = quarn::New<FixtureAsset>();
    // Changing the asset releases the old one before the new one creates its pipeline, hence
    // "release" and then "create 1".
    EXPECT_TRUE(RenderPipelineManager::DoRenderLoop_Internal(second, nullptr, loop));
    // A null asset renders nothing and returns false, but it still releases the asset in use. The
    // repeated call finds none and adds no second "release".
    EXPECT_FALSE(RenderPipelineManager::DoRenderLoop_Internal(nullptr, cameras, loop));
    EXPECT_EQ(RenderPipelineManager::get_currentPipeline(), nullptr);
    EXPECT_FALSE(RenderPipelineManager::DoRenderLoop_Internal(nullptr, cameras, loop)) << "nothing left to release";

    EXPECT_EQ(g_Log, (std::vector<std::string>{"create 1", "render 1 loop 7 cameras 2", "render 1 loop 7 cameras 2",
                                               "create 2", "render 2 loop 7 cameras 2", "release", "create 1",
                                               "render 1 loop 7 cameras -1", "release"}));
}

TEST(RenderPipelineManager, AnAssetThatIsNoPipelineAssetRaises)
{
    RenderPipelineManager::CleanupRenderPipeline();
    // FixturePipeline is a managed object that implements IPipeline but not IPipelineAsset, so the
    // manager's cast has to fail.
    EXPECT_TRUE(quarn::testing::Raises<quarn::InvalidCastException>(
        [] { RenderPipelineManager::DoRenderLoop_Internal(quarn::New<FixturePipeline>(), nullptr, nullptr); }));
    RenderPipelineManager::CleanupRenderPipeline();
}

TEST(PlayableHandle, EqualOnlyWithTheSameNodeAndVersion)
{
    // Only the address of this local matters; it gives the handles a common node.
    int node = 0;
    const PlayableHandle a{&node, 3};
    const PlayableHandle sameNodeNewerVersion{&node, 5};
    EXPECT_TRUE(PlayableHandle::op_Equality(a, PlayableHandle{&node, 3}));
    EXPECT_FALSE(PlayableHandle::op_Equality(a, sameNodeNewerVersion));
    EXPECT_TRUE(PlayableHandle::op_Inequality(a, sameNodeNewerVersion));
    EXPECT_FALSE(a.Equals(quarn::Box(sameNodeNewerVersion)));
    EXPECT_TRUE(a.Equals(quarn::Box(PlayableHandle{&node, 3})));
    // The boxed int equals the version number, but its type differs, so it must not match.
    EXPECT_FALSE(a.Equals(quarn::Box(std::int32_t(3))));
    EXPECT_FALSE(a.Equals(nullptr));
    // With the version combined into the hash by XOR, the shared node part cancels out and leaves
    // 3 ^ 5, which is 6.
    EXPECT_EQ(a.GetHashCode() ^ sameNodeNewerVersion.GetHashCode(), 3 ^ 5);

    auto playable = quarn::New<OmbraEngine::Experimental::Director::Playable>();
    playable->handle = a;
    EXPECT_TRUE(OmbraEngine::Experimental::Director::Playable::op_Implicit(playable) == a);
    // The conversion reads the handle out of the object, so a null playable raises instead of
    // giving an empty handle.
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>(
        [] { OmbraEngine::Experimental::Director::Playable::op_Implicit(nullptr); }));
}

}  // namespace render_pipeline_tests

// These stand outside the test namespace, so the class names have to be qualified.
QUARN_DEFINE(render_pipeline_tests::FixturePipeline);
QUARN_DEFINE(render_pipeline_tests::FixtureAsset);
