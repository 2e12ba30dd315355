// SceneContainer and InverseScaleContainer: the child list as scripted
// sequences of operations with the expected order, stage membership and
// hook activation on the way in and out, invalidation of subtrees, pre-order
// redraws that skip clean subtrees, and the inverse child scale.

#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::scene2d
{
namespace scene_container_tests
{

using Game::InverseScaleContainer;
using Game::SceneContainer;
using Game::SceneNode;

// Labelled leaves A..E and a container; each leaf carries a probe hook with
// the leaf's letter as its id, so the log shows stage joins and leaves.
struct Fixture
{
    Ref<HookLog> log = New<HookLog>();
    Ref<Scene2DBox> box = New<Scene2DBox>('X');
    Ref<Scene2DLeaf> leaves[5];

    Fixture()
    {
        for (int i = 0; i < 5; ++i)
        {
            leaves[i] = New<Scene2DLeaf>(static_cast<char>('A' + i));
            leaves[i]->AddHook(New<Scene2DProbeHook>(log, 'A' + i));
        }
    }
    Ref<Scene2DLeaf> operator[](char label) const { return leaves[label - 'A']; }
    // The log as text: "+A" for an activation, "-A" for a deactivation.
    std::string Log() const
    {
        std::string text;
        for (std::int32_t entry : Entries(log))
            text += (entry > 0 ? "+" : "-") + std::string(1, static_cast<char>(entry > 0 ? entry : -entry));
        return text;
    }
};

TEST(SceneContainer, ChildListFollowsAScriptOfOperations)
{
    struct Step
    {
        const char* operation;
        void (*apply)(Fixture&);
        const char* order;  // bottom to top
    };
    const Step steps[] = {
        {"add A, B, C",
         [](Fixture& f) {
             f.box->AddChild(f['A']);
             f.box->AddChild(f['B']);
             f.box->AddChild(f['C']);
         },
         "ABC"},
        {"add D at the back", [](Fixture& f) { f.box->AddChildAtBack(f['D']); }, "DABC"},
        {"add A again: to the top", [](Fixture& f) { f.box->AddChild(f['A']); }, "DBCA"},
        {"add the top child: nothing", [](Fixture& f) { f.box->AddChild(f['A']); }, "DBCA"},
        {"bottom child at the back: nothing", [](Fixture& f) { f.box->AddChildAtBack(f['D']); }, "DBCA"},
        {"top child to the back", [](Fixture& f) { f['A']->MoveToBack(); }, "ADBC"},
        {"bottom child to the front", [](Fixture& f) { f['A']->MoveToFront(); }, "DBCA"},
        {"middle child to the front", [](Fixture& f) { f['B']->MoveToFront(); }, "DCAB"},
        {"remove a stranger: nothing", [](Fixture& f) { f.box->RemoveChild(f['E']); }, "DCAB"},
        {"remove the middle", [](Fixture& f) { f.box->RemoveChild(f['C']); }, "DAB"},
        {"remove the top", [](Fixture& f) { f['B']->RemoveFromContainer(); }, "DA"},
        {"remove the bottom", [](Fixture& f) { f.box->RemoveChild(f['D']); }, "A"},
        {"remove the last", [](Fixture& f) { f.box->RemoveChild(f['A']); }, ""},
        {"back into an empty list", [](Fixture& f) { f.box->AddChildAtBack(f['E']); }, "E"},
        {"add after it", [](Fixture& f) { f.box->AddChild(f['A']); }, "EA"},
        {"remove all", [](Fixture& f) { f.box->RemoveAllChildren(); }, ""},
    };
    Fixture f;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.operation);
        step.apply(f);
        const std::string order = Order(f.box);
        EXPECT_EQ(order, step.order);
        EXPECT_EQ(f.box->get_ChildCount(), static_cast<std::int32_t>(order.size()));
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(order.size()); ++i)
            EXPECT_EQ(LabelOf(f.box->GetChildAt(i)), order[i]);
        EXPECT_FALSE(f.box->GetChildAt(static_cast<std::int32_t>(order.size())));
        EXPECT_FALSE(f.box->GetChildAt(-1));
        // Every node out of the list is fully detached.
        for (const Ref<Scene2DLeaf>& leaf : f.leaves)
        {
            if (order.find(leaf->label) != std::string::npos)
                continue;
            EXPECT_FALSE(leaf->container);
            EXPECT_FALSE(leaf->below);
            EXPECT_FALSE(leaf->above);
        }
    }
}

