// The shared completion handler that takes a tween's scene node out of its
// container, and what it leaves alone; the shared default ease a config
// gets from ApplyEase; the float property AddFloat adds.

#include "Game/Foundation/EaseType.h"
#include "Game/Foundation/NormalisedEase.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/TweenFlow.h"

namespace GameTests::tween
{
namespace
{
using Game::TweenDefaults;
using Game::TweenManager;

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

TEST(TweenDefaults, TheDefaultEaseIsTheGamesBackOut)
{
    struct Row
    {
        const char* name;
        float t, b, c, d;
        float expected;
    };
    const Row rows[] = {
        {"start", 0.0f, 10.0f, 20.0f, 2.0f, 10.0f},
        {"half way: the back-out overshoot 1.7", 1.0f, 10.0f, 20.0f, 2.0f, 10.0f + 20.0f * 1.0875f},
        {"end", 2.0f, 10.0f, 20.0f, 2.0f, 30.0f},
        {"no duration: the end at once", 0.0f, 10.0f, 20.0f, 0.0f, 30.0f},
        {"a negative duration: the end at once", 0.5f, 10.0f, 20.0f, -1.0f, 30.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(TweenDefaults::DefaultEase(row.t, row.b, row.c, row.d), row.expected) << row.name;
}

// ApplyEase hands the config one shared delegate, which a tween's
// properties then ease with whatever ease type the config chose.
TEST(TweenDefaults, ApplyEaseGivesTheConfigTheSharedDefaultEase)
{
    TweenScope scope;
    auto config = New<Game::TweenConfig>()->SetEaseType(Game::EaseType::ElasticOut);
    EXPECT_EQ(TweenDefaults::ApplyEase(config).Get(), config.Get());
    Ref<Game::EaseFunction> shared = config->easeFunction;
    ASSERT_TRUE(shared);
    EXPECT_EQ(TweenDefaults::ApplyEase(New<Game::TweenConfig>())->easeFunction.Get(), shared.Get());

    auto node = New<Game::SceneNode>();
    node->set_Scale(1.0f);
    TweenDefaults::AddFloat(config, quarn::Str("Scale"), 3.0f);
    TweenManager::To(node, 2.0f, config);
    TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
    EXPECT_FLOAT_EQ(node->get_Scale(), 1.0f + 2.0f * Game::NormalisedEase::BackOut(0.5f));
    TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
    EXPECT_FLOAT_EQ(node->get_Scale(), 3.0f);
}

TEST(TweenDefaults, AddFloatAddsANonRelativeFloatProperty)
{
    auto config = New<Game::TweenConfig>();
    EXPECT_EQ(TweenDefaults::AddFloat(config, quarn::Str("X"), 4.5f).Get(), config.Get());
    ASSERT_EQ(config->GetProperties()->Count(), 1);
    auto property = quarn::Cast<Game::FloatPropertyTween>((*config->GetProperties())[0]);
    EXPECT_EQ(Utf8(property->GetPropertyName()), "X");
    EXPECT_EQ(property->configuredValue, 4.5f);
    EXPECT_FALSE(property->isRelative);
}

}  // namespace
}  // namespace GameTests::tween
