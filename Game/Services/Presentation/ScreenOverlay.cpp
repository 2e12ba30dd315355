/*
 * Makes the full-screen nodes and the backdrop effect up front, then drives them along separate
 * paths: the level sets the tint's alpha, FadeTo sets the effect's parameters, and the theme sets
 * the grain's alpha. The tint and grain sprites join the stage in the constructor and leave or
 * return through SetShown, while the flash and the cover join only while they are needed. Effect
 * tweens are kept in two slots so that a later call can end them; grain tweens are ended by their
 * target. The stage layers, the screen manager and the white region must exist before the
 * constructor runs.
 */
#include "Game/Services/Presentation/ScreenOverlay.h"

#include <cmath>

#include "Game/App/Data/MapTheme.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Loading/Resources.h"

namespace Game
{

using quarn::Ref;

namespace
{
// The effect tweens' slots: the first two parameters, the third.
constexpr std::int32_t kStrengthSlot = 0;
constexpr std::int32_t kTextureSlot = 1;
// The third argument of the overlay's sprite constructors.
constexpr std::int32_t kSpriteFlag = 1;
constexpr std::int32_t kLightThemeAlpha = 255;
constexpr std::int32_t kDarkThemeAlpha = 0;

// Each tween gets a config of its own, because the callers chain their properties, ease and delay
// onto it.
Ref<TweenConfig> OverlayTween()
{
    return quarn::New<TweenConfig>();
}
}  // namespace

// The tint takes layer index 28, the grain 29, and the flash and the cover share 30.
ScreenOverlay::ScreenOverlay()
{
    effectTweens = EffectTweens::New(2);
    Ref<StageLayers> layers = ShapeLibrary::Layers();
    Ref<Stage> stage = OverlayStage();
    const std::int32_t width = static_cast<std::int32_t>(SceneFramework::ScreenManager->pixelWidth);
    const std::int32_t height = static_cast<std::int32_t>(SceneFramework::ScreenManager->pixelHeight);

    tintSprite = quarn::New<SpriteNode>(SceneFramework::whiteRegion, SceneShader::GetSlot(SceneShaderSlot::kDefault),
                                        layers->GetLayer28Index(), kSpriteFlag);
    tintSprite->set_Color(OmbraEngine::Color32(0, 0, 0, 255));
    FillScreen(tintSprite, width, height);
    // The sprite was just coloured with alpha 255; this makes it clear before it joins the stage.
    // The level field starts at -1, so the equal-level test in SetLevel does not swallow this
    // first call.
    SetLevel(1.0f);
    stage->AddChild(tintSprite);

    // Without the grain texture textureSprite stays null, which is why the other methods test it.
    if (Ref<AtlasRegion> grain = GrainRegion())
    {
        textureSprite = quarn::New<SpriteNode>(grain, SceneShader::GetSlot(SceneShaderSlot::kColorTexture),
                                               layers->GetLayer29Index(), kSpriteFlag);
        // Clear until the first theme says whether the map is light: what
        // is drawn before any map (the start-up, the tools' pictures) has
        // no grain over it.
        textureSprite->set_Alpha(kDarkThemeAlpha);
        FillScreen(textureSprite, width, height);
        stage->AddChild(textureSprite);
    }

    flashRectangle =
        quarn::New<MeshNode>(ShapeLibrary::GetInstance()->GetUnitSquare(), layers->GetLayer30Index(), 0, nullptr);
    // The square is 2 units on a side, hence the 2.0 here and in OnResize.
    flashRectangle->set_ScaleX(FillScale(width, 2.0f));
    flashRectangle->set_ScaleY(FillScale(height, 2.0f));

    cover = quarn::New<SpriteNode>(SceneFramework::whiteRegion, SceneShader::GetSlot(SceneShaderSlot::kDefault),
                                   layers->GetLayer30Index(), kSpriteFlag);
    cover->set_Color(OmbraEngine::Color32(0, 0, 0, 255));
    // Far larger than any screen, so OnResize has no need to touch the cover.
    cover->set_Scale(kCoverScale);

    imageEffect = quarn::New<BackdropEffect>();
}

Ref<Stage> ScreenOverlay::OverlayStage()
{
    return ShapeLibrary::Layers()->GetOverlayStack();
}

// The grain texture joins the registry as a single-image atlas the first
// time an overlay needs it; without the texture there is no grain sprite.
Ref<AtlasRegion> ScreenOverlay::GrainRegion()
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    Ref<quarn::String> name = quarn::Str(kGrainElementName);
    if (!atlases->FindAtlas(name))
    {
        auto texture = quarn::As<OmbraEngine::Texture2D>(
            OmbraEngine::Resources::Load(name, quarn::TypeOf<OmbraEngine::Texture2D>()));
        // Nothing is registered in this case, so a later call tries to load the texture again.
        if (!texture)
            return nullptr;
        atlases->AddAtlasFromTexture(name, texture);
    }
    return atlases->FindRegion(name);
}

