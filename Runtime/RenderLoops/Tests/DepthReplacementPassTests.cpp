// The depth and replacement passes over the recording device: which material
// slots each pass draws and with which pass, the entry keys and orders, how
// the entries are cut into parts, and the depth textures of the forward path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/Passes/DepthReplacementPasses.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace depth_replacement_pass_tests
{
using namespace render_loop_test;

class DepthReplacementPassTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // The camera at the origin looking along +z.
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        traced.SetViewMatrix(flipZ);
        caster = AddMaterial(MakeShader(Named("Caster", {TaggedSubShader("Opaque", true, "Caster")})));
        noCaster = AddMaterial(MakeShader(Named("NoCaster", {TaggedSubShader("Opaque", false, "NoCaster")})));
        replacement = MakeShader(Named("Replacement", {TaggedSubShader("Opaque", false, "Replace", 2)}));
    }

    // One sub-shader with the "RenderType" tag: a forward pass "<name>:0" (and
    // more: "<name>:1", ...), and a shadow-caster pass "<name>:caster" when
    // asked for.
    static SerializedSubShader TaggedSubShader(const char* renderType, bool withCaster, const char* name,
                                               int passCount = 1)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(NormalPass("", std::string(name) + ":" + std::to_string(i)));
        if (withCaster)
        {
            SerializedPass pass = NormalPass("", std::string(name) + ":caster");
            pass.m_State.m_Tags.tags.Set(ShaderTag::GetID("LIGHTMODE"), ShaderTag::GetID("SHADOWCASTER"));
            passes.push_back(pass);
        }
        SerializedSubShader subShader = SubShaderOf(std::move(passes));
        subShader.m_Tags.tags.Set(ShaderTag::GetID("RenderType"), ShaderTag::GetID(renderType));
        return subShader;
    }

    VisibleRendererSpan Visible() { return VisibleRendererSpan{nullptr, nodes.data(), std::uint32_t(nodes.size())}; }

    // The applied passes and the draws, in order.
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> drawn = TraceOf({"Apply"});
        drawn.insert(drawn.end(), DrawLog().begin(), DrawLog().end());
        return drawn;
    }

    SharedMaterialData* caster = nullptr;
    SharedMaterialData* noCaster = nullptr;
    Shader* replacement = nullptr;
};

// Whether each batch call was allowed to merge its items.
std::vector<bool> g_BatchMerges;

void RecordBatchMerge(const RenderNode* nodes, const RenderNodeBatchItem* items, std::uint32_t count,
                      const RenderNodeDrawArgs& args)
{
    g_BatchMerges.push_back(args.dynamicBatching);
    RecordDrawBatch(nodes, items, count, args);
}

TEST_F(DepthReplacementPassTest, DepthPassDrawsTheCasterPassOfOpaqueSlotsOnly)
{
    struct Case
    {
        const char* name;
        std::uint32_t passFlags;
        bool merges;
    };
    const Case cases[] = {
        {"batching allowed", 0, true},
        {"pass flag 0 turns dynamic batching off", kDepthPassNoDynamicBatching, false},
    };
    for (const Case& c : cases)
    {
        DrawLog().clear();
        g_BatchMerges.clear();
        traced.ClearLog();
        SetRenderers({
            {.center = {0, 0, 10}, .slots = {{caster}}},
            {.center = {0, 0, 5}, .slots = {{caster, 2501}}},                   // transparent queue: left out
            {.center = {0, 0, 6}, .slots = {{noCaster}}},                       // no caster pass: left out
            {.center = {0, 0, 4}, .slots = {{caster}}, .rendererFlags = 0xC0},  // shadows only: left out
            {.center = {0, 0, 3}, .slots = {{caster, 2500}}},
        });
        for (RenderNode& node : nodes)
            node.drawBatch = &RecordBatchMerge;
        RenderDepthPassForAll(Visible(), ReplacementRecord{}, c.passFlags, GetShaderPassState());
        // Near to far, under one pass.
        EXPECT_EQ(DrawLog(), std::vector<std::string>{"DrawBatch(4:0,0:0)"}) << c.name;
        EXPECT_EQ(g_BatchMerges, std::vector<bool>{c.merges}) << c.name;
        EXPECT_EQ(TraceOf({"Apply"}), std::vector<std::string>{"Apply(vertex:Caster:caster)"}) << c.name;
    }
}