TEST(SceneContainer, MovingWithinTheContainerNeitherInvalidatesNorTellsTheStage)
{
    Fixture f;
    Ref<Game::Stage> stage = StageOnFramework();
    stage->AddChild(f.box);
    for (char label : {'A', 'B', 'C'})
        f.box->AddChild(f[label]);
    stage->Redraw(false, false, false);
    EXPECT_EQ(f.Log(), "+A+B+C");

    f.box->AddChild(f['A']);
    f.box->AddChildAtBack(f['C']);
    EXPECT_EQ(Order(f.box), "CBA");
    EXPECT_EQ(f.Log(), "+A+B+C");
    EXPECT_FALSE(f['A']->get_RedrawPending());
    EXPECT_FALSE(f.box->get_RedrawPending());
}

TEST(SceneContainer, ANodeOfAnotherContainerLeavesItFirstThenJoins)
{
    Fixture f;
    Ref<Game::Stage> stage = StageOnFramework();
    Ref<Scene2DBox> other = New<Scene2DBox>('Y');
    stage->AddChild(f.box);
    stage->AddChild(other);
    other->AddChild(f['A']);
    other->AddChild(f['B']);
    stage->Redraw(false, false, false);
    EXPECT_EQ(f.Log(), "+A+B");

    f.box->AddChild(f['A']);
    EXPECT_EQ(f.Log(), "+A+B-A+A");
    EXPECT_EQ(Order(other), "B");
    EXPECT_EQ(Order(f.box), "A");
    EXPECT_EQ(f['A']->get_Stage(), stage);
    EXPECT_TRUE(f['A']->matrixDirty && f['A']->alphaDirty && f.box->get_RedrawPending());

    f.box->AddChildAtBack(f['B']);
    EXPECT_EQ(f.Log(), "+A+B-A+A-B+B");
    EXPECT_EQ(Order(other), "");
    EXPECT_EQ(Order(f.box), "BA");

    // Off stage a move touches no hook.
    Ref<Scene2DBox> loose = New<Scene2DBox>('Z');
    loose->AddChild(f['C']);
    f.box->AddChild(f['C']);
    EXPECT_EQ(f.Log(), "+A+B-A+A-B+B+C");
    EXPECT_EQ(Order(loose), "");
}

TEST(SceneContainer, SubtreesJoinAndLeaveTheStageTopDown)
{
    Fixture f;
    Ref<Scene2DBox> inner = New<Scene2DBox>('I');
    Ref<HookLog> log = f.log;
    f.box->AddHook(New<Scene2DProbeHook>(log, 'X'));
    inner->AddHook(New<Scene2DProbeHook>(log, 'I'));
    f.box->AddChild(f['A']);
    f.box->AddChild(inner);
    inner->AddChild(f['B']);
    f.box->AddChild(f['C']);
    EXPECT_EQ(f.Log(), "");

    Ref<Game::Stage> stage = StageOnFramework();
    stage->AddChild(f.box);
    EXPECT_EQ(f.Log(), "+X+A+I+B+C");
    for (const Ref<SceneNode>& node : {Ref<SceneNode>(f.box), Ref<SceneNode>(inner), Ref<SceneNode>(f['B'])})
    {
        EXPECT_EQ(node->get_Stage(), stage);
        EXPECT_TRUE(node->onStage);
    }

    // A node added under a container on stage joins at once.
    inner->AddChildAtBack(f['D']);
    EXPECT_EQ(f.Log(), "+X+A+I+B+C+D");

    stage->RemoveChild(f.box);
    EXPECT_EQ(f.Log(), "+X+A+I+B+C+D-X-A-I-D-B-C");
    for (const Ref<SceneNode>& node : {Ref<SceneNode>(f.box), Ref<SceneNode>(inner), Ref<SceneNode>(f['D'])})
    {
        EXPECT_FALSE(node->get_Stage());
        EXPECT_FALSE(node->onStage);
    }

    // Removing every child of a container on stage takes each off it.
    stage->AddChild(f.box);
    f.log->Clear();
    f.box->RemoveAllChildren();
    EXPECT_EQ(f.Log(), "-A-I-D-B-C");
    EXPECT_FALSE(inner->get_Stage());
    EXPECT_FALSE(f['B']->get_Stage());  // its subtree left with it
}

