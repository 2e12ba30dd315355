// The scale tween properties on a real engine transform: the local scale
// they read when the tween begins and write every frame.

#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/TweenPath.h"

namespace GameTests::tween
{
namespace
{
using Game::TweenManager;
using OmbraEngine::Vector3;

using ScaleTweensInPlayer = TweenPlayerTest;

// Frames of 0.1 s; the tweens last 0.4 s, linear.
TEST_F(ScaleTweensInPlayer, ScalesOfARealTransform)
{
    auto nodes = quarn::Array<Vector3>::New(2);
    (*nodes)[0] = Vector3(0, 0, 0);
    (*nodes)[1] = Vector3(4, 0, 8);
    struct Row
    {
        const char* name;
        Ref<Game::TweenConfig> config;
        Vector3 atHalf;
    };
    const Row rows[] = {
        {"to", New<Game::TweenConfig>()->AddScale(false, Vector3(3, 1, 5)), Vector3(2, 1.5f, 3.5f)},
        {"relative uniform", New<Game::TweenConfig>()->AddScale(true, 2.0f), Vector3(2, 3, 3)},
        {"relative path", New<Game::TweenConfig>()->AddScalePath(New<Game::TweenPath>(nodes), true), Vector3(3, 2, 6)},
    };
    for (const Row& row : rows)
    {
        auto holder = New<OmbraEngine::GameObject>(quarn::Str(row.name));
        Ref<OmbraEngine::Transform> transform = holder->get_transform();
        transform->set_localScale(Vector3(1, 2, 2));
        TweenManager::To(transform, 0.4f, row.config);
        RunFrames(2);
        Vector3 scale = transform->get_localScale();
        EXPECT_NEAR(scale.x, row.atHalf.x, 1e-4f) << row.name;
        EXPECT_NEAR(scale.y, row.atHalf.y, 1e-4f) << row.name;
        EXPECT_NEAR(scale.z, row.atHalf.z, 1e-4f) << row.name;
        OmbraEngine::Object::DestroyImmediate(holder);
    }
}

}  // namespace
}  // namespace GameTests::tween