// From a draw list the item's sort distance orders the entries; the depth
// pass still leaves out queue 2501, the replacement pass draws it.
TEST_F(DepthReplacementPassTest, PassesFromADrawList)
{
    SetRenderers({
        {.center = {0, 0, 10}, .slots = {{caster}}},
        {.center = {0, 0, 5}, .slots = {{caster, 2501}}},
    });
    dynamic_array<DrawItem> items(kMemTempAlloc);
    const float distances[] = {1.0f, 2.0f};
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        DrawItem item;
        item.rendererIndex = i;
        item.materialSlot = 0;
        item.sortDistance = distances[i];
        items.push_back(item);
    }
    RenderDepthPassForList(items, Visible(), ReplacementRecord{}, 0, GetShaderPassState());
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"Draw(0:0)"});

    DrawLog().clear();
    RenderReplacementPassForList(items, Visible(), ReplacementRecord{replacement, ShaderTag::GetID("RenderType")},
                                 GetShaderPassState());
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"Draw(0:0)", "Draw(0:0)", "Draw(1:0)", "Draw(1:0)"}));

    // Nothing to draw without items or without a replacement shader.
    DrawLog().clear();
    RenderDepthPassForList(dynamic_array<DrawItem>(kMemTempAlloc), Visible(), ReplacementRecord{}, 0,
                           GetShaderPassState());
    RenderReplacementPassForList(items, Visible(), ReplacementRecord{}, GetShaderPassState());
    EXPECT_TRUE(DrawLog().empty());
}

TEST_F(DepthReplacementPassTest, ForwardPathHasNoDepthTexturesToUpdate)
{
    SetRenderers({{.center = {0, 0, 10}, .slots = {{caster}}}});
    RenderLoopContext& context = MakeContext({});
    BuildDrawItems(context);
    ASSERT_FALSE(context.opaqueItems.empty());
    traced.ClearLog();
    UpdateCameraDepthTextures(context, nullptr, nullptr, context.opaqueItems, false, false, false,
                              GetShaderPassState());
    EXPECT_TRUE(DrawLog().empty());
    EXPECT_TRUE(traced.GetLog().empty());
}

TEST_F(DepthReplacementPassTest, ReplacementPassDrawsEveryPassOfTheTaggedSubShader)
{
    SharedMaterialData* glass =
        AddMaterial(MakeShader(Named("Glass", {TaggedSubShader("Transparent", false, "Glass")})));
    SetRenderers({
        {.center = {0, 0, 10}, .slots = {{caster}}},
        {.center = {0, 0, 5}, .slots = {{caster, 2501}}},  // no queue limit
        {.center = {0, 0, 6}, .slots = {{noCaster}}},
        {.center = {0, 0, 2}, .slots = {{glass}}},  // the replacement has no "Transparent" sub-shader
        {.center = {0, 0, 1}},                      // no material slots
    });
    RenderReplacementPassForAll(Visible(), replacement, "RenderType", GetShaderPassState());
    // Near to far, one renderer at a time with each pass of the replacement.
    EXPECT_EQ(DrawLog(),
              (std::vector<std::string>{"Draw(1:0)", "Draw(1:0)", "Draw(2:0)", "Draw(2:0)", "Draw(0:0)", "Draw(0:0)"}));
    EXPECT_EQ(TraceOf({"Apply"}), (std::vector<std::string>{"Apply(vertex:Replace:0)", "Apply(vertex:Replace:1)",
                                                            "Apply(vertex:Replace:0)", "Apply(vertex:Replace:1)",
                                                            "Apply(vertex:Replace:0)", "Apply(vertex:Replace:1)"}));
}

