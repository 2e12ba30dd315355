// Node tweens in the running player: what each operation sets at once, the
// ease it gives its tween, where the node ends after the frames, and which
// operations take the node out of its container when they complete.

#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests::tween
{
namespace
{
using Game::NodeTweens;
using Game::SceneNode;
using Game::TweenManager;

using NodeTweensInPlayer = TweenPlayerTest;

// The properties the operations act on, compared together so that a tween which also disturbs one
// it should leave alone is caught.
struct NodeState
{
    float scale;
    std::int32_t alpha;
    float x;
    float y;
};

NodeState StateOf(const Ref<SceneNode>& node)
{
    return {node->get_Scale(), node->get_Alpha(), node->get_X(), node->get_Y()};
}

// Scale and position come out of float easing and get a small tolerance; alpha is an integer and
// must match exactly. The row's name and the moment go into the message, since one test runs all
// the rows.
void ExpectState(const NodeState& got, const NodeState& expected, const char* name, const char* when)
{
    EXPECT_NEAR(got.scale, expected.scale, 1e-5f) << name << ", " << when;
    EXPECT_EQ(got.alpha, expected.alpha) << name << ", " << when;
    EXPECT_NEAR(got.x, expected.x, 1e-5f) << name << ", " << when;
    EXPECT_NEAR(got.y, expected.y, 1e-5f) << name << ", " << when;
}

// Every node starts at scale 0.5, alpha 200, position (1, 2) in a container;
// the tweens last 0.3 s (three frames here).
TEST_F(NodeTweensInPlayer, EachOperationsStartEaseEndAndRemoval)
{
    using Operation = Ref<Game::Tween> (*)(Ref<SceneNode>);
    struct Row
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture; each repeats its
        // own durations and targets.
        Operation start;
        NodeState atOnce;
        std::int32_t ease;
        NodeState atEnd;
        bool removed;
    };
    // Serves both as the state each node is given and as the `atOnce` of operations that change
    // nothing until a frame runs. Only ScaleIn and FadeIn differ there, setting scale or alpha to
    // 0 immediately.
    const NodeState initial{0.5f, 200, 1.0f, 2.0f};
    const Row rows[] = {
        {"ScaleIn",
         [](Ref<SceneNode> n) { return NodeTweens::ScaleIn(n, 0.3f, 0.0f); },
         {0.0f, 200, 1, 2},
         Game::EaseType::ElasticOut,
         {1.0f, 200, 1, 2},
         false},
        {"TweenFloatProperty",
         [](Ref<SceneNode> n) { return NodeTweens::TweenFloatProperty(n, 0.3f, 0.0f); },
         initial,
         Game::EaseType::BackOut,
         {0.0f, 200, 1, 2},
         true},
        {"ScaleTo",
         [](Ref<SceneNode> n) { return NodeTweens::ScaleTo(n, 2.0f, 0.3f); },
         initial,
         Game::EaseType::ElasticOut,
         {2.0f, 200, 1, 2},
         false},
        {"FadeIn",
         [](Ref<SceneNode> n) { return NodeTweens::FadeIn(n, 0.3f, 0.0f); },
         {0.5f, 0, 1, 2},
         Game::EaseType::Linear,
         {0.5f, 255, 1, 2},
         false},
        {"TweenValueProperty",
         [](Ref<SceneNode> n) { return NodeTweens::TweenValueProperty(n, 0.3f, 0.0f); },
         initial,
         Game::EaseType::Linear,
         {0.5f, 0, 1, 2},
         true},
        {"TweenIntProperty",
         [](Ref<SceneNode> n) { return NodeTweens::TweenIntProperty(n, 100, 0.3f); },
         initial,
         Game::EaseType::QuadInOut,
         {0.5f, 100, 1, 2},
         false},
        {"MoveTo",
         [](Ref<SceneNode> n) { return NodeTweens::MoveTo(n, 5.0f, -6.0f, 0.3f); },
         initial,
         Game::EaseType::ElasticOut,
         {0.5f, 200, 5, -6},
         false},
        {"MoveToAndRemove",
         [](Ref<SceneNode> n) { return NodeTweens::MoveToAndRemove(n, true, 5.0f, -6.0f, 0.3f); },
         initial,
         Game::EaseType::BackOut,
         {0.5f, 200, 5, -6},
         true},
        {"MoveToAndRemove, kept",
         [](Ref<SceneNode> n) { return NodeTweens::MoveToAndRemove(n, false, 5.0f, -6.0f, 0.3f); },
         initial,
         Game::EaseType::BackOut,
         {0.5f, 200, 5, -6},
         false},
    };
    for (const Row& row : rows)
    {
        // Each row gets a new container and node, so a removal or a changed value in one row can't
        // affect the next.
        auto container = New<Game::SceneContainer>();
        auto node = New<SceneNode>();
        container->AddChild(node);
        node->set_Scale(initial.scale);
        node->set_Alpha(initial.alpha);
        node->SetPosition(initial.x, initial.y);

        Ref<Game::Tween> tween = row.start(node);
        // Must come before any frame runs, since the first update may already move the value.
        ExpectState(StateOf(node), row.atOnce, row.name, "at once");
        EXPECT_EQ(tween->get_Target().Get(), node.Get()) << row.name;
        EXPECT_EQ(tween->easeType, row.ease) << row.name;
        // Two frames more than the tween's three, so completion doesn't hang on how the last
        // frame's time is rounded.
        RunFrames(5);
        EXPECT_TRUE(tween->didComplete) << row.name;
        ExpectState(StateOf(node), row.atEnd, row.name, "at the end");
        // Removal is checked from both sides: the node must have lost its container and the
        // container must have lost its child. In the kept rows both links must still be there.
        EXPECT_EQ(node->get_Container().Get(), row.removed ? nullptr : container.Get()) << row.name;
        EXPECT_EQ(container->get_ChildCount(), row.removed ? 0 : 1) << row.name;
    }
}

// The delay holds the motion, not the start value set at once.
TEST_F(NodeTweensInPlayer, ADelayedScaleInWaitsAtZero)
{
    // At the 0.1 s a frame used here, two frames reach 0.2 s, still inside the 0.25 s delay. Six
    // frames reach 0.6 s, past the end at 0.25 + 0.2 = 0.45 s. The node has no container, which
    // ScaleIn doesn't need.
    auto node = New<SceneNode>();
    NodeTweens::ScaleIn(node, 0.2f, 0.25f);
    RunFrames(2);
    // Compared exactly, because during the delay this is the value that was set and not an eased
    // one.
    EXPECT_EQ(node->get_Scale(), 0.0f);
    RunFrames(4);
    EXPECT_NEAR(node->get_Scale(), 1.0f, 1e-5f);
}

// The operations that set a value first need their node; the others fail in
// the tween's construction, like any tween without a target.
TEST_F(NodeTweensInPlayer, ANullNodeRaisesNullReference)
{
    // ScaleIn and FadeIn cover the operations that write to the node first, MoveTo those that go
    // straight to the tween. The caller sees the same exception either way.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { NodeTweens::ScaleIn(nullptr, 0.3f, 0.0f); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { NodeTweens::FadeIn(nullptr, 0.3f, 0.0f); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { NodeTweens::MoveTo(nullptr, 1.0f, 1.0f, 0.3f); }));
}

}  // namespace
}  // namespace GameTests::tween
