// The stage layer registry: the two stages it adds, the render groups it
// registers on each (numbers, order, dynamic flags) and the indices its
// getters give.

#include <vector>

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests
{
namespace
{

using Game::SceneFramework;
using Game::StageLayers;
using quarn::New;
using quarn::Ref;

// Plain values with a member-by-member equality, so whole group lists can be compared in one
// check.
struct Group
{
    std::int32_t number;
    bool dynamic;
    bool operator==(const Group&) const = default;
};

// Keeps the renderer's own order, so the comparisons below test the sequence of the groups as well
// as their contents.
std::vector<Group> Groups(const Ref<Game::Stage>& stage)
{
    std::vector<Group> groups;
    for (const Ref<Game::RenderGroup>& group : *stage->GetRenderer()->groups)
        groups.push_back({group->number, group->markDynamic});
    return groups;
}

class StageLayersTest : public ::testing::Test
{
protected:
    // The registry adds its stages to this static list. A new list for each test makes the indices
    // start at 0, and the tests on counts and indices depend on that.
    void SetUp() override { SceneFramework::stages = New<SceneFramework::StageList>(); }
    void TearDown() override { SceneFramework::stages = nullptr; }

    // As a member it is built before SetUp() and destroyed after TearDown(), so the framework is
    // there for the whole test.
    scene2d::FrameworkScope m_Framework;
};

TEST_F(StageLayersTest, TheMainStageHoldsTwentyNineGroupsAndTheOverlayElevenAboveIt)
{
    auto layers = New<StageLayers>();
    ASSERT_EQ(SceneFramework::stages->Count(), 2);
    EXPECT_EQ((*SceneFramework::stages)[0], layers->GetMainStack());
    EXPECT_EQ((*SceneFramework::stages)[1], layers->GetOverlayStack());
    // The overlay is added second, and its higher index is what places it above the main stage.
    EXPECT_EQ(layers->GetOverlayStack()->index, 1);
    EXPECT_TRUE(layers->GetMainStack()->onStage);

    // Names 0-27, then the draw node's layer.
    const bool mainDynamic[] = {false, false, false, true,  false, true,  true,  true, true, true,
                                true,  true,  true,  true,  true,  false, false, true, true, true,
                                true,  false, false, false, false, true,  true,  true, true};
    std::vector<Group> main;
    for (std::int32_t i = 0; i < 29; ++i)
        main.push_back({i, mainDynamic[i]});
    EXPECT_EQ(Groups(layers->GetMainStack()), main);
    // The overlay's numbers have a gap from 22 to 24. Groups 28 and 29 are ordinary, non-dynamic
    // ones here; its draw node has 30, while the main stage's draw node has 28.
    const std::vector<Group> overlay = {{17, true}, {18, true},  {19, true},  {20, true},  {21, false}, {25, true},
                                        {26, true}, {27, false}, {28, false}, {29, false}, {30, true}};
    EXPECT_EQ(Groups(layers->GetOverlayStack()), overlay);
}

TEST_F(StageLayersTest, TheGettersGiveTheIndexEachNameReceived)
{
    auto layers = New<StageLayers>();
    EXPECT_EQ(layers->GetLayer0Index(), 0);
    EXPECT_EQ(layers->GetLayer20Index(), 20);
    EXPECT_EQ(layers->GetLayer25Index(), 25);
    EXPECT_EQ(layers->GetLayer27Index(), 27);
    // Names 27 and 28 share index 27, so the names after them sit one lower: 29 gives 28 and 30
    // gives 29.
    EXPECT_EQ(layers->GetLayer28Index(), 27);
    EXPECT_EQ(layers->GetLayer29Index(), 28);
    EXPECT_EQ(layers->GetLayer30Index(), 29);
    for (std::int32_t name = 0; name < 28; ++name)
        EXPECT_EQ(layers->GetLayerIndex(name), name) << name;
    // Group 28 on the main stage carries the name at position 31 of the list, so a group number is
    // not a position in that list.
    EXPECT_EQ(Utf8((*StageLayers::LayerNames)[31]), Utf8(layers->GetMainStack()->GetRenderer()->GetGroup(28)->name));
}

TEST_F(StageLayersTest, TheDrawNodesStandJustBelowTheDebugLayers)
{
    auto layers = New<StageLayers>();
    EXPECT_EQ(layers->GetMainLayerNode()->get_DrawOrder(), 28);
    EXPECT_EQ(layers->GetOverlayLayerNode()->get_DrawOrder(), 30);
    // The debug layer is the direct neighbour above the draw node, so nothing stands between them.
    EXPECT_EQ(layers->GetMainLayerNode()->above, layers->GetMainDebugLayer());
    EXPECT_EQ(layers->GetOverlayLayerNode()->above, layers->GetOverlayDebugLayer());

    Ref<Game::ShapeDrawNode> node = layers->GetMainLayerNode();
    node->AddChild(New<scene2d::Scene2DLeaf>());
    node->AddChild(New<scene2d::Scene2DLeaf>());
    node->Clear();
    EXPECT_EQ(node->get_ChildCount(), 0);
}

TEST_F(StageLayersTest, TheDebugLayersAreTheLastChildrenOnTheDrawNodesLayer)
{
    auto layers = New<StageLayers>();
    // Each debug layer has the same index as its stage's draw node, 28 and 30. It is drawn over
    // the node by being the last child, not by a higher layer.
    EXPECT_EQ(layers->GetMainDebugLayer()->GetLayerIndex(), 28);
    EXPECT_EQ(layers->GetOverlayDebugLayer()->GetLayerIndex(), 30);
    EXPECT_EQ(layers->GetMainStack()->topChild, layers->GetMainDebugLayer());
    EXPECT_EQ(layers->GetOverlayStack()->topChild, layers->GetOverlayDebugLayer());
    EXPECT_EQ(layers->GetMainStack()->GetRenderer()->groups->Count(), 29) << "no group of its own";
}

TEST_F(StageLayersTest, ASecondRegistryAddsTwoMoreStages)
{
    // The result is dropped on purpose: its two stages stay in the list, so the second registry's
    // stages get indices 2 and 3.
    New<StageLayers>();
    auto second = New<StageLayers>();
    EXPECT_EQ(SceneFramework::stages->Count(), 4);
    EXPECT_EQ(second->GetOverlayStack()->index, 3);
}

}  // namespace
}  // namespace GameTests
