// The object batcher: which renderers share a batch call, when the per-object
// trackers flush it, the join test's break reasons and the values the
// trackers write into the device's built-in block.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace object_batcher_tests
{
using namespace render_loop_test;

// Gives each test an opaque shader with a material, and one batcher at a time that draws on the
// traced device, whose draw log and built-in values the tests read back.
class ObjectBatcherTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        shader = AddShader({"Opaque"});
        material = AddMaterial(shader);
    }

    ShaderLab::Pass& PassOf(Shader* of) { return *of->GetShaderLabShader()->GetSubShader(0).GetPass(0); }

    // A batcher over `nodes` with the pass of `of` applied.
    ObjectBatcher& Begin(Shader* of = nullptr)
    {
        // Without an argument the fixture's own opaque shader is used.
        of = of != nullptr ? of : shader;
        // Replaces the batcher of an earlier Begin, so references and trackers made from that one
        // must not be used again. It takes the address of the nodes, which is why the tests call
        // SetRenderers before Begin.
        m_Batcher.emplace(traced, nodes.data(), true, false);
        m_Batcher->ApplyShaderPass(GetShaderPassState(), *AddMaterial(of), of, PassOf(of), 0, 0, false);
        return *m_Batcher;
    }

    // Reads what the device holds now; a tracker's next write replaces it, so a test that needs an
    // older value has to copy it.
    const Vector4f& Builtin(const FastPropertyName& name)
    {
        return traced.GetBuiltinParamValues().GetVector(BuiltinIndexOf(name));
    }

    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;

private:
    // Optional so that a test can build a fresh batcher for each of its rows.
    std::optional<ObjectBatcher> m_Batcher;
};

TEST_F(ObjectBatcherTest, BatchableRenderersShareOneBatchCall)
{
    // Only renderer 2 has its batching flags cleared. Renderer 3 could batch, but it cannot join
    // the draw of renderer 2 and so ends up alone as well.
    SetRenderers({{}, {}, {.batchingFlags = 0}, {}});
    ObjectBatcher& batcher = Begin();
    // A result of -1 would make the batcher drop every Add, and the log would be empty for the
    // wrong reason.
    ASSERT_NE(batcher.GetPassResult(), -1);
    for (std::uint32_t i = 0; i < 4; ++i)
        batcher.Add(i, i);
    batcher.End();
    // A renderer that cannot join draws alone, after the batch before it.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"DrawBatch(0:0,1:1)", "Draw(2:2)", "Draw(3:3)"}));
}

TEST_F(ObjectBatcherTest, EveryLightmappedRendererFlushesFirst)
{
    // The first two share a lightmap index and differ in scale and offset.
    SetRenderers({{.lightmapIndex = 0, .lightmapST = {2, 2, 0.5f, 0.5f}},
                  {.lightmapIndex = 0, .lightmapST = {3, 3, 0, 0}},
                  {},
                  {}});
    ObjectBatcher& batcher = Begin();
    LightmapScaleOffsetState lightmaps(batcher);
    std::vector<Vector4f> written;
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        // Apply comes before Add: a changed value has to flush the renderers already waiting,
        // which must still be drawn with the old one.
        lightmaps.Apply(nodes[i]);
        written.push_back(Builtin(g_RenderLoopPropertyIds.perObject.lightmapST));
        batcher.Add(i, 0);
    }
    batcher.End();
    // Two lightmapped renderers never share a batch; the defaults are written
    // once for the two that follow without lightmaps.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"Draw(0:0)", "Draw(1:0)", "DrawBatch(2:0,3:0)"}));
    EXPECT_EQ(written[0], Vector4f(2, 2, 0.5f, 0.5f));
    EXPECT_EQ(written[1], Vector4f(3, 3, 0, 0));
    EXPECT_EQ(written[3], Vector4f(1, 1, 0, 0));
    // Each change reaches the program in use before the next draw: the
    // values of both lightmapped renderers and the defaults once.
    EXPECT_EQ(TraceOf({"SetShaderPropertiesCopied"}).size(), 3u);
}

