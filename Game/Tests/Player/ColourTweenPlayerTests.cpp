// The colour tween properties on engine objects: the material a 32-bit
// colour property keeps for a game object, a renderer or another component,
// and a by-name colour tween of a real material's colour.

#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/NamedColourTweenProperties.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace GameTests::tween
{
namespace
{
using ColourTweensInPlayer = TweenPlayerTest;
using OmbraEngine::Color;

Ref<OmbraEngine::Material> ColouredMaterial()
{
    Ref<OmbraEngine::Shader> shader = OmbraEngine::Shader::Find(quarn::Str("Hidden/Internal-Colored"));
    return shader ? New<OmbraEngine::Material>(shader) : nullptr;
}

// The renderer's own material, made by the first request, whatever the
// target leads to it; a game object without a renderer has none.
TEST_F(ColourTweensInPlayer, TheColor32PropertyKeepsItsTargetsMaterial)
{
    auto holder = New<OmbraEngine::GameObject>(quarn::Str("Disc"));
    Ref<OmbraEngine::MeshRenderer> renderer = holder->AddComponent<OmbraEngine::MeshRenderer>();
    Ref<OmbraEngine::Material> shared = ColouredMaterial();
    ASSERT_TRUE(shared);
    renderer->set_sharedMaterial(shared);
    const Ref<quarn::Object> targets[] = {holder, renderer, holder->get_transform()};
    Ref<OmbraEngine::Material> first;
    for (const Ref<quarn::Object>& target : targets)
    {
        auto property = New<Game::NamedColor32TweenProperty>(quarn::Str("Tint"), OmbraEngine::Color32(), false);
        property->Init(New<Game::Tween>(target, 1.0f, New<Game::TweenConfig>()));
        ASSERT_TRUE(OmbraEngine::Object::op_Implicit(property->material)) << target->GetType()->ToString()->ToUtf8();
        EXPECT_NE(property->material.Get(), shared.Get());
        if (!first)
            first = property->material;
        EXPECT_EQ(property->material.Get(), first.Get());
    }
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), first.Get());

    auto bare = New<Game::NamedColor32TweenProperty>(quarn::Str("Tint"), OmbraEngine::Color32(), false);
    bare->Init(New<Game::Tween>(New<OmbraEngine::GameObject>(quarn::Str("Bare")), 1.0f, New<Game::TweenConfig>()));
    EXPECT_FALSE(bare->material);
}

// Frames of 0.1 s: half way through a 0.4 s tween after two.
TEST_F(ColourTweensInPlayer, AMaterialsColourByName)
{
    Ref<OmbraEngine::Material> material = ColouredMaterial();
    ASSERT_TRUE(material);
    material->set_color(Color(0.0f, 0.0f, 1.0f, 1.0f));
    Game::TweenManager::To(material, 0.4f,
                           New<Game::TweenConfig>()->AddColorProperty(quarn::Str("color"), false, Color(1, 0, 0, 0)));
    RunFrames(2);
    Color halfWay = material->get_color();
    EXPECT_NEAR(halfWay.r, 0.5f, 1e-5f);
    EXPECT_NEAR(halfWay.b, 0.5f, 1e-5f);
    EXPECT_NEAR(halfWay.a, 0.5f, 1e-5f);
    RunFrames(3);
    EXPECT_TRUE(material->get_color().Equals(Color(1, 0, 0, 0)));
}

}  // namespace
}  // namespace GameTests::tween
