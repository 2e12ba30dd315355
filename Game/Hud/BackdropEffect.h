#pragma once
// BackdropEffect: the full-screen image effect behind menus and panels. It
// softens the map: a blur in two small temporaries composited into the
// screen under a light or dark veil with a grain texture over it (the full
// rendering, shader "UI/Backdrop Blur"), or, where the blur must not run,
// the veil and the texture drawn straight over the screen (the fallback,
// "UI/Backdrop Fallback"). The screen overlay owns the one instance and
// drives it by tweening its properties by name (Strength, OpacityDivisor,
// TextureAlpha, Darkness).
//
// Contract:
// - Construction chooses the rendering once: the full one only on a device
//   model that begins with none of kSlowModelPrefixes, while the stored
//   trial state is "never installed" (0) or "passed" (3), and when the blur
//   shader is there and supported. Everything else gets the fallback for
//   the rest of the run.
// - set_Strength installs the effect on the scene framework when the value
//   rises above 0 and removes it when it falls to 0 or below; nothing else
//   changes anything. The first install ever writes the trial state 1
//   (durably, before the first frame is drawn with it): a run that dies
//   while the effect is on trial leaves 1 behind, and every later start
//   takes the fallback. The application controller turns 1 into 3 on its
//   next frame.
// - Render (source, destination; null destination is the screen): the full
//   rendering blurs the source in two temporaries of 256 pixels on the
//   longer side (copy, then passes 0, 1, 0 and 2, the last into the
//   destination). A source of no size, a missing grain texture or
//   temporaries the engine does not give draw the fallback for that frame,
//   reported once per effect.
// - VeilLevel and VeilOpacity are recomputed from Darkness and
//   OpacityDivisor on every read.
// - ApplyTheme sets Darkness (1 dark, 0 light) at once or tweens it over the
//   UI's short tween time and ease.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Framework/PostEffect.h"
#include "Game/UI/Tween/Tween.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class BackdropEffect final : public PostEffect
{
public:
    static constexpr const char* kBlurShaderName = "UI/Backdrop Blur";
    static constexpr const char* kFallbackShaderName = "UI/Backdrop Fallback";
    static constexpr const char* kOverlayTextureName = "Game/BackdropGrain";
    // Models of devices too slow for the blur. No desktop reports a model
    // that begins with one of them.
    static constexpr const char* kSlowModelPrefixes[] = {"iPhone4,", "iPad2,", "iPod5,"};
    static constexpr float kBufferLength = 256.0f;
    static constexpr float kTapSpread = 9.0f / 7.0f;
    static constexpr std::int32_t kBlurVariant = 3;

    // The shader properties.
    static constexpr const char* kOverlayTextureProperty = "_OverlayTex";
    static constexpr const char* kHorizontalOffsetProperty = "_BlurOffsetX";
    static constexpr const char* kVerticalOffsetProperty = "_BlurOffsetY";
    static constexpr const char* kSourceProperty = "_SourceTex";
    static constexpr const char* kStrengthProperty = "_Strength";
    static constexpr const char* kTextureAlphaProperty = "_TextureAlpha";
    static constexpr const char* kVeilOpacityProperty = "_VeilOpacity";
    static constexpr const char* kVeilLevelProperty = "_VeilLevel";
    static constexpr const char* kTextureTintProperty = "_TextureTint";
    static constexpr const char* kVeilColourProperty = "_VeilColor";

    // The effect's own tweened property.
    static constexpr const char* kDarknessProperty = "Darkness";
    // The passes of the blur shader.
    static constexpr std::int32_t kHorizontalPass = 0;
    static constexpr std::int32_t kVerticalPass = 1;
    static constexpr std::int32_t kCompositePass = 2;

    quarn::Ref<OmbraEngine::Texture2D> OverlayTexture;
    quarn::Ref<OmbraEngine::Material> EffectMaterial;
    OmbraEngine::Vector2 BufferSize;
    float Strength = 0.0f;
    float TextureAlpha = 0.0f;
    std::int32_t UsesFallback = 0;
    std::int32_t BlurVariant = 0;
    quarn::Ref<Tween> ThemeTween;
    float Darkness = 0.0f;
    float OpacityDivisor = 0.0f;
    // A frame the full rendering cannot draw: whether that was reported,
    // and the fallback shader's material it is drawn with.
    bool fallbackReported = false;
    quarn::Ref<OmbraEngine::Material> fallbackMaterial;

    BackdropEffect();

    void Render(quarn::Ref<OmbraEngine::RenderTexture> source,
                quarn::Ref<OmbraEngine::RenderTexture> destination) override;
    bool UsesRenderTarget() override { return UsesFallback == 0; }
    void RenderFallback();
    void ApplyTheme(quarn::Ref<MapTheme> theme, bool animate);

    float get_Strength() { return Strength; }
    void set_Strength(float value);
    float get_TextureAlpha() { return TextureAlpha; }
    void set_TextureAlpha(float value) { TextureAlpha = value; }
    float get_OpacityDivisor() { return OpacityDivisor; }
    void set_OpacityDivisor(float value) { OpacityDivisor = value; }
    float get_Darkness() { return Darkness; }
    void set_Darkness(float value) { Darkness = value; }
    float get_VeilLevel();
    float get_VeilOpacity();

    // The size of the blur temporaries for a source (see the contract).
    static OmbraEngine::Vector2 BufferSizeFor(std::int32_t width, std::int32_t height);
    // Whether a device model may run the blur.
    static bool IsCapableModel(quarn::Ref<quarn::String> model);

    QUARN_CLASS("Game", BackdropEffect, PostEffect)
    {
        QUARN_FIELD(OverlayTexture);
        QUARN_FIELD(EffectMaterial);
        QUARN_FIELD(BufferSize);
        QUARN_FIELD(Strength);
        QUARN_FIELD(TextureAlpha);
        QUARN_FIELD(UsesFallback);
        QUARN_FIELD(BlurVariant);
        QUARN_FIELD(ThemeTween);
        QUARN_FIELD(Darkness);
        QUARN_FIELD(OpacityDivisor);
        QUARN_FIELD(fallbackReported, quarn::FieldFlags::Private);
        QUARN_FIELD(fallbackMaterial, quarn::FieldFlags::Private);
        QUARN_METHOD(Render, quarn::MethodFlags::Virtual);
        QUARN_METHOD(UsesRenderTarget, quarn::MethodFlags::Virtual);
        QUARN_METHOD(RenderFallback);
        QUARN_METHOD(ApplyTheme);
        QUARN_METHOD(get_Strength);
        QUARN_METHOD(set_Strength);
        QUARN_METHOD(get_TextureAlpha);
        QUARN_METHOD(set_TextureAlpha);
        QUARN_METHOD(get_OpacityDivisor);
        QUARN_METHOD(set_OpacityDivisor);
        QUARN_METHOD(get_Darkness);
        QUARN_METHOD(set_Darkness);
        QUARN_METHOD(get_VeilLevel);
        QUARN_METHOD(get_VeilOpacity);
        QUARN_METHOD(BufferSizeFor);
        QUARN_METHOD(IsCapableModel);
    }

private:
    // A frame the full rendering cannot draw: the source as it is (when it
    // has pixels) under the fallback, saying why the first time.
    void FallBackThisFrame(const char* reason, const quarn::Ref<OmbraEngine::RenderTexture>& source,
                           const quarn::Ref<OmbraEngine::RenderTexture>& destination, bool copySource);
    // The fallback's two passes through a material of the fallback shader.
    void DrawFallback(const quarn::Ref<OmbraEngine::Material>& material);
};

}  // namespace Game
