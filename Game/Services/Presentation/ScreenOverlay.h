#pragma once
// ScreenOverlay: what lies over everything the game draws, on the overlay
// stage: a black tint sprite whose opacity follows the level (1 clear, 2
// black: the screens' fades and the capture's clean frame), the grain
// sprite shown on light map themes, a white flash, a black cover that hides
// the screen while the display mode changes, and the backdrop effect whose
// three parameters it sets or tweens (BackdropEffect: Strength,
// OpacityDivisor, TextureAlpha). The application controller makes the one
// instance after the stage layers and calls it on every resize, on theme
// changes and around display-mode changes.
//
// Contract:
// - The tint sprite's alpha is ceil((level - 1) x 255), clamped to 0..255;
//   SetLevel with the current level, or without a tint sprite, does
//   nothing; GetLevel reads 0 without one.
// - Screen-filling: a sprite w x h units wide on a W x H pixel screen at s
//   pixels per unit gets the scales (W + 2) / (w s) and (H + 2) / (h s): one
//   pixel over every edge. The flash rectangle (2 units square) likewise.
// - FadeLevel and FadeTo with a duration of 0 or less set at once; else
//   they tween with ease 6 (the level; the effect's first two parameters
//   over the duration and the third over 0.3 of it, the same delay).
//   FadeTo's third target: 1 in mode 0, 0 in mode 1, the current value
//   otherwise. A new FadeTo ends both running effect tweens first;
//   SetEffectValue ends the third's.
// - The grain sprite is clear until the first ApplyTheme, which sets its
//   alpha at once (255 light, 0 dark), whatever `animate` says; later calls tween it over the
//   UI's short tween time and ease when asked, and change nothing but the
//   effect when the darkness is the same.
// - SetShown and SetCoverShown with the current state do nothing; the
//   cover is on the stage at most once.
// - Flash: the rectangle opaque on the stage, fading over 2 s after 0.25 s
//   (ease 5), then taken off.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Hud/BackdropEffect.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Stage;

class ScreenOverlay final : public quarn::Object
{
public:
    using EffectTweens = quarn::Array<quarn::Ref<Tween>>;

    // The tweened properties: the overlay's level, the nodes' alpha, the
    // effect's parameters.
    static constexpr const char* kLevelProperty = "Level";
    static constexpr const char* kAlphaProperty = "Alpha";
    static constexpr const char* kStrengthProperty = "Strength";
    static constexpr const char* kDivisorProperty = "OpacityDivisor";
    static constexpr const char* kTextureAlphaProperty = "TextureAlpha";
    static constexpr std::int32_t kFadeEase = 6;
    static constexpr float kTextureAlphaTimeShare = 0.3f;
    static constexpr float kFlashDuration = 2.0f;
    static constexpr float kFlashDelay = 0.25f;
    static constexpr std::int32_t kFlashEase = 5;
    static constexpr float kCoverScale = 9999999.0f;
    // The grain sprite's element: the backdrop's grain texture as a
    // single-image atlas of the framework's registry.
    static constexpr const char* kGrainElementName = BackdropEffect::kOverlayTextureName;

    bool shown = true;
    quarn::Ref<SpriteNode> tintSprite;
    quarn::Ref<SpriteNode> textureSprite;
    quarn::Ref<MeshNode> flashRectangle;
    std::int32_t themeAlpha = -1;
    float level = -1.0f;
    quarn::Ref<BackdropEffect> imageEffect;
    quarn::Ref<EffectTweens> effectTweens;
    quarn::Ref<SpriteNode> cover;

    ScreenOverlay();

    float GetLevel();
    void SetLevel(float value);
    // The level as a tweenable property.
    float get_Level() { return GetLevel(); }
    void set_Level(float value) { SetLevel(value); }
    void FadeLevel(float value, float duration, float delay);
    void FadeTo(std::int32_t mode, float first, float second, float duration, float delay);
    void SetEffectValue(float value);
    void Flash();
    void OnResize(std::int32_t width, std::int32_t height);
    void ApplyTheme(quarn::Ref<MapTheme> theme, bool animate);
    bool IsShown() { return shown; }
    void SetShown(bool value);
    bool IsCoverShown();
    void SetCoverShown(bool value);
    quarn::Ref<BackdropEffect> GetImageEffect() { return imageEffect; }

    // The tint sprite's alpha for a level.
    static std::int32_t TintAlpha(float value);
    // The screen-filling scale of a side of `units` framework units on a
    // side of `pixels` screen pixels.
    static float FillScale(std::int32_t pixels, float units);

    QUARN_CLASS("Game", ScreenOverlay, quarn::Object)
    {
        QUARN_FIELD(shown, quarn::FieldFlags::Private);
        QUARN_FIELD(tintSprite);
        QUARN_FIELD(textureSprite);
        QUARN_FIELD(flashRectangle);
        QUARN_FIELD(themeAlpha, quarn::FieldFlags::Private);
        QUARN_FIELD(level, quarn::FieldFlags::Private);
        QUARN_FIELD(imageEffect);
        QUARN_FIELD(effectTweens);
        QUARN_FIELD(cover);
        QUARN_METHOD(GetLevel);
        QUARN_METHOD(SetLevel);
        QUARN_METHOD(get_Level);
        QUARN_METHOD(set_Level);
        QUARN_METHOD(FadeLevel);
        QUARN_METHOD(FadeTo);
        QUARN_METHOD(SetEffectValue);
        QUARN_METHOD(Flash);
        QUARN_METHOD(OnResize);
        QUARN_METHOD(ApplyTheme);
        QUARN_METHOD(IsShown);
        QUARN_METHOD(SetShown);
        QUARN_METHOD(IsCoverShown);
        QUARN_METHOD(SetCoverShown);
        QUARN_METHOD(GetImageEffect);
        QUARN_METHOD(TintAlpha);
        QUARN_METHOD(FillScale);
    }

private:
    static quarn::Ref<Stage> OverlayStage();
    static quarn::Ref<AtlasRegion> GrainRegion();
    void FillScreen(const quarn::Ref<SpriteNode>& sprite, std::int32_t width, std::int32_t height);
    void EndEffectTween(std::int32_t slot);
};

}  // namespace Game
