// The shared completion handler that takes a tween's scene node out of its
// container, and what it leaves alone.

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/TweenFlow.h"

namespace GameTests::tween
{
namespace
{
using Game::TweenDefaults;

TEST(TweenDefaults, RemoveTargetOnCompleteTakesTheNodeOutOfItsContainer)
{
    TweenScope scope;
    auto container = New<Game::SceneContainer>();
    auto node = New<Game::SceneNode>();
    container->AddChild(node);
    TweenDefaults::RemoveTargetOnComplete(New<Game::Tween>(node, 1.0f, New<Game::TweenConfig>()));
    EXPECT_FALSE(node->get_Container());
    EXPECT_EQ(container->get_ChildCount(), 0);

    // A node without a container, a target that is no node, a timeline, nothing: no effect, no error.
    TweenDefaults::RemoveTargetOnComplete(New<Game::Tween>(node, 1.0f, New<Game::TweenConfig>()));
    TweenDefaults::RemoveTargetOnComplete(New<Game::Tween>(New<TweenTarget>(), 1.0f, New<Game::TweenConfig>()));
    TweenDefaults::RemoveTargetOnComplete(New<Game::TweenFlow>());
    TweenDefaults::RemoveTargetOnComplete(nullptr);

    // One handler for every config.
    EXPECT_EQ(TweenDefaults::RemoveTargetOnCompleteHandler().Get(),
              TweenDefaults::RemoveTargetOnCompleteHandler().Get());
}

}  // namespace
}  // namespace GameTests::tween
