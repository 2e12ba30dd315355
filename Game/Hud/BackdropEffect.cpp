/*
 * Draws the backdrop by one of two routes that the constructor picks and UsesFallback records.
 * That choice also decides which shader EffectMaterial carries, so the two must stay in step.
 * Raising Strength above 0 hands the effect to the scene framework, and Render then either blurs
 * through two temporaries or draws the plain veil. A frame the blur cannot draw goes through
 * FallBackThisFrame, which ends in the same DrawFallback as the permanent fallback. Both routes
 * take their veil from Strength, Darkness and OpacityDivisor, read afresh on each draw.
 */
#include "Game/Hud/BackdropEffect.h"

#include <algorithm>
#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Hud/PreferenceHooks.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Player/PlayerPrefs.h"
#include "ScriptingApi/Rendering/Graphics.h"

namespace Game
{

using OmbraEngine::Graphics;
using OmbraEngine::Material;
using OmbraEngine::RenderTexture;
using OmbraEngine::Shader;
using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{
// The trial states the effect reads and writes (ImageEffectState).
constexpr std::int32_t kNeverInstalled = 0;
constexpr std::int32_t kOnTrial = 1;
// Compared but never written here, whereas the trial state is written here on first install.
constexpr std::int32_t kPassed = 3;

// The veil's base opacity and the dark theme's opacity at divisor 1.
constexpr float kVeilBase = 0.4f;
constexpr float kDarkVeil = 0.5f;

// Asks the engine's equality operator whether the shader counts as null. It has to run before
// get_isSupported is called on the reference.
bool IsShader(const Ref<Shader>& shader)
{
    return !OmbraEngine::Object::op_Equality(shader, nullptr);
}
}  // namespace

BackdropEffect::BackdropEffect()
{
    OverlayTexture = quarn::As<OmbraEngine::Texture2D>(
        OmbraEngine::Resources::Load(quarn::Str(kOverlayTextureName), quarn::TypeOf<OmbraEngine::Texture2D>()));
    // Stays null when the model is too slow, the trial state forbids the blur or the shader is not
    // found, so one test below covers all three.
    Ref<Shader> blur;
    if (IsCapableModel(OmbraEngine::SystemInfo::get_deviceModel()))
    {
        const std::int32_t state = g_PreferenceHooks.GetEffectState();
        if (state == kNeverInstalled || state == kPassed)
        {
            // Records that the blur was attempted, not that it is in use. UsesFallback tells that.
            BlurVariant = kBlurVariant;
            blur = Shader::Find(quarn::Str(kBlurShaderName));
        }
    }
    if (IsShader(blur) && blur->get_isSupported())
    {
        UsesFallback = 0;
        EffectMaterial = quarn::New<Material>(blur);
        EffectMaterial->SetTexture(quarn::Str(kOverlayTextureProperty), OverlayTexture);
    }
    else
    {
        UsesFallback = 1;
        EffectMaterial = quarn::New<Material>(Shader::Find(quarn::Str(kFallbackShaderName)));
    }
    // No real buffer size equals (0, 0), as the longer side is 256, so the first blurred frame
    // always writes the tap offsets.
    BufferSize = Vector2(0.0f, 0.0f);
    // The veil getters divide by this, so it must not be left at the field's initial 0.
    OpacityDivisor = 1.0f;
}

bool BackdropEffect::IsCapableModel(Ref<quarn::String> model)
{
    // The comma ends the model number: "iPad2,1" is rejected, while a model beginning "iPad20,"
    // would pass.
    for (const char* prefix : kSlowModelPrefixes)
        if (model->StartsWith(quarn::Str(prefix)))
            return false;
    return true;
}

// ---- Properties ----

void BackdropEffect::set_Strength(float value)
{
    const float old = Strength;
    if (value == old)
        return;
    // Only a crossing of 0 touches the framework. A tween step from 0.2 to 0.6 just stores the
    // value.
    if (value > 0.0f && old <= 0.0f)
    {
        SceneFramework::instance->SetPostEffect(Ref<PostEffect>(this));
        // Written only over state 0, so a state that has already passed is not put back on trial.
        if (g_PreferenceHooks.GetEffectState() == kNeverInstalled)
            g_PreferenceHooks.SetEffectState(kOnTrial);
    }
    else if (value <= 0.0f && old > 0.0f)
    {
        SceneFramework::instance->SetPostEffect(nullptr);
    }
    // Stored last, so anything SetPostEffect calls still reads the old strength.
    Strength = value;
}

float BackdropEffect::get_VeilLevel()
{
    // In the light theme a divisor of 1 gives 0.6 and a divisor of 2 gives 0.8. Full darkness
    // gives 0 for either.
    return (1.0f - kVeilBase / OpacityDivisor) * (1.0f - Darkness);
}

float BackdropEffect::get_VeilOpacity()
{
    // Halfway between the divided and the undivided opacity, so the dark veil thins less than the
    // light one: a divisor of 2 takes dark from 0.5 to 0.375 but light from 0.4 to 0.2.
    const float dark = OmbraEngine::Mathf::Lerp(kDarkVeil / OpacityDivisor, kDarkVeil, 0.5f);
    return Darkness * dark + (1.0f - Darkness) * (kVeilBase / OpacityDivisor);
}

// ---- Theme ----

void BackdropEffect::ApplyTheme(Ref<MapTheme> theme, bool animate)
{
    const float target = theme->IsDark() ? 1.0f : 0.0f;
    if (!animate)
    {
        Darkness = target;
        return;
    }
    // The earlier tween is ended first, so that two do not drive Darkness towards different
    // targets.
    if (ThemeTween)
        ThemeTween->Destroy();
    // The tween reaches the property by its name, so the string and the accessors of Darkness must
    // keep matching.
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str(kDarknessProperty), false, target)
                                  ->SetEaseType(GameTuning::ShortTweenEase);
    ThemeTween = TweenManager::To(Ref<BackdropEffect>(this), GameTuning::ShortTweenTime, config);
}

