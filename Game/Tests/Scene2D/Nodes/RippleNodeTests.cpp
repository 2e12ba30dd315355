// RippleNode: the child's alpha and scale frame by frame through one ripple
// and into the next, a ripple that plays once and leaves, one its owner took
// away, and one the owner restarts.

#include "Game/Scene2D/Nodes/RippleNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/TweenFlow.h"

namespace GameTests::tween
{
namespace
{
using Game::RippleNode;
using Game::SceneContainer;
using Game::SceneNode;
using Game::TweenManager;
using Game::TweenPass;

struct ChildState
{
    std::int32_t alpha;
    float scale;
};

void ExpectChild(const Ref<SceneNode>& child, ChildState expected, const char* when)
{
    EXPECT_EQ(child->get_Alpha(), expected.alpha) << when;
    EXPECT_NEAR(child->get_Scale(), expected.scale, 1e-4f) << when;
}

// Frames of 0.5 s: the fade (1.567 s) and the growth (1.667 s), both
// exponential out, end within the fourth; the next ripple starts at once.
TEST(RippleNode, ALoopingRippleFrameByFrame)
{
    TweenScope scope;
    auto layer = New<SceneContainer>();
    auto disc = New<SceneNode>();
    disc->set_Alpha(40);
    disc->set_Scale(3.0f);
    auto ripple = New<RippleNode>(disc, true);
    layer->AddChild(ripple);
    EXPECT_EQ(ripple->child.Get(), disc.Get());
    EXPECT_EQ(disc->get_Container().Get(), static_cast<SceneContainer*>(ripple.Get()));
    EXPECT_TRUE(ripple->get_Looping());
    ExpectChild(disc, {255, 0.0f}, "at once");

    const ChildState frames[] = {
        {28, 5.249688f},  // 0.5 s
        {3, 5.906172f},   // 1.0 s
        {0, 5.988267f},   // 1.5 s: faded out, nearly grown
        {255, 0.0f},      // 2.0 s: the ripple ended at (0, 6) and the next one began
        {28, 5.249688f},  // the next ripple, 0.5 s in
    };
    for (const ChildState& frame : frames)
    {
        TweenManager::RunPass(TweenPass::Frame, 0.5f);
        ExpectChild(disc, frame, "frame");
    }
    EXPECT_EQ(scope.Registered(), 1);
    EXPECT_EQ(ripple->get_Container().Get(), layer.Get());
}

TEST(RippleNode, ARippleWithoutLoopingPlaysOnceAndLeaves)
{
    TweenScope scope;
    auto layer = New<SceneContainer>();
    auto disc = New<SceneNode>();
    auto ripple = New<RippleNode>(disc, false);
    layer->AddChild(ripple);
    EXPECT_FALSE(ripple->get_Looping());
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(ripple->get_Container().Get(), layer.Get());
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    ExpectChild(disc, {0, 6.0f}, "at the end");
    EXPECT_FALSE(ripple->get_Container());
    EXPECT_EQ(layer->get_ChildCount(), 0);
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(scope.Registered(), 0);
}

// Taken out of its container while it ripples, a looping ripple finishes the
// ripple under way and starts no other.
TEST(RippleNode, ARippleTakenAwayStopsLooping)
{
    TweenScope scope;
    auto layer = New<SceneContainer>();
    auto disc = New<SceneNode>();
    auto ripple = New<RippleNode>(disc, true);
    layer->AddChild(ripple);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    ripple->RemoveFromContainer();
    TweenManager::RunPass(TweenPass::Frame, 2.0f);
    ExpectChild(disc, {0, 6.0f}, "after the ripple under way");
    EXPECT_FALSE(ripple->get_Looping());
    EXPECT_FALSE(ripple->timeline);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_EQ(scope.Registered(), 0);
    ExpectChild(disc, {0, 6.0f}, "later");
}

// Play starts the ripple over: the running timeline goes, one drives the child.
TEST(RippleNode, PlayStartsTheRippleOver)
{
    TweenScope scope;
    auto layer = New<SceneContainer>();
    auto disc = New<SceneNode>();
    auto ripple = New<RippleNode>(disc, true);
    layer->AddChild(ripple);
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    Ref<Game::TweenFlow> first = ripple->timeline;
    ripple->Play();
    ExpectChild(disc, {255, 0.0f}, "restarted");
    EXPECT_NE(ripple->timeline.Get(), first.Get());
    EXPECT_EQ(first->state, Game::TweenState::Destroyed);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_EQ(scope.Registered(), 1);
    ExpectChild(disc, {28, 5.249688f}, "0.5 s into the new ripple");

    // Cleared looping ends the ripple at its next Play.
    ripple->ClearLooping();
    ripple->Play();
    EXPECT_FALSE(ripple->get_Container());
    EXPECT_FALSE(ripple->timeline);
}

}  // namespace
}  // namespace GameTests::tween