TEST_F(ObjectBatcherTest, LODFadeFlushesOnlyWhenItsSixteenthChanges)
{
    struct Case
    {
        const char* name;
        float first, second;
        bool joins;
    };
    // Positive fades compare by whole sixteenths: 0.5, 0.53 and 0.57 are 8, 8.48 and 9.12
    // sixteenths, so only the last leaves step 8. Negative fades compare by value within 1e-6, so
    // -0.51 breaks the batch although it lies in the same sixteenth as -0.5.
    const Case cases[] = {
        {"0.5 then 0.53: the same sixteenth", 0.5f, 0.53f, true},
        {"0.5 then 0.57", 0.5f, 0.57f, false},
        {"zero twice", 0.0f, 0.0f, true},
        {"negative within 1e-6", -0.5f, -0.5000005f, true},
        {"negative further apart", -0.5f, -0.51f, false},
        {"sign changes", 0.5f, -0.5f, false},
    };
    for (const Case& c : cases)
    {
        DrawLog().clear();
        SetRenderers({{.lodFade = c.first}, {.lodFade = c.second}});
        ObjectBatcher& batcher = Begin();
        // A new tracker for each row, so that no fade is carried over from the row before.
        LODFadeState fade(batcher);
        fade.Apply(c.first);
        batcher.Add(0, 0);
        fade.Apply(c.second);
        batcher.Add(1, 0);
        batcher.End();
        const std::vector<std::string> expected = c.joins ? std::vector<std::string>{"DrawBatch(0:0,1:0)"}
                                                          : std::vector<std::string>{"Draw(0:0)", "Draw(1:0)"};
        EXPECT_EQ(DrawLog(), expected) << c.name;
    }
    SetRenderers({{}});
    ObjectBatcher& batcher = Begin();
    LODFadeState fade(batcher);
    fade.Apply(-0.7f);
    // The fade is written without its sign, followed by its whole sixteenths: 0.7 * 16 = 11.2
    // gives 11.
    EXPECT_EQ(Builtin(g_RenderLoopPropertyIds.perObject.lodFade), Vector4f(0.7f, 11 * 0.0625f, 0, 0));
}

TEST_F(ObjectBatcherTest, AnUnusablePassDropsEveryAddUntilTheNextPass)
{
    SetRenderers({{}, {}});
    ObjectBatcher& batcher = Begin();
    ShaderPassState& state = GetShaderPassState();
    // A grab pass applies nothing here: its result is -1.
    auto* grab = new ShaderLab::Pass(ShaderLab::kPassKindGrab);
    EXPECT_EQ(batcher.ApplyShaderPass(state, *material, shader, *grab, 0, 0, false), -1);
    // Drops the reference that came with new; the Adds below are ignored because of the -1 result,
    // not because of this pass object.
    grab->Release();
    batcher.Add(0, 0);
    batcher.Add(1, 0);
    batcher.Flush();
    EXPECT_TRUE(DrawLog().empty());
    batcher.ApplyShaderPass(state, *material, shader, PassOf(shader), 0, 0, false);
    batcher.Add(1, 0);
    batcher.End();
    // Renderer 1 appears once and renderer 0 not at all: the dropped Adds were not kept for the
    // next usable pass.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"Draw(1:0)"}));
}

TEST_F(ObjectBatcherTest, TheShadersBatchingMode)
{
    struct Case
    {
        const char* name;
        const char* tag;
        float fade;
        std::vector<std::string> draws;
    };
    // No LODFadeState is used here; the fade is read from the renderers themselves. The first row
    // shows that fading alone does not prevent a batch when the shader allows batching.
    const Case cases[] = {
        {"allowed", nullptr, 0.5f, {"DrawBatch(0:0,1:0)"}},
        {"disabled", "True", 0.0f, {"Draw(0:0)", "Draw(1:0)"}},
        {"disabled while fading, fade 0 joins", "LODFading", 0.0f, {"DrawBatch(0:0,1:0)"}},
        {"disabled while fading, fading", "LODFading", 0.5f, {"Draw(0:0)", "Draw(1:0)"}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        DrawLog().clear();
        // Numbered so that each row's shader has a name of its own.
        const std::string name = "Batching" + std::to_string(index++);
        Shader* mode = AddShader({.name = name.c_str(), .disableBatching = c.tag});
        SetRenderers({{.lodFade = c.fade}, {.lodFade = c.fade}});
        ObjectBatcher& batcher = Begin(mode);
        batcher.Add(0, 0);
        batcher.Add(1, 0);
        batcher.End();
        EXPECT_EQ(DrawLog(), c.draws) << c.name;
    }
}

TEST_F(ObjectBatcherTest, CanJoinCurrentBatchReasons)
{
    SetRenderers({{.batchValue = 5}, {.batchValue = 6}});
    ObjectBatcher& batcher = Begin();
    // The batcher's state is set by hand and nothing is drawn, so each call below tests a single
    // reason. The steps build on one another and their order matters.
    batcher.batchValue = 5;
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[0], 0), kBatchJoins);
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[1], 0), kBatchBreakDifferentBatchValue);
    // An instanced pass: another request mode breaks first.
    batcher.instancingFlags = kBatcherInstanced | (1 << kBatcherInstancingRequestShift);
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[0], 0), kBatchBreakInstancingMode);
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[0], 2), kBatchJoins);
    // With a layout, property blocks decide: the same id joins only while it fits.
    batcher.instancingActive = true;
    batcher.propertyBlockID = 0;
    batcher.instancingFlags |= kBatcherPropertyBlockFits;
    // Renderer 1 has batch value 6 against the batcher's 5 and still joins: the batch value no
    // longer decides here.
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[1], 2), kBatchJoins);
    batcher.instancingFlags &= ~kBatcherPropertyBlockFits;
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[1], 2), kBatchBreakPropertyBlockMismatch);
    // A new id is recorded; it cannot join a batch that did not fit before.
    nodes[1].propertyBlockID = 9;
    EXPECT_EQ(CanJoinCurrentBatch(batcher, nodes[1], 2), kBatchBreakPropertyBlockMismatch);
    // The join test changes the batcher even when it refuses: the id 9 is stored together with the
    // mismatch.
    EXPECT_EQ(batcher.propertyBlockID, 9u);
}

