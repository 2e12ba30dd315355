// The draw lists of a camera render: which list a slot goes to, the sub-mesh
// it draws, replacement shaders, the sort distance of each sort mode and the
// opaque order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"

namespace draw_item_tests
{
using namespace render_loop_test;

// Most tests here describe renderers with SetRenderers, get a context from MakeContext and let
// BuildDrawItems fill its opaque and transparent lists, then read the item fields back. Overrides
// have to be put on the context before BuildDrawItems runs. The sort distance table and the opaque
// order call ComputeSortDistance and CompareOpaqueDrawItems directly, so one rule can be checked
// without the list building around it. The order test still needs SetRenderers, because the
// comparison looks up lightmap and static-batch data in the shared nodes.
class DrawItemTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // Tests lean on both values: the Geometry queue gives 2000 to a slot with no queue of its
        // own, and the Opaque render type is what the replacement shader matches.
        opaque = AddMaterial(AddShader({"Opaque", "Geometry", "Opaque"}));
    }

    // Keeps the list's order, so comparing the result checks the sequence of the items as well as
    // their queues.
    static std::vector<int> QueuesOf(const dynamic_array<DrawItem>& items)
    {
        std::vector<int> queues;
        for (const DrawItem& item : items)
            queues.push_back(item.renderQueue);
        return queues;
    }

    SharedMaterialData* opaque = nullptr;
};

TEST_F(DrawItemTest, TheLastOpaqueQueueIs2500)
{
    SetRenderers({{.slots = {{opaque, 2499}, {opaque, 2500}, {opaque, 2501}, {opaque, -1}}}});
    RenderLoopContext& context = MakeContext({});
    BuildDrawItems(context);
    // The -1 slot resolves to 2000 yet stays last: items come out in slot order, not sorted by
    // queue.
    EXPECT_EQ(QueuesOf(context.opaqueItems), (std::vector<int>{2499, 2500, 2000}));
    EXPECT_EQ(QueuesOf(context.transparentItems), (std::vector<int>{2501}));
    // A slot without a queue of its own takes the shader's ("Transparent" is 3000).
    SetRenderers({{.slots = {{AddMaterial(AddShader({"Glass", "Transparent"}))}}}});
    RenderLoopContext& glass = MakeContext({});
    BuildDrawItems(glass);
    EXPECT_EQ(QueuesOf(glass.transparentItems), (std::vector<int>{3000}));
}

TEST_F(DrawItemTest, EachSlotDrawsItsSubMeshWithinTheStaticBatchRange)
{
    const std::vector<SlotRow> threeSlots = {{opaque}, {opaque}, {opaque}};
    // The second renderer owns sub-meshes 4 and 5. Its slot 2 would reach 4 + 2 = 6, so it is
    // clamped to 4 + 2 - 1 = 5.
    SetRenderers(
        {{.slots = threeSlots}, {.slots = threeSlots, .firstSubMesh = 4, .subMeshCount = 2, .staticBatchIndex = 7}});
    RenderLoopContext& context = MakeContext({});
    BuildDrawItems(context);
    // An assert, because the checks below index the list up to item 5.
    ASSERT_EQ(context.opaqueItems.size(), 6u);
    std::vector<int> subMeshes;
    for (const DrawItem& item : context.opaqueItems)
        subMeshes.push_back(item.subMesh);
    // Outside a batch slot j draws sub-mesh j; inside one slot 2 draws the
    // range's last sub-mesh.
    EXPECT_EQ(subMeshes, (std::vector<int>{0, 1, 2, 4, 5, 5}));
    // The static-batch index sits above bit 16 and the clamped sub-mesh below it, here 0x70005.
    EXPECT_EQ(context.opaqueItems[5].staticBatchWord, (7u << 16) | 5u);
}

TEST_F(DrawItemTest, ShadowsOnlyRenderersMakeNoItems)
{
    // Both bits of 0xC0 must be set for a renderer to be left out; 0x40 alone still draws, so
    // testing for a single bit would drop too much.
    SetRenderers({{.slots = {{opaque}}, .rendererFlags = 0xC0}, {.slots = {{opaque}}, .rendererFlags = 0x40}});
    RenderLoopContext& context = MakeContext({});
    BuildDrawItems(context);
    ASSERT_EQ(context.opaqueItems.size(), 1u);
    EXPECT_EQ(context.opaqueItems[0].rendererIndex, 1u);
}