// ---- Rendering ----

Vector2 BackdropEffect::BufferSizeFor(std::int32_t width, std::int32_t height)
{
    // The longer side keeps 256 and the other follows the aspect: 1920 by 1080 gives 256 by 144,
    // and a square source keeps 256 on both sides.
    Vector2 size(kBufferLength, kBufferLength);
    if (width > height)
        size.y = static_cast<float>(height) / static_cast<float>(width) * kBufferLength;
    else if (height > width)
        size.x = static_cast<float>(width) / static_cast<float>(height) * kBufferLength;
    return size;
}

void BackdropEffect::Render(Ref<RenderTexture> source, Ref<RenderTexture> destination)
{
    if (UsesFallback != 0)
    {
        RenderFallback();
        return;
    }
    // A null source counts as having no size, and is then not copied.
    const std::int32_t sourceWidth = source ? source->get_width() : 0;
    const std::int32_t sourceHeight = source ? source->get_height() : 0;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return FallBackThisFrame("the screen texture has no size", source, destination, false);
    if (!OverlayTexture)
        return FallBackThisFrame("its grain texture is missing", source, destination, true);

    const Vector2 size = BufferSizeFor(sourceWidth, sourceHeight);
    // The tap offsets depend only on the buffer size, so they are rewritten only when it changes.
    // For 256 by 144 they are about 0.0050 and 0.0089.
    if (size.x != BufferSize.x || size.y != BufferSize.y)
    {
        EffectMaterial->SetFloat(quarn::Str(kHorizontalOffsetProperty), kTapSpread / size.x);
        EffectMaterial->SetFloat(quarn::Str(kVerticalOffsetProperty), kTapSpread / size.y);
        BufferSize = size;
    }
    EffectMaterial->SetTexture(quarn::Str(kSourceProperty), source);
    EffectMaterial->SetFloat(quarn::Str(kStrengthProperty), Strength);
    EffectMaterial->SetFloat(quarn::Str(kTextureAlphaProperty), TextureAlpha);
    EffectMaterial->SetFloat(quarn::Str(kVeilOpacityProperty), get_VeilOpacity());
    EffectMaterial->SetFloat(quarn::Str(kVeilLevelProperty), get_VeilLevel());

    // A side that truncates to nothing (a source many times wider than
    // tall) still gets one pixel.
    const std::int32_t width = std::max(1, static_cast<std::int32_t>(size.x));
    const std::int32_t height = std::max(1, static_cast<std::int32_t>(size.y));
    Ref<RenderTexture> first = RenderTexture::GetTemporary(width, height);
    Ref<RenderTexture> second = RenderTexture::GetTemporary(width, height);
    const bool haveFirst = !OmbraEngine::Object::op_Equality(first, nullptr);
    const bool haveSecond = !OmbraEngine::Object::op_Equality(second, nullptr);
    // One temporary may have been granted without the other, so each is released on its own before
    // falling back.
    if (!haveFirst || !haveSecond)
    {
        if (haveFirst)
            RenderTexture::ReleaseTemporary(first);
        if (haveSecond)
            RenderTexture::ReleaseTemporary(second);
        return FallBackThisFrame("the blur buffers could not be obtained", source, destination, true);
    }
    Graphics::Blit(source, first);
    // Each round blurs horizontally from first into second. Round 0 brings the result back to
    // first with the vertical pass, and round 1 sends it to the destination with the composite
    // pass instead.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Graphics::Blit(first, second, EffectMaterial, kHorizontalPass);
        if (i == 0)
            Graphics::Blit(second, first, EffectMaterial, kVerticalPass);
        else
            Graphics::Blit(second, destination, EffectMaterial, kCompositePass);
    }
    // Released only after the last pass, which still reads second.
    RenderTexture::ReleaseTemporary(first);
    RenderTexture::ReleaseTemporary(second);
}

