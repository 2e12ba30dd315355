// The motion-vector pass: which renderers get a record, how records are
// ordered and split into parts, and on the recording device which passes a
// camera render applies and draws with (the camera's quad, then the objects)
// and when the pass stays off.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Passes/MotionVectorRenderLoop.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace motion_vector_tests
{
using namespace render_loop_test;

std::uint32_t MotionFlags(int mode, bool ownData = false)
{
    return (std::uint32_t(mode) << kRendererMotionVectorsShift) | (ownData ? kRendererOwnMotionDataBit : 0u);
}

TEST(MotionVectorRecords, WhoGetsARecord)
{
    struct Row
    {
        const char* name;
        int mode;
        bool ownData;
        bool shaderHasMotionPass;
        float moved;
        bool expected;
    };
    const Row rows[] = {
        {"camera motion only, moved", 0, true, true, 1.0f, false},
        {"per object, moved", 1, false, false, 0.5f, true},
        {"per object, still", 1, false, false, 0.0f, false},
        {"per object, moved within the tolerance", 1, false, false, 1e-6f, false},
        {"per object, still, own motion data", 1, true, false, 0.0f, true},
        {"per object, still, shader with a motion pass", 1, false, true, 0.0f, true},
        {"forced no motion, still", 2, false, false, 0.0f, true},
    };
    for (const Row& row : rows)
    {
        VisibleRenderer renderer;
        renderer.settings.rendererFlags = MotionFlags(row.mode, row.ownData);
        renderer.worldMatrix.SetTranslate(Vector3f(row.moved, 0, 0));
        EXPECT_EQ(NeedsMotionVectorRecord(renderer, row.shaderHasMotionPass), row.expected) << row.name;
    }
}

TEST(MotionVectorRecords, PartsHoldAtLeast128Records)
{
    struct Row
    {
        int records;
        int workers;
        int perPart;
    };
    for (Row row : {Row{0, 0, 128}, Row{1000, 1, 1001}, Row{1000, 4, 251}, Row{300, 4, 128}, Row{1000, 0, 1001}})
        EXPECT_EQ(CalculateMotionVectorPartSize(row.records, row.workers), row.perPart)
            << row.records << " records, " << row.workers << " workers";
}

// Records follow their draw items: sort group, queue, the top byte of the
// distance (40, 50 and 100 share it; 1 does not), then larger static-batch words, distances and tie values
// first, then the item index.
TEST(MotionVectorRecords, TheOrderOfTheirDrawItems)
{
    std::vector<VisibleRenderer> renderers(2);
    renderers[1].tieValue = 9;
    RenderLoopContext* context = OMBRA_NEW(RenderLoopContext, kMemTempJobAlloc)();
    context->renderers = renderers.data();
    context->rendererCount = 2;
    auto* loop = OMBRA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(*context, nullptr);
    const auto item = [](std::int32_t group, std::int16_t queue, float distance, std::uint32_t batchWord,
                         std::uint32_t renderer) {
        DrawItem d;
        d.sortGroup = group;
        d.renderQueue = queue;
        d.sortDistance = distance;
        d.staticBatchWord = batchWord;
        d.rendererIndex = renderer;
        return d;
    };
    // In the expected order.
    const DrawItem items[] = {item(0, 2000, 1.0f, 0, 0),  item(0, 2000, 50.0f, 5, 0), item(0, 2000, 100.0f, 0, 0),
                              item(0, 2000, 50.0f, 0, 0), item(0, 2000, 40.0f, 0, 1), item(0, 2000, 40.0f, 0, 0),
                              item(0, 2450, 0.5f, 0, 0),  item(1, 1000, 0.5f, 0, 0)};
    for (const DrawItem& d : items)
        loop->items.push_back(d);
    MotionVectorRecord a, b;
    for (int i = 0; i + 1 < int(std::size(items)); ++i)
    {
        a.itemIndex = i;
        b.itemIndex = i + 1;
        EXPECT_TRUE(CompareMotionVectorRecords(*loop, a, b)) << i;
        EXPECT_FALSE(CompareMotionVectorRecords(*loop, b, a)) << i;
    }
    a.itemIndex = b.itemIndex = 3;
    EXPECT_FALSE(CompareMotionVectorRecords(*loop, a, b));
    ReleaseSharedObject(loop, kMemTempJobAlloc);
    ReleaseSharedObject(context, kMemTempJobAlloc);
}

class MotionVectorPass : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_OwnsQueue = GetJobQueue() == nullptr;
        if (m_OwnsQueue)
            CreateMainJobQueue("Motion Vector Jobs", "Motion Vector Worker", 2);
        GetGraphicsCaps().supportsRenderTextureFormat[int(RenderTextureFormat::RGHalf)] = true;
        settings = Make<GraphicsSettings>();
        SetGameManager(ManagerIndex::GraphicsSettings, settings);
        camera = Make<Camera>();
        camera->Reset();  // the whole screen
        camera->SetDepthTextureMode(kCameraDepthTexture | kCameraMotionVectors);
    }
    void TearDown() override
    {
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        RenderLoopTest::TearDown();
        if (m_OwnsQueue)
            DestroyMainJobQueue();
    }

    // A motion-vector shader of `passCount` passes "MV:<index>"; the pass
    // at `motionPass` has the motion-vector light mode (-1: none).
    Shader* MotionShader(int passCount, int motionPass)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
        {
            SerializedPass pass = NormalPass("", "MV:" + std::to_string(i));
            if (i == motionPass)
                pass.m_State.m_Tags.tags.Set(ShaderTag::GetID("LightMode"), ShaderTag::GetID("MotionVectors"));
            passes.push_back(std::move(pass));
        }
        Shader* shader = MakeShader(Named("Hidden/MotionVectorsTest", {SubShaderOf(std::move(passes))}));
        settings->m_MotionVectors.m_Shader.instanceID = shader->GetInstanceID();
        return shader;
    }

    // Renders the pass over renderers of the given motion modes (moved ones
    // have a previous matrix one unit to the side); the passes it applied,
    // and the draws the renderers were asked for.
    std::vector<std::string> Render(const std::vector<std::pair<int, bool>>& renderers)
    {
        Shader* opaque = AddShader({"Opaque", "Geometry"});
        SharedMaterialData* material = AddMaterial(opaque);
        std::vector<RendererRow> rows;
        for (std::size_t i = 0; i < renderers.size(); ++i)
            rows.push_back(
                {.center = {float(i), 0, 5}, .slots = {{material}}, .rendererFlags = MotionFlags(renderers[i].first)});
        SetRenderers(rows);
        for (std::size_t i = 0; i < renderers.size(); ++i)
        {
            nodes[i].prevWorldMatrix = nodes[i].worldMatrix;
            if (renderers[i].second)
                nodes[i].prevWorldMatrix.SetTranslate(Vector3f(float(i) - 1.0f, 0, 5));
        }
        RenderLoopContext& context = MakeContext({});
        context.camera = camera;
        BuildDrawItems(context);
        traced.ClearLog();
        {
            SingleCameraStackScope current(*camera);
            RenderMotionVectors(context);
        }
        return TraceOf({"Apply"});
    }

    static bool IsTexturePublished()
    {
        return GetShaderPassState().properties.HasProperty(
            g_RenderLoopPropertyIds.motionVectors.cameraMotionVectorsTexture.index);
    }

    GraphicsSettings* settings = nullptr;
    Camera* camera = nullptr;
    bool m_OwnsQueue = false;
};