// A container T holding a container I (holding leaf A) and then leaf B,
// every flag cleared by a redraw.
struct Nest
{
    Ref<Scene2DBox> top = New<Scene2DBox>('T');
    Ref<Scene2DBox> inner = New<Scene2DBox>('I');
    Ref<Scene2DLeaf> a = New<Scene2DLeaf>('A');
    Ref<Scene2DLeaf> b = New<Scene2DLeaf>('B');

    Nest()
    {
        top->AddChild(inner);
        inner->AddChild(a);
        top->AddChild(b);
        top->Redraw(false, false, false);
    }
};

TEST(SceneContainer, InvalidatingAContainerMarksItsWholeSubtree)
{
    Nest nest;
    auto& [top, inner, a, b] = nest;
    for (const Ref<SceneNode>& node : {Ref<SceneNode>(top), Ref<SceneNode>(inner), Ref<SceneNode>(a)})
        ASSERT_FALSE(node->get_RedrawPending());

    inner->Invalidate(true);
    EXPECT_TRUE(top->get_RedrawPending());
    EXPECT_TRUE(inner->get_RedrawPending());
    EXPECT_TRUE(a->get_RedrawPending());
    EXPECT_FALSE(b->get_RedrawPending());  // a sibling's subtree is not marked

    inner->Invalidate(false);
    top->Redraw(false, false, false);
    EXPECT_FALSE(a->get_RedrawPending());
}

TEST(SceneContainer, RedrawNumbersDepthsInPreOrderAndSkipsCleanSubtrees)
{
    Ref<Game::Stage> stage = StageOnFramework();
    Ref<Scene2DBox> first = New<Scene2DBox>('F');
    Ref<Scene2DBox> second = New<Scene2DBox>('S');
    Ref<Scene2DLeaf> a = New<Scene2DLeaf>('A');
    Ref<Scene2DLeaf> b = New<Scene2DLeaf>('B');
    Ref<Scene2DLeaf> c = New<Scene2DLeaf>('C');
    stage->AddChild(first);
    first->AddChild(a);
    first->AddChild(b);
    stage->AddChild(second);
    second->AddChild(c);

    stage->index = 2;  // a renumbering stage numbers from index × 10000
    stage->Redraw(false, true, false);
    EXPECT_EQ(stage->get_Depth(), 20000);
    EXPECT_EQ(first->get_Depth(), 20001);
    EXPECT_EQ(a->get_Depth(), 20002);
    EXPECT_EQ(b->get_Depth(), 20003);
    EXPECT_EQ(second->get_Depth(), 20004);
    EXPECT_EQ(c->get_Depth(), 20005);
    EXPECT_EQ(a->get_TouchPriority(), 20002);

    // Only the second subtree is marked: the first is skipped and keeps its
    // depths even though the stage asks for renumbering.
    c->set_X(1);
    stage->index = 0;
    stage->Redraw(false, true, false);
    EXPECT_EQ(first->get_Depth(), 20001);
    EXPECT_EQ(a->get_Depth(), 20002);
    EXPECT_EQ(second->get_Depth(), 1);
    EXPECT_EQ(c->get_Depth(), 2);
}