TEST_F(DrawItemTest, AReplacementShaderSkipsSlotsWithoutAMatchingSubShader)
{
    // Matching compares the RenderType value of the slot's own shader with that of the
    // replacement's sub-shaders. Only the first slot has Opaque; the second has no tag and the
    // third has Transparent, so neither gets an item in any list.
    Shader* replacement = AddShader({"Replacement", "Geometry+100", "Opaque"});
    SharedMaterialData* untagged = AddMaterial(AddShader({"Untagged"}));
    SharedMaterialData* transparentType = AddMaterial(AddShader({"Glass", "Transparent", "Transparent"}));
    SetRenderers({{.slots = {{opaque}, {untagged}, {transparentType}}}});
    RenderLoopContext& context = MakeContext({}, replacement, "RenderType");
    BuildDrawItems(context);
    ASSERT_EQ(context.opaqueItems.size(), 1u);
    EXPECT_TRUE(context.transparentItems.empty());
    const DrawItem& item = context.opaqueItems[0];
    EXPECT_EQ(item.materialSlot, 0);
    EXPECT_EQ(item.subShaderIndex, 0);
    EXPECT_EQ(item.renderQueue, 2100);  // the replacement sub-shader's queue
}

TEST_F(DrawItemTest, SortDistanceOfEachMode)
{
    struct Case
    {
        const char* name;
        int mode;
        Vector3f point;
        float bias;
        float distance;
        float viewDepth;
    };
    // With a bias, perspective squares distance plus bias but keeps the sign: 1 - 2 = -1 gives +1,
    // and 2 + 1 = 3 gives -9. The custom axis treats the projection as an already squared
    // distance: 4 with bias 1 becomes -(2 + 1)² = -9, while without bias 2 is simply negated. View
    // depth ignores the bias in all modes.
    const Case cases[] = {
        {"perspective, no bias: minus the squared distance", 1, {3, 0, 4}, 0.0f, -25.0f, -4.0f},
        {"perspective, bias -2 at distance 1", 1, {0, 0, 1}, -2.0f, 1.0f, -1.0f},
        {"perspective, bias 1 at distance 2", 1, {0, 2, 0}, 1.0f, -9.0f, 0.0f},
        {"orthographic: view depth minus bias", 2, {5, 5, 6}, 1.5f, -7.5f, -6.0f},
        {"custom axis, no bias", 3, {1, 2, 3}, 0.0f, -2.0f, -3.0f},
        {"custom axis, bias 1", 3, {1, 4, 3}, 1.0f, -9.0f, -3.0f},
    };
    SetRenderers({});
    for (const Case& c : cases)
    {
        RenderLoopContext& context = MakeContext({.sortMode = c.mode, .axis = {0, 1, 0}});
        float distance = 123.0f;
        float depth = 456.0f;
        ComputeSortDistance(context, c.point, distance, depth, c.bias);
        EXPECT_FLOAT_EQ(distance, c.distance) << c.name;
        EXPECT_FLOAT_EQ(depth, c.viewDepth) << c.name;
    }
    // An unknown mode writes neither output, so a caller sees whatever it stored there beforehand.
    RenderLoopContext& unknown = MakeContext({.sortMode = 0});
    float distance = 123.0f;
    float depth = 456.0f;
    ComputeSortDistance(unknown, {1, 2, 3}, distance, depth, 0.0f);
    EXPECT_EQ(distance, 123.0f);
    EXPECT_EQ(depth, 456.0f);
}

TEST_F(DrawItemTest, ItemsCarryTheNegatedViewDepthAndTheOverridesSortPoint)
{
    // The override index is stored from bit 12 up. Index 0 is a real override, so the first
    // renderer, which sets no group, must not be read as using it.
    SetRenderers({{.center = {0, 0, 5}, .slots = {{opaque}}},
                  {.center = {0, 0, 9}, .slots = {{opaque}}, .sortingGroup = (0u << 12)},
                  {.center = {0, 0, 9}, .slots = {{opaque}}, .sortingGroup = (7u << 12)}});
    RenderLoopContext& context = MakeContext({});
    // The context is handed this local array, which therefore has to outlive BuildDrawItems; the
    // count is what rules out index 7.
    const SortPointOverride overrides[] = {{AABB({0, 0, 2}, {1, 1, 1}), 42}};
    context.sortPointOverrides = overrides;
    context.sortPointOverrideCount = 1;
    BuildDrawItems(context);
    ASSERT_EQ(context.opaqueItems.size(), 3u);
    // The item stores the view depth with its sign flipped to positive, while the sort distance
    // stays negative.
    EXPECT_FLOAT_EQ(context.opaqueItems[0].viewDepth, 5.0f);
    EXPECT_FLOAT_EQ(context.opaqueItems[0].sortDistance, -25.0f);
    // Override 0 supplies the sort point and the group.
    EXPECT_FLOAT_EQ(context.opaqueItems[1].viewDepth, 2.0f);
    EXPECT_EQ(context.opaqueItems[1].sortGroup, 42);
    // An index past the list's overrides keeps the renderer's own values.
    EXPECT_FLOAT_EQ(context.opaqueItems[2].viewDepth, 9.0f);
    EXPECT_EQ(context.opaqueItems[2].sortGroup, 0);
}