// --- Keys, orders and parts ------------------------------------------------------------------------

TEST(DepthPassEntries, KeyLayout)
{
    VisibleRenderer renderer;
    renderer.staticBatchIndex = 0x12345;
    renderer.settings.firstSubMesh = 0x1AB;
    renderer.settings.subMeshCount = 2;  // in a static batch
    const std::uint64_t key = MakeDepthEntryKey(renderer, 0x1F6, -2.0f, 0x103);
    const std::uint64_t expected = 0x2345ull                     // bits 0-15: static-batch index
                                   | 0xABull << 16               // 16-23: first sub-mesh
                                   | 0xFBull << 24               // 24-31: batch value / 2
                                   | std::uint64_t(0x300) << 32  // 32-41: -2.0f is 0xC0000000
                                   | 0x2345ull << 42             // 42-55: static-batch index
                                   | 0x03ull << 56;              // 56-63: sub-shader
    EXPECT_EQ(key, expected);

    renderer.settings.subMeshCount = 0;  // outside a static batch: all ones
    EXPECT_EQ(MakeDepthEntryKey(renderer, 0x1F6, -2.0f, 0x103) >> 42 & 0x3FFF, 0x3FFFu);
}

TEST(DepthPassEntries, Orders)
{
    const auto depth = [](std::uint64_t key, std::int32_t slot) {
        DepthEntry entry;
        entry.key = key;
        entry.materialSlot = slot;
        return entry;
    };
    const auto replacement = [](std::uint32_t group, std::uint64_t key, std::uint16_t tie) {
        ReplacementEntry entry;
        entry.sortGroup = group;
        entry.key = key;
        entry.tieValue = tie;
        return entry;
    };
    // Depth: key as an unsigned number, then the slot.
    EXPECT_TRUE(DepthEntryLess(depth(1, 9), depth(2, 0)));
    EXPECT_TRUE(DepthEntryLess(depth(0x7FFFFFFFFFFFFFFFull, 0), depth(0x8000000000000000ull, 0)));
    EXPECT_TRUE(DepthEntryLess(depth(5, -1), depth(5, 0)));
    EXPECT_FALSE(DepthEntryLess(depth(5, 0), depth(5, 0)));
    // Replacement: sort group, key, then the larger tie value first.
    EXPECT_TRUE(ReplacementEntryLess(replacement(1, 9, 0), replacement(2, 0, 0)));
    EXPECT_TRUE(ReplacementEntryLess(replacement(1, 1, 0), replacement(1, 2, 9)));
    EXPECT_TRUE(ReplacementEntryLess(replacement(1, 1, 9), replacement(1, 1, 3)));
    EXPECT_FALSE(ReplacementEntryLess(replacement(1, 1, 3), replacement(1, 1, 3)));
}

TEST(DepthPassEntries, PartsOfAboutTwoHundredFiftySix)
{
    struct Case
    {
        int entries, drawJobs, parts, perPart, last;
    };
    const Case cases[] = {
        {1000, 8, 4, 250, 250},                                                   // 1000 / 256 + 1 = 4
        {1001, 8, 4, 250, 251},                                                   // the last part takes the rest
        {1000, 1, 1, 1000, 1000}, {255, 8, 1, 255, 255}, {5000, 8, 8, 625, 625},  // at most the device's count
        {1, 0, 1, 1, 1},                                                          // always one part
    };
    for (const Case& c : cases)
    {
        const DepthPassSplit split = SplitDepthPassEntries(c.entries, c.drawJobs);
        EXPECT_EQ(split.partCount, c.parts) << c.entries << " entries, " << c.drawJobs << " jobs";
        EXPECT_EQ(split.entriesPerPart, c.perPart) << c.entries << " entries, " << c.drawJobs << " jobs";
        EXPECT_EQ(c.entries - (split.partCount - 1) * split.entriesPerPart, c.last) << c.entries << " entries";
    }
}
}  // namespace depth_replacement_pass_tests