// ---- Level ----

std::int32_t ScreenOverlay::TintAlpha(float value)
{
    // Level 1 gives 0, 1.5 gives 127.5 rounded up to 128, and 2 gives 255. Rounding up keeps a
    // level just above 1 at an alpha of at least 1. The range is not limited here: level 0 gives
    // -255.
    return static_cast<std::int32_t>(std::ceil((value - 1.0f) * 255.0f));
}

float ScreenOverlay::GetLevel()
{
    return tintSprite ? level : 0.0f;
}

void ScreenOverlay::SetLevel(float value)
{
    if (!tintSprite || value == level)
        return;
    level = value;
    tintSprite->set_Alpha(TintAlpha(value));
}

void ScreenOverlay::FadeLevel(float value, float duration, float delay)
{
    // The delay is ignored on this path: the level changes at once.
    if (duration <= 0.0f)
    {
        SetLevel(value);
        return;
    }
    // The tween drives this object's own Level property, so its steps pass through set_Level and
    // SetLevel and the tint's alpha follows.
    Ref<TweenConfig> config = OverlayTween()
                                  ->AddFloatProperty(quarn::Str(kLevelProperty), false, value)
                                  ->SetEaseType(kFadeEase)
                                  ->SetDelay(delay);
    TweenManager::To(Ref<ScreenOverlay>(this), duration, config);
}

// ---- The image effect ----

void ScreenOverlay::EndEffectTween(std::int32_t slot)
{
    // A slot is not emptied when its tween finishes, only here or when a new tween replaces it, so
    // Destroy can also reach a tween that has run its course.
    if (Ref<Tween> running = (*effectTweens)[slot])
        running->Destroy();
    (*effectTweens)[slot] = nullptr;
}

void ScreenOverlay::FadeTo(std::int32_t mode, float first, float second, float duration, float delay)
{
    // Read before the running tweens are ended. In mode 2 the third parameter therefore stays
    // where an interrupted fade had brought it: caught at 0.4, it keeps 0.4.
    const float current = mode == 1 ? 0.0f : imageEffect->get_TextureAlpha();
    const float third = mode != 0 ? current : 1.0f;
    // Both slots are ended before the duration is looked at, since a tween still running would
    // overwrite values set at once.
    EndEffectTween(kStrengthSlot);
    EndEffectTween(kTextureSlot);
    if (duration <= 0.0f)
    {
        imageEffect->set_Strength(first);
        imageEffect->set_OpacityDivisor(second);
        imageEffect->set_TextureAlpha(third);
        return;
    }
    // Strength and divisor share one tween, and so one slot, because their timing is the same.
    Ref<TweenConfig> both = OverlayTween()
                                ->AddFloatProperty(quarn::Str(kStrengthProperty), false, first)
                                ->AddFloatProperty(quarn::Str(kDivisorProperty), false, second)
                                ->SetEaseType(kFadeEase)
                                ->SetDelay(delay);
    (*effectTweens)[kStrengthSlot] = TweenManager::To(imageEffect, duration, both);
    // The third parameter needs a tween of its own for its shorter time: a fade of 0.65 s changes
    // it in 0.195 s, after the same delay.
    Ref<TweenConfig> texture = OverlayTween()
                                   ->AddFloatProperty(quarn::Str(kTextureAlphaProperty), false, third)
                                   ->SetEaseType(kFadeEase)
                                   ->SetDelay(delay);
    (*effectTweens)[kTextureSlot] = TweenManager::To(imageEffect, duration * kTextureAlphaTimeShare, texture);
}

void ScreenOverlay::SetEffectValue(float value)
{
    if (!imageEffect)
        return;
    // Only the third parameter's tween is ended; a running fade of the other two goes on.
    EndEffectTween(kTextureSlot);
    imageEffect->set_TextureAlpha(value);
}