// Drawn to the screen: the camera's quad with pass 2 (own depth), then the
// moved per-object renderer and the forced one with the motion pass, sorted
// by their draw items; the still and the camera-only ones get nothing.
TEST_F(MotionVectorPass, TheCameraQuadThenTheObjectsThatMoveOrAreForced)
{
    MotionShader(3, 0);
    const std::vector<std::string> applied = Render({{kMotionVectorsCameraOnly, true},
                                                     {kMotionVectorsPerObject, true},
                                                     {kMotionVectorsPerObject, false},
                                                     {kMotionVectorsForceNoMotion, false}});
    EXPECT_EQ(applied, (std::vector<std::string>{"Apply(vertex:MV:2)", "Apply(vertex:MV:0)", "Apply(vertex:MV:0)"}));
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"Draw(1:0)", "Draw(3:0)"}));
    EXPECT_TRUE(IsTexturePublished());
}

TEST_F(MotionVectorPass, WithoutObjectsTheCameraQuadIsStillDrawn)
{
    MotionShader(3, 0);
    EXPECT_EQ(Render({}), (std::vector<std::string>{"Apply(vertex:MV:2)"}));
    EXPECT_TRUE(DrawLog().empty());
    EXPECT_TRUE(IsTexturePublished());
}

// A target texture without multisampling lends its depth: pass 1.
TEST_F(MotionVectorPass, ASingleSampledTargetUsesPassOne)
{
    MotionShader(3, 0);
    RenderTexture* target = MakeRenderTexture(64, 48, 1);
    target->SetDepthFormat(2);  // 24 bits
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    EXPECT_EQ(Render({}), (std::vector<std::string>{"Apply(vertex:MV:1)"}));
    RenderTexture::SetActive(nullptr);
}

TEST_F(MotionVectorPass, ThePassStaysOff)
{
    struct Row
    {
        const char* name;
        std::uint32_t depthTextureMode;
        int passCount;
        int motionPass;
    };
    const Row rows[] = {
        {"motion vectors without the depth texture", kCameraMotionVectors, 3, 0},
        {"only the depth texture", kCameraDepthTexture, 3, 0},
        {"two passes", kCameraDepthTexture | kCameraMotionVectors, 2, 0},
        {"no motion-vector pass", kCameraDepthTexture | kCameraMotionVectors, 3, -1},
    };
    for (const Row& row : rows)
    {
        camera->SetDepthTextureMode(row.depthTextureMode);
        MotionShader(row.passCount, row.motionPass);
        EXPECT_TRUE(Render({{kMotionVectorsForceNoMotion, false}}).empty()) << row.name;
        EXPECT_TRUE(DrawLog().empty()) << row.name;
    }
}
}  // namespace motion_vector_tests