TEST_F(ObjectBatcherTest, MirroredTransformsFlipTheWorldTransformSign)
{
    // The sign is in w, and SetMirrored writes it straight to the device, so no batcher is begun.
    const FastPropertyName& params = g_RenderLoopPropertyIds.perObject.worldTransformParams;
    ObjectBatcher::SetMirrored(traced, true);
    EXPECT_EQ(Builtin(params).w, -1.0f);
    ObjectBatcher::SetMirrored(traced, false);
    EXPECT_EQ(Builtin(params).w, 1.0f);
}

TEST_F(ObjectBatcherTest, AProxyVolumeIndexOutsideTheListSelectsTheDefaultRecord)
{
    SetRenderers({{}, {}, {}});
    ObjectBatcher& batcher = Begin();
    ProbeVolumeState volumes(batcher);
    ProbeVolumeRecord record;
    record.used = true;
    record.parameter = 3.0f;
    // Centre and half extents: the minimum is (1 - 2, 1 - 4, 1 - 5) = (-1, -3, -4), and the
    // inverse size is (1/4, 1/8, 1/10).
    record.bounds = AABB({1, 1, 1}, {2, 4, 5});
    const PerObjectPropertyIds& ids = g_RenderLoopPropertyIds.perObject;
    volumes.Apply(0, &record, 1);
    EXPECT_EQ(Builtin(ids.probeVolumeParams), Vector4f(1, 1, 3, 0));
    EXPECT_EQ(Builtin(ids.probeVolumeSizeInv), Vector4f(0.25f, 0.125f, 0.1f, 0));
    EXPECT_EQ(Builtin(ids.probeVolumeMin), Vector4f(-1, -3, -4, 0));
    batcher.Add(0, 0);
    // Index 7 names no record: the default one, after the batch is drawn.
    volumes.Apply(7, &record, 1);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"Draw(0:0)"}));
    // x is 0 for the default record and 1 for a used one; z held the record's parameter, 3, and is
    // back to 1.
    EXPECT_EQ(Builtin(ids.probeVolumeParams), Vector4f(0, 1, 1, 0));
    EXPECT_EQ(Builtin(ids.probeVolumeSizeInv), Vector4f(1, 1, 1, 0));
    EXPECT_TRUE(std::isinf(Builtin(ids.probeVolumeMin).x));
    batcher.Add(1, 0);
    // The same selection again changes nothing and draws nothing.
    volumes.Apply(-1, &record, 1);
    // Index -1 is outside the list just as 7 was, so renderer 2 joins renderer 1 in one batch.
    batcher.Add(2, 0);
    batcher.End();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"Draw(0:0)", "DrawBatch(1:0,2:0)"}));
}

TEST_F(ObjectBatcherTest, ReflectionProbesStartFromTheEmptyRecord)
{
    SetRenderers({{}});
    ObjectBatcher& batcher = Begin();
    ReflectionProbeState probes(batcher);
    const PerObjectPropertyIds& ids = g_RenderLoopPropertyIds.perObject;
    // Read before any Apply, so these values come from constructing the tracker.
    EXPECT_EQ(Builtin(ids.specCube0BoxMax).w, 1.0f);
    EXPECT_EQ(Builtin(ids.specCube1BoxMin).w, 1.0f);
    ReflectionProbeRecord record;
    record.box0 = AABB({0, 0, 0}, {1, 2, 3});
    record.blend = 0.25f;
    probes.Apply(record);
    // The blend travels in the w of the first box's minimum, next to centre minus extents.
    EXPECT_EQ(Builtin(ids.specCube0BoxMin), Vector4f(-1, -2, -3, 0.25f));
    EXPECT_EQ(Builtin(ids.specCube0BoxMax), Vector4f(1, 2, 3, 1));
}
}  // namespace object_batcher_tests