// ---- Flash ----

void ScreenOverlay::Flash()
{
    flashRectangle->set_IsVisible(true);
    // An earlier flash has left the alpha at 0, so it is set back each time.
    flashRectangle->set_Alpha(255);
    OverlayStage()->AddChild(flashRectangle);
    // The rectangle stays opaque through the delay and then fades, 2.25 s in all. The completion
    // handler takes it off the stage.
    Ref<TweenConfig> config = OverlayTween()
                                  ->AddIntProperty(quarn::Str(kAlphaProperty), 0, false)
                                  ->SetDelay(kFlashDelay)
                                  ->SetEaseType(kFlashEase)
                                  ->SetOnComplete(TweenDefaults::RemoveTargetOnCompleteHandler());
    TweenManager::To(flashRectangle, kFlashDuration, config);
}

// ---- Screen ----

float ScreenOverlay::FillScale(std::int32_t pixels, float units)
{
    // For 1920 pixels, 4 units and 2 pixels per unit this gives 1922 / 8 = 240.25, and 4 x 240.25
    // x 2 is 1922 pixels. The units must not be 0.
    return (static_cast<float>(pixels) + 2.0f) / (units * SceneFramework::pixelsPerPoint);
}

void ScreenOverlay::FillScreen(const Ref<SpriteNode>& sprite, std::int32_t width, std::int32_t height)
{
    const OmbraEngine::Rect bounds = sprite->get_TextureRect();
    sprite->set_ScaleX(FillScale(width, bounds.width));
    sprite->set_ScaleY(FillScale(height, bounds.height));
}

// Sizes the nodes through their references, so those off the stage at the moment have the right
// size when they return.
void ScreenOverlay::OnResize(std::int32_t width, std::int32_t height)
{
    FillScreen(tintSprite, width, height);
    if (textureSprite)
        FillScreen(textureSprite, width, height);
    flashRectangle->set_ScaleX(FillScale(width, 2.0f));
    flashRectangle->set_ScaleY(FillScale(height, 2.0f));
}

// ---- Theme ----

void ScreenOverlay::ApplyTheme(Ref<MapTheme> theme, bool animate)
{
    if (!textureSprite)
        return;
    // A themeAlpha of -1 means that no theme has been applied yet.
    const bool animated = animate && themeAlpha != -1;
    // Comes before the test for equal darkness, because two themes of the same darkness can still
    // differ for the effect.
    imageEffect->ApplyTheme(theme, animated);
    const std::int32_t target = theme->IsDark() ? kDarkThemeAlpha : kLightThemeAlpha;
    if (target == themeAlpha)
        return;
    // Holds the target, not the alpha shown now, so a repeated call during a tween returns early
    // and lets it run on.
    themeAlpha = target;
    // Ends a tween towards the old target, which would otherwise go on changing the alpha against
    // the new one.
    TweenManager::KillTweensOf(textureSprite);
    if (animated)
    {
        Ref<TweenConfig> config = OverlayTween()
                                      ->AddIntProperty(quarn::Str(kAlphaProperty), target, false)
                                      ->SetEaseType(GameTuning::ShortTweenEase);
        TweenManager::To(textureSprite, GameTuning::ShortTweenTime, config);
    }
    else
    {
        textureSprite->set_Alpha(target);
    }
}

// ---- Showing ----

void ScreenOverlay::SetShown(bool value)
{
    // The field starts true because the constructor has already put both sprites on the stage. The
    // flash and the cover do not follow this switch.
    if (value == shown)
        return;
    shown = value;
    if (value)
    {
        Ref<Stage> stage = OverlayStage();
        if (tintSprite)
            stage->AddChild(tintSprite);
        if (textureSprite)
            stage->AddChild(textureSprite);
        return;
    }
    if (tintSprite)
        tintSprite->RemoveFromContainer();
    if (textureSprite)
        textureSprite->RemoveFromContainer();
}

// The answer comes from the node's container, so there is no separate flag to keep in step.
bool ScreenOverlay::IsCoverShown()
{
    return bool(cover->get_Container());
}

void ScreenOverlay::SetCoverShown(bool value)
{
    if (value == IsCoverShown())
        return;
    if (value)
        OverlayStage()->AddChild(cover);
    else
        cover->RemoveFromContainer();
}

}  // namespace Game

QUARN_DEFINE(Game::ScreenOverlay);