void BackdropEffect::FallBackThisFrame(const char* reason, const Ref<RenderTexture>& source,
                                       const Ref<RenderTexture>& destination, bool copySource)
{
    if (!fallbackReported)
    {
        fallbackReported = true;
        OmbraEngine::Debug::LogWarning(
            quarn::Str(std::string("The backdrop is drawn without its blur: ") + reason + "."));
    }
    // EffectMaterial carries the blur shader on this route, so the fallback needs a material of
    // its own, made once and kept for later frames.
    if (!fallbackMaterial)
        fallbackMaterial = quarn::New<Material>(Shader::Find(quarn::Str(kFallbackShaderName)));
    // The main camera drew into the source: without the copy the screen
    // would hold nothing under the veil.
    if (copySource)
        Graphics::Blit(source, destination);
    DrawFallback(fallbackMaterial);
}

void BackdropEffect::RenderFallback()
{
    // Render comes here only when UsesFallback is set, and then EffectMaterial was built from the
    // fallback shader.
    DrawFallback(EffectMaterial);
}

void BackdropEffect::DrawFallback(const Ref<Material>& material)
{
    // With TextureAlpha at 0 or less the first atlas's texture stands in for the grain, or null
    // when there is no atlas.
    Ref<OmbraEngine::Texture> texture;
    if (TextureAlpha > 0.0f)
        texture = OverlayTexture;
    else if (Ref<AtlasRegistry> atlases = SceneFramework::Atlases; atlases && atlases->atlases->Count() > 0)
        texture = (*atlases->atlases)[0]->texture;
    material->SetColor(quarn::Str(kTextureTintProperty), OmbraEngine::Color(1.0f, 1.0f, 1.0f, TextureAlpha));
    const float level = Strength * get_VeilLevel();
    // Equals Strength x (1 - veil opacity). In the light theme at divisor 1, full strength gives
    // 0.6 for both level and alpha, half strength 0.3, and strength 0 gives 0.
    const float alpha = 1.0f - ((1.0f - Strength) + get_VeilOpacity() * Strength);
    material->SetColor(quarn::Str(kVeilColourProperty), OmbraEngine::Color(level, level, level, alpha));
    Graphics::Blit(texture, nullptr, material);
}

}  // namespace Game

QUARN_DEFINE(Game::BackdropEffect);