// One row per key of the opaque order: `first` must come before `second`
// and not the other way round.
TEST_F(DrawItemTest, TheOpaqueOrderOneKeyAtATime)
{
    // The cases below name these rows by index: 0 is plain, 1 is lightmapped, 2 and 3 share static
    // batch 3 with different first sub-meshes, and 4 is in batch 4.
    SetRenderers({{},
                  {.lightmapIndex = 1},
                  {.firstSubMesh = 2, .subMeshCount = 1, .staticBatchIndex = 3},
                  {.firstSubMesh = 1, .subMeshCount = 1, .staticBatchIndex = 3},
                  {.firstSubMesh = 0, .subMeshCount = 1, .staticBatchIndex = 4}});
    const auto item = [](std::uint32_t renderer, std::int32_t group, std::int16_t queue, std::uint32_t batchKey,
                         std::uint32_t staticWord, float distance) {
        DrawItem result;
        result.rendererIndex = renderer;
        result.sortGroup = group;
        result.renderQueue = queue;
        result.batchKey = batchKey;
        result.staticBatchWord = staticWord;
        result.sortDistance = distance;
        return result;
    };
    struct Case
    {
        const char* name;
        DrawItem first, second;
        bool distanceSort;
    };
    // Several rows set a lower key against the expected result, so they pass only if the named key
    // decides first: the queue row has batch keys 9 and 0. Group -1 compares as 0xFFFFFFFF and so
    // follows 1. The bucket puts 1 before 1000, whereas the final distance key puts the larger
    // value, -1, before -2.
    const Case cases[] = {
        {"sort group, unsigned", item(0, 1, 3000, 0, 0, 0), item(0, -1, 1000, 0, 0, 0), false},
        {"render queue", item(0, 0, 1000, 9, 0, 0), item(0, 0, 2000, 0, 0, 0), false},
        {"both static: batch key", item(2, 0, 2000, 1, 0, 0), item(3, 0, 2000, 2, 0, 0), false},
        {"both static: static-batch index", item(3, 0, 2000, 1, 0, 0), item(4, 0, 2000, 1, 0, 0), false},
        {"both static: first sub-mesh", item(3, 0, 2000, 1, 0, 0), item(2, 0, 2000, 1, 0, 0), false},
        {"a static one first", item(2, 0, 2000, 9, 0, 0), item(0, 0, 2000, 0, 0, 0), false},
        {"distance bucket when asked", item(0, 0, 2000, 9, 0, 1.0f), item(1, 0, 2000, 0, 0, 1000.0f), true},
        {"lightmap word", item(1, 0, 2000, 9, 0, 0), item(0, 0, 2000, 0, 0, 0), false},
        {"batch key", item(0, 0, 2000, 1, 0, 0), item(0, 0, 2000, 2, 0, 0), false},
        {"static-batch word, larger first", item(0, 0, 2000, 1, 5, 0), item(0, 0, 2000, 1, 4, 0), false},
        {"sort distance, larger first", item(0, 0, 2000, 1, 4, -1.0f), item(0, 0, 2000, 1, 4, -2.0f), false},
    };
    for (const Case& c : cases)
    {
        // Checking both directions catches a comparison that answers true either way, which would
        // break the strict ordering a sort relies on.
        EXPECT_TRUE(CompareOpaqueDrawItems(c.first, c.second, nodes.data(), c.distanceSort)) << c.name;
        EXPECT_FALSE(CompareOpaqueDrawItems(c.second, c.first, nodes.data(), c.distanceSort)) << c.name;
    }
    // Equal items must not precede each other; passing true takes the distance bucket through the
    // same check.
    const DrawItem same = item(0, 0, 2000, 1, 4, -1.0f);
    EXPECT_FALSE(CompareOpaqueDrawItems(same, same, nodes.data(), true));
}
}  // namespace draw_item_tests
