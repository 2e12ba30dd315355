// The scriptable pipeline's entry: when it is active, the managed call with
// its arguments, and the context's storage and clean-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/CommandBuffers/ScriptableRenderContext.h"
#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace scriptable_render_context_tests
{
using namespace OmbraEngine::Experimental::Rendering;
using OmbraEngine::Camera;

// The engine creates the pipeline objects itself, so a test holds no pointer to them and reads
// their calls from this shared list, which SetUp empties.
std::vector<std::string> g_Calls;

// Turns each Render call into one line of text, so that a test can compare the number of calls,
// their order and their arguments in a single check.
class TestPipeline final : public quarn::Object, public IPipeline
{
public:
    bool get_isDisposed() override { return false; }
    void Render(OmbraEngine::Experimental::Rendering::ScriptableRenderContext context,
                quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras) override
    {
        // The managed context carries the native one as a plain pointer. The leading :: picks the
        // native class, since the using directive above brings in a managed class of the same
        // name.
        auto* native = static_cast<::ScriptableRenderContext*>(context.m_Ptr);
        // A missing array is written as -1, which keeps it apart from an empty one, written as 0.
        std::string call = "render, cameras " + std::to_string(cameras ? cameras->Length() : -1);
        if (native != nullptr)
        {
            // The page count and the command capacity show the state in which the context arrives:
            // a new one has its first page and its reserved commands.
            call += ", pages " + std::to_string(native->GetPageAllocator().GetPageCount());
            call += ", commands " + std::to_string(native->GetCommands().capacity());
        }
        for (std::int32_t i = 0; cameras && i < cameras->Length(); ++i)
            call += (*cameras)[i] ? ", camera" : ", null";
        g_Calls.push_back(call);
    }
    QUARN_CLASS("CommandBufferTests", TestPipeline, quarn::Object) { QUARN_IMPLEMENTS(IPipeline); }
};

// Makes a new pipeline on each request and keeps no reference to it, so there is nothing for
// ReleasePipelines to let go.
class TestPipelineAsset final : public OmbraEngine::ScriptableObject, public IPipelineAsset
{
public:
    void ReleasePipelines() override {}
    quarn::Ref<quarn::Object> CreatePipeline() override { return quarn::New<TestPipeline>(); }
    QUARN_CLASS("CommandBufferTests", TestPipelineAsset, OmbraEngine::ScriptableObject)
    {
        QUARN_IMPLEMENTS(IPipelineAsset);
    }
};

class ScriptablePipeline : public mesh_test_support::MeshScriptingFixture
{
protected:
    void SetUp() override
    {
        MeshScriptingFixture::SetUp();
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        SetGameManager(ManagerIndex::GraphicsSettings, settings);
        // The manager's state is static, so a pipeline from an earlier test could otherwise still
        // be current here.
        RenderPipelineManager::CleanupRenderPipeline();
        g_Calls.clear();
    }
    void TearDown() override
    {
        // The pipeline is a managed object, so it is let go while scripting is still running,
        // before the base fixture's TearDown.
        RenderPipelineManager::CleanupRenderPipeline();
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        MeshScriptingFixture::TearDown();
    }

    GraphicsSettings* settings = nullptr;
};

TEST_F(ScriptablePipeline, ThePipelineRendersTheCamerasWithAFreshContext)
{
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "no pipeline set";
    auto asset = OmbraEngine::ScriptableObject::CreateInstance(quarn::TypeOf<TestPipelineAsset>());
    ASSERT_TRUE(asset);
    // The settings name the asset by instance ID only; the local reference keeps it alive for the
    // length of the test.
    settings->m_CustomRenderPipeline.instanceID = asset->GetInstanceID();
    EXPECT_TRUE(IsScriptableRenderPipelineActive());

    // Null cameras keep their places in the managed array: two go in and two nulls come out. An
    // empty list still reaches the pipeline as a call with an array of length 0.
    Object* cameras[] = {nullptr, nullptr};
    RenderCamerasWithScriptablePipeline(cameras);
    RenderCamerasWithScriptablePipeline({});
    // Both lines show 1 page and 128 commands, so nothing carries over from the first context to
    // the second. The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ((std::vector<std::string>{"render, cameras 2, pages 1, commands 128, null, null",
                                        "render, cameras 0, pages 1, commands 128"}),
              g_Calls);
}

TEST_F(ScriptablePipeline, APipelineThatNoLongerExistsIsPassedAsNull)
{
    settings->m_CustomRenderPipeline.instanceID = 123456;  // names nothing
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    ReportCapture reports;
    // This calls the entry directly even though the pipeline is inactive, so the path with a null
    // asset is really taken.
    RenderCamerasWithScriptablePipeline({});
    EXPECT_TRUE(g_Calls.empty()) << "the manager renders nothing without an asset";
}

// Unlike the fixture above, this one runs without scripting, which the first test asserts before
// relying on it.
class ScriptableRenderContextStorage : public command_buffer_test::CommandBufferTest
{
};

TEST_F(ScriptableRenderContextStorage, InactiveBeforeScriptingStarts)
{
    ASSERT_EQ(nullptr, GetQuarnManagerPtr());
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    RenderCamerasWithScriptablePipeline({});  // nothing to call
}

TEST_F(ScriptableRenderContextStorage, TemporariesGoBackToThePoolAndPagesAreLimited)
{
    // The pool outlives the context in the inner scope, so its count can still be read once the
    // context is gone.
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    {
        ::ScriptableRenderContext context;
        EXPECT_EQ(1, context.GetPageAllocator().GetPageCount());
        EXPECT_EQ(::ScriptableRenderContext::kReservedCommands, context.GetCommands().capacity());
        // Each entry pairs an ID with a texture taken from the pool; listing it here makes the
        // context responsible for giving it back.
        context.GetTempRTs().push_back({1, pool.GetTempBuffer(RenderTextureDesc())});
        context.GetTempRTs().push_back({2, pool.GetTempBuffer(RenderTextureDesc())});
        EXPECT_EQ(2u, pool.GetTakenCount());

        // Small pages: the limit is on their number.
        for (int page = 1; page < PageAllocator::kMaxPages; ++page)
            ASSERT_NE(nullptr, context.GetPageAllocator().AllocatePage(16));
        // The page from the constructor and the kMaxPages - 1 pages from the loop use up the
        // limit, so the next request returns null. The capture starts only now, so the single
        // report belongs to that refusal.
        ReportCapture reports;
        EXPECT_EQ(nullptr, context.GetPageAllocator().AllocatePage(16));
        ASSERT_EQ(1u, reports.Reports().size());
        EXPECT_EQ("ScriptableRenderContext Page Allocator out of memory. Maximum allowed memory: 256.0 MB",
                  reports.Messages()[0]);
    }
    // Nothing in the test released the two textures; the context's destructor did, taking the
    // count from 2 to 0.
    EXPECT_EQ(0u, pool.GetTakenCount());
}

}  // namespace scriptable_render_context_tests

QUARN_DEFINE(scriptable_render_context_tests::TestPipeline);
QUARN_DEFINE(scriptable_render_context_tests::TestPipelineAsset);