TEST(SceneContainer, AContainersChangeForcesItsDescendantsToRecompute)
{
    Nest nest;
    auto& [top, inner, a, b] = nest;
    const std::int32_t aBefore = a->matrixUpdates;
    const std::int32_t bBefore = b->matrixUpdates;

    inner->set_X(10);  // marks inner's subtree, a included
    top->Redraw(false, false, false);
    EXPECT_EQ(a->matrixUpdates, aBefore + 1);
    EXPECT_EQ(b->matrixUpdates, bBefore);
    EXPECT_EQ(a->LocalToStage(OmbraEngine::Vector2(0, 0)).x, 10.0f);

    inner->set_Alpha(51);  // the alpha reaches a at the next redraw
    top->Redraw(false, false, false);
    EXPECT_EQ(a->get_ConcatenatedAlpha(), 51);
    EXPECT_EQ(a->matrixUpdates, aBefore + 1);
    EXPECT_EQ(b->get_ConcatenatedAlpha(), 255);
}

TEST(SceneContainer, NullChildrenRaiseNullReference)
{
    Ref<SceneContainer> box = New<SceneContainer>();
    Ref<InverseScaleContainer> inverse = New<InverseScaleContainer>();
    using Containers = void (*)(const Ref<SceneContainer>&, const Ref<InverseScaleContainer>&);
    const std::pair<const char*, Containers> cases[] = {
        {"AddChild", [](const Ref<SceneContainer>& b, const Ref<InverseScaleContainer>&) { b->AddChild(nullptr); }},
        {"AddChildAtBack",
         [](const Ref<SceneContainer>& b, const Ref<InverseScaleContainer>&) { b->AddChildAtBack(nullptr); }},
        {"InverseScaleContainer::AddChild",
         [](const Ref<SceneContainer>&, const Ref<InverseScaleContainer>& i) { i->AddChild(nullptr); }},
    };
    for (const auto& [name, call] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&, &call = call] { call(box, inverse); }));
        EXPECT_EQ(box->get_ChildCount(), 0);
        EXPECT_EQ(inverse->get_ChildCount(), 0);
    }
}

TEST(InverseScaleContainer, ChildrenTakeTheInverseOfTheHandedScale)
{
    Ref<InverseScaleContainer> layer = New<InverseScaleContainer>();
    Ref<Scene2DLeaf> early = New<Scene2DLeaf>('A');
    layer->AddChild(early);
    EXPECT_EQ(early->get_ScaleX(), 0.0f);  // no scale handed over yet
    EXPECT_EQ(early->get_ScaleY(), 0.0f);

    Ref<Scene2DLeaf> second = New<Scene2DLeaf>('B');
    layer->AddChild(second);
    layer->SetCompensatedScale(4);
    EXPECT_EQ(early->get_ScaleX(), 0.25f);
    EXPECT_EQ(second->get_ScaleY(), 0.25f);

    // The same scale again changes nothing, even for a child rescaled since.
    second->set_Scale(3);
    layer->SetCompensatedScale(4);
    EXPECT_EQ(second->get_ScaleX(), 3.0f);

    // A node added at the back keeps its own scale until the next change.
    Ref<Scene2DLeaf> back = New<Scene2DLeaf>('C');
    back->set_Scale(7);
    layer->AddChildAtBack(back);
    EXPECT_EQ(back->get_ScaleX(), 7.0f);
    Ref<Scene2DLeaf> front = New<Scene2DLeaf>('D');
    layer->AddChild(front);
    EXPECT_EQ(front->get_ScaleX(), 0.25f);

    layer->SetCompensatedScale(0);  // no division by 0
    for (std::int32_t i = 0; i < layer->get_ChildCount(); ++i)
    {
        EXPECT_EQ(layer->GetChildAt(i)->get_ScaleX(), 0.0f);
        EXPECT_EQ(layer->GetChildAt(i)->get_ScaleY(), 0.0f);
    }
    layer->SetCompensatedScale(0.5f);
    EXPECT_EQ(back->get_ScaleX(), 2.0f);
}

}  // namespace scene_container_tests
}  // namespace GameTests::scene2d
