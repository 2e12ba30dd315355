// The forward loop's pass entries: which passes an item draws with, the
// flags its entries carry, the two entry orders and the split into parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/RenderLoops/Forward/ForwardPassEntries.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace forward_pass_entry_tests
{
class ForwardPassEntries : public testing::Test
{
protected:
    void SetUp() override { InitializeShaderTags(); }
    void TearDown() override { CleanupShaderTags(); }

    // A sub-shader of passes with these light modes (kind normal unless
    // listed in `grabPasses`).
    static std::unique_ptr<ShaderLab::SubShader> MakeSubShader(std::vector<int> lightModes,
                                                               std::vector<int> grabPasses = {})
    {
        auto subShader = std::make_unique<ShaderLab::SubShader>();
        for (int i = 0; i < int(lightModes.size()); ++i)
        {
            const bool grab = std::find(grabPasses.begin(), grabPasses.end(), i) != grabPasses.end();
            auto* pass = new ShaderLab::Pass(grab ? ShaderLab::kPassKindGrab : ShaderLab::kPassKindNormal);
            pass->m_State.m_LightMode = lightModes[size_t(i)];
            subShader->AddPass(pass);
        }
        return subShader;
    }
};

TEST_F(ForwardPassEntries, UsablePassesByModeLightmapsAndSettings)
{
    struct Row
    {
        const char* name;
        ForwardPassFilter filter;
        int passFlags;
        int lightMode;
        bool usable;
    };
    ForwardPassFilter vertexLit;
    vertexLit.vertexLit = true;
    ForwardPassFilter vertexLitLightmapped = vertexLit;
    vertexLitLightmapped.lightmapped = true;
    ForwardPassFilter vertexLitRGBM = vertexLitLightmapped;
    vertexLitRGBM.rgbm = true;
    ForwardPassFilter withAddLights;
    withAddLights.hasAdditionalLights = true;
    ForwardPassFilter softVegetation;
    softVegetation.softVegetation = true;
    const Row rows[] = {
        {"forward base", {}, 0, kLightModeForwardBase, true},
        {"always", {}, 0, kLightModeAlways, true},
        {"forward add without added lights", {}, 0, kLightModeForwardAdd, false},
        {"forward add with added lights", withAddLights, 0, kLightModeForwardAdd, true},
        {"vertex outside vertex-lit mode", {}, 0, kLightModeVertex, false},
        {"shadow caster", {}, 0, kLightModeShadowCaster, false},
        {"vertex-lit: vertex", vertexLit, 0, kLightModeVertex, true},
        {"vertex-lit: forward base", vertexLit, 0, kLightModeForwardBase, false},
        {"vertex-lit: always", vertexLit, 0, kLightModeAlways, true},
        {"vertex-lit: lightmap pass without lightmaps", vertexLit, 0, kLightModeVertexLM, false},
        {"vertex-lit lightmapped: vertex", vertexLitLightmapped, 0, kLightModeVertex, false},
        {"vertex-lit lightmapped: VERTEXLM", vertexLitLightmapped, 0, kLightModeVertexLM, true},
        {"vertex-lit lightmapped: VERTEXLMRGBM without RGBM", vertexLitLightmapped, 0, kLightModeVertexLMRGBM, false},
        {"vertex-lit RGBM: VERTEXLM", vertexLitRGBM, 0, kLightModeVertexLM, false},
        {"vertex-lit RGBM: VERTEXLMRGBM", vertexLitRGBM, 0, kLightModeVertexLMRGBM, true},
        {"soft vegetation pass, setting off", {}, ShaderLab::kPassFlagSoftVegetation, kLightModeForwardBase, false},
        {"soft vegetation pass, setting on", softVegetation, ShaderLab::kPassFlagSoftVegetation, kLightModeForwardBase,
         true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.usable, IsUsableForwardPass(row.filter, row.passFlags, row.lightMode)) << row.name;

    // A light mode the material disables is refused whatever else holds.
    dynamic_array<std::int32_t> disabled(kMemTest);
    disabled.push_back(GetLightModeTagID(kLightModeForwardAdd));
    ForwardPassFilter filter = withAddLights;
    filter.disabledPassTags = &disabled;
    EXPECT_FALSE(IsUsableForwardPass(filter, 0, kLightModeForwardAdd));
    EXPECT_TRUE(IsUsableForwardPass(filter, 0, kLightModeForwardBase));
}

TEST_F(ForwardPassEntries, EntryFlagsMarkTheFirstAndRepeatedPasses)
{
    auto lit = MakeSubShader({kLightModeForwardBase, kLightModeForwardAdd, kLightModeShadowCaster});
    dynamic_array<ForwardPassEntry> entries(kMemTest);

    // No added per-pixel light: one entry, first, not repeated.
    ForwardPassFilter filter;
    EXPECT_FALSE(AppendForwardPassEntries(*lit, filter, 7, false, nullptr, nullptr, entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(7u, entries[0].itemIndex);
    EXPECT_EQ(lit->GetPass(0), entries[0].pass);
    EXPECT_EQ(0, entries[0].GetPassIndex());
    EXPECT_EQ(kLightModeForwardBase, entries[0].GetLightMode());
    EXPECT_NE(0u, entries[0].flags & kForwardEntryFirstPass);
    EXPECT_EQ(0u, entries[0].flags & kForwardEntryMultiPass);

    // With one: base and add, both marked repeated, only the base first;
    // a lightmapped or probe-lit item marks every entry.
    entries.clear();
    filter.hasAdditionalLights = true;
    AppendForwardPassEntries(*lit, filter, 3, true, nullptr, nullptr, entries);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(1, entries[1].GetPassIndex());
    EXPECT_EQ(kLightModeForwardAdd, entries[1].GetLightMode());
    EXPECT_NE(0u, entries[0].flags & kForwardEntryFirstPass);
    EXPECT_EQ(0u, entries[1].flags & kForwardEntryFirstPass);
    for (const ForwardPassEntry& entry : entries)
    {
        EXPECT_NE(0u, entry.flags & kForwardEntryMultiPass);
        EXPECT_NE(0u, entry.flags & kForwardEntryLightmappedOrProbes);
    }

    // A lightmapped item in vertex-lit mode draws its lightmap pass, never
    // the plain vertex pass.
    auto vertexLit = MakeSubShader({kLightModeVertex, kLightModeVertexLM, kLightModeVertexLMRGBM});
    for (bool rgbm : {false, true})
    {
        entries.clear();
        ForwardPassFilter lightmapped;
        lightmapped.vertexLit = lightmapped.lightmapped = true;
        lightmapped.rgbm = rgbm;
        AppendForwardPassEntries(*vertexLit, lightmapped, 0, true, nullptr, nullptr, entries);
        ASSERT_EQ(1u, entries.size()) << rgbm;
        EXPECT_EQ(rgbm ? kLightModeVertexLMRGBM : kLightModeVertexLM, entries[0].GetLightMode());
    }
}

TEST_F(ForwardPassEntries, AGrabPassIsMarkedWhenItsTextureIsRegistered)
{
    auto grabbing = MakeSubShader({kLightModeAlways, kLightModeAlways}, {0});
    dynamic_array<ForwardPassEntry> entries(kMemTest);
    int registered = 0;
    auto accept = [](ShaderLab::Pass&, void* count) {
        ++*static_cast<int*>(count);
        return true;
    };
    EXPECT_TRUE(AppendForwardPassEntries(*grabbing, ForwardPassFilter(), 0, false, accept, &registered, entries));
    EXPECT_EQ(1, registered);
    ASSERT_EQ(2u, entries.size());
    EXPECT_NE(0u, entries[0].flags & kForwardEntryGrabPass);
    EXPECT_EQ(0u, entries[1].flags & kForwardEntryGrabPass);

    entries.clear();
    auto refuse = [](ShaderLab::Pass&, void*) { return false; };
    EXPECT_FALSE(AppendForwardPassEntries(*grabbing, ForwardPassFilter(), 0, false, refuse, nullptr, entries));
    EXPECT_EQ(0u, entries[0].flags & kForwardEntryGrabPass);
}

// --- Orders ----------------------------------------------------------------------------------

// Items over renderers of a table: each item's renderer index is its own.
struct OrderFixture
{
    std::vector<DrawItem> items;
    std::vector<VisibleRenderer> renderers;

    DrawItem& Add(int queue, float distance)
    {
        renderers.emplace_back();
        DrawItem item;
        item.rendererIndex = std::uint32_t(items.size());
        item.renderQueue = std::int16_t(queue);
        item.sortDistance = distance;
        item.overrideWord = 0xFFFFF000u;
        items.push_back(item);
        return items.back();
    }
    ForwardPassEntry Entry(std::uint32_t item, int passIndex = 0, bool first = true) const
    {
        return ForwardPassEntry{nullptr, item, std::uint32_t(passIndex) | (first ? kForwardEntryFirstPass : 0u)};
    }
    ForwardEntryOrderInput Input(bool distanceSort = false) const
    {
        return ForwardEntryOrderInput{items.data(), renderers.data(), distanceSort};
    }
    // The item indices of the entries in drawing order.
    std::vector<std::uint32_t> Sorted(std::vector<ForwardPassEntry> entries, bool opaque, bool distanceSort = false)
    {
        const ForwardEntryOrderInput input = Input(distanceSort);
        std::stable_sort(entries.begin(), entries.end(), [&](const ForwardPassEntry& a, const ForwardPassEntry& b) {
            return opaque ? ForwardOpaqueEntryLess(input, a, b) : ForwardTransparentEntryLess(input, a, b);
        });
        std::vector<std::uint32_t> order;
        for (const ForwardPassEntry& e : entries)
            order.push_back(e.itemIndex);
        return order;
    }
};

TEST(ForwardEntryOrder, OpaqueGroupsByQueueThenBatchesThenNearFirst)
{
    OrderFixture f;
    f.Add(2000, -9.0f).batchKey = 2;   // 0
    f.Add(1000, -1.0f).batchKey = 2;   // 1: earlier queue
    f.Add(2000, -4.0f).batchKey = 1;   // 2: smaller batch key
    f.Add(2000, -1.0f).batchKey = 2;   // 3: same batch as 0, nearer
    f.Add(2000, -50.0f).batchKey = 2;  // 4: same batch, static batched
    f.renderers[4].settings.subMeshCount = 1;
    EXPECT_EQ((std::vector<std::uint32_t>{1, 4, 2, 3, 0}),
              f.Sorted({f.Entry(0), f.Entry(1), f.Entry(2), f.Entry(3), f.Entry(4)}, true));

    // A second pass of an item comes after every first pass of its queue.
    EXPECT_EQ((std::vector<std::uint32_t>{2, 3, 0, 2}),
              f.Sorted({f.Entry(2, 1, false), f.Entry(0), f.Entry(3), f.Entry(2)}, true));

    // With the distance buckets (the top byte of the distance's bits) the
    // far item of the smaller batch key goes last.
    f.items[2].sortDistance = -100.0f;
    EXPECT_EQ((std::vector<std::uint32_t>{2, 3, 0}), f.Sorted({f.Entry(3), f.Entry(2), f.Entry(0)}, true, false));
    EXPECT_EQ((std::vector<std::uint32_t>{3, 0, 2}), f.Sorted({f.Entry(3), f.Entry(2), f.Entry(0)}, true, true));
}

// The precomputed keys give the opaque order's answers for every pair of
// entries: random tables of items (queues, groups, static batches, lightmaps,
// batch keys, passes, static-batch words, equal and signed-zero distances,
// with and without the distance buckets; a table with NaN distances; one whose
// keys take more distinct values than 64 bits hold).
TEST(ForwardEntryOrder, PrecomputedKeysAnswerAsTheFullOrder)
{
    struct Row
    {
        const char* name;
        int items;
        std::uint32_t distinct;  // values per key
        bool distanceSort;
        bool nan;
    };
    const Row rows[] = {
        {"few values", 300, 3, false, false},
        {"few values, distance buckets", 300, 3, true, false},
        {"NaN distances", 200, 4, false, true},
        {"more values than the word holds", 400, 400, true, false},
    };
    for (const Row& row : rows)
    {
        OrderFixture f;
        std::uint32_t seed = 12345;
        auto next = [&seed](std::uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % range;
        };
        const float distances[] = {-0.0f, 0.0f, -1.0f, -2.5f, 3.0f, -100.0f, -1e-20f, 7.0f};
        std::vector<ForwardPassEntry> entries;
        for (int i = 0; i < row.items; ++i)
        {
            float distance = next(4) == 0 ? distances[next(8)] : -float(next(1000)) * 0.25f;
            if (row.nan && next(10) == 0)
                distance = std::numeric_limits<float>::quiet_NaN();
            DrawItem& item = f.Add(int(1000 + 500 * next(row.distinct)), distance);
            item.sortGroup = std::int32_t(next(row.distinct)) - 1;
            item.batchKey = next(row.distinct);
            item.staticBatchWord = next(row.distinct);
            VisibleRenderer& renderer = f.renderers.back();
            renderer.settings.subMeshCount = next(5) == 0 ? 1 : 0;
            renderer.settings.firstSubMesh = std::uint16_t(next(row.distinct));
            renderer.staticBatchIndex = std::int32_t(next(row.distinct));
            renderer.settings.lightmapIndex = std::uint16_t(next(row.distinct));
            renderer.tieValue = std::uint16_t(next(row.distinct));
            for (int pass = 0; pass < 1 + int(next(2)); ++pass)
                entries.push_back(f.Entry(std::uint32_t(i), int(next(std::min(row.distinct, 200u))), pass == 0));
        }
        const ForwardEntryOrderInput input = f.Input(row.distanceSort);
        ComputeForwardOpaqueSortKeys(input, entries.data(), entries.size());
        int wrong = 0;
        for (const ForwardPassEntry& a : entries)
            for (const ForwardPassEntry& b : entries)
                if (ForwardOpaqueKeyLess(input, a, b) != ForwardOpaqueEntryLess(input, a, b))
                    ++wrong;
        EXPECT_EQ(wrong, 0) << row.name;
    }
}

TEST(ForwardEntryOrder, TransparentDrawsFarFirstAndKeepsOverrideGroupsTogether)
{
    OrderFixture f;
    f.Add(3000, -25.0f);  // 0: nearer
    f.Add(3000, -64.0f);  // 1: farther
    f.Add(2600, -1.0f);   // 2: earlier queue
    EXPECT_EQ((std::vector<std::uint32_t>{2, 1, 0}), f.Sorted({f.Entry(0), f.Entry(1), f.Entry(2)}, false));

    // At equal distance, renderers sharing a sort-point override stay
    // together even where their tie values would interleave them.
    OrderFixture g;
    const std::uint32_t groupA = 3u << 12;
    const std::uint32_t groupB = 5u << 12;
    const std::uint32_t overrides[] = {groupB, groupA, groupB, groupA};
    const std::uint16_t ties[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
    {
        g.Add(3000, -16.0f).overrideWord = overrides[i];
        g.renderers[size_t(i)].tieValue = ties[i];
    }
    EXPECT_EQ((std::vector<std::uint32_t>{1, 3, 0, 2}),
              g.Sorted({g.Entry(0), g.Entry(1), g.Entry(2), g.Entry(3)}, false));
}

// --- Parts -----------------------------------------------------------------------------------

TEST(ForwardParts, EntriesPerPartAndTheSinglePartOfAGrabPass)
{
    struct Row
    {
        int entries, jobs;
        bool single;
        int parts, perPart;
    };
    const Row rows[] = {
        {10, 4, false, 4, 128},    // few entries: the minimum per part
        {1000, 4, false, 4, 251},  // entries / parts + 1
        {1000, 4, true, 1, 1001},  // a grab pass: one part
        {0, 1, false, 1, 128},
    };
    for (const Row& row : rows)
    {
        const ForwardPartSplit split = SplitForwardEntries(row.entries, row.jobs, row.single, 128);
        EXPECT_EQ(row.parts, split.partCount) << row.entries << " " << row.jobs;
        EXPECT_EQ(row.perPart, split.entriesPerPart) << row.entries << " " << row.jobs;
    }
}

TEST(ForwardParts, PartStartsPassTheExtraNodesOfTheQueuesReached)
{
    // Sorted entries of queues 2000, 2000, 2100, 2200, 2200, 2400, two per
    // part; extra nodes at queues 1500, 2100, 2300, 2500. A part starts
    // where the walk stood before its first entry.
    std::vector<DrawItem> items(6);
    const int queues[] = {2000, 2000, 2100, 2200, 2200, 2400};
    std::vector<ForwardPassEntry> entries;
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        items[i].renderQueue = std::int16_t(queues[i]);
        entries.push_back(ForwardPassEntry{nullptr, i, 0});
    }
    std::vector<VisibleRenderer> extra(4);
    const int extraQueues[] = {1500, 2100, 2300, 2500};
    for (int i = 0; i < 4; ++i)
    {
        extra[size_t(i)].nodeKind = kRenderNodeProjector;
        extra[size_t(i)].renderQueue = extraQueues[i];
    }
    ForwardPartStartInput input;
    input.entries = entries.data();
    input.entryCount = 6;
    input.items = items.data();
    input.extraNodes = extra.data();
    input.extraNodeCount = 4;
    input.entriesPerPart = 2;
    ForwardPartStart starts[3];
    FindPartStarts(input, starts, 3);
    const ForwardPartStart expected[3] = {{0, 0}, {1, 2000}, {2, 2200}};
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_EQ(expected[p].extraNode, starts[p].extraNode) << "part " << p;
        EXPECT_EQ(expected[p].queue, starts[p].queue) << "part " << p;
    }

    // Callback nodes skipped: the index stays at 0, the queue still moves.
    input.skipCallbackNodes = true;
    FindPartStarts(input, starts, 3);
    EXPECT_EQ(0u, starts[2].extraNode);
    EXPECT_EQ(2200, starts[2].queue);
}
}  // namespace forward_pass_entry_tests
