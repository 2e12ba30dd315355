#pragma once
// The scene framework's full-screen effect seam.
//
// - PostEffect: the base of the game's full-screen effects. Render draws the
//   effect from a source texture into a destination (null: the screen);
//   UsesRenderTarget says whether the main camera must draw into the
//   framework's screen texture for it. The base draws nothing and needs no
//   target.
// - PostEffectHolder: the component on the framework's effect camera that
//   holds the current effect and the screen texture the main camera draws
//   into (SceneFramework::SetPostEffect, CreateScreenTexture). Before the
//   effect camera draws the overlay stage (OnPreRender) the installed
//   effect renders from the screen texture to the screen, so the overlay
//   stage lies over the effect's picture. Nothing is drawn while no effect
//   is installed.
// Main thread only.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class PostEffect : public quarn::Object
{
public:
    PostEffect() = default;
    virtual void Render(quarn::Ref<OmbraEngine::RenderTexture> /*source*/,
                        quarn::Ref<OmbraEngine::RenderTexture> /*destination*/)
    {
    }
    virtual bool UsesRenderTarget() { return false; }

    QUARN_CLASS("Game", PostEffect, quarn::Object)
    {
        QUARN_METHOD(Render, quarn::MethodFlags::Virtual);
        QUARN_METHOD(UsesRenderTarget, quarn::MethodFlags::Virtual);
    }
};

class PostEffectHolder final : public OmbraEngine::QuarnBehaviour
{
public:
    quarn::Ref<PostEffect> effect;
    quarn::Ref<OmbraEngine::RenderTexture> screenTexture;

    PostEffectHolder() = default;

    void OnPreRender()
    {
        if (effect)
            effect->Render(screenTexture, nullptr);
    }

    QUARN_CLASS("Game", PostEffectHolder, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(effect, quarn::FieldFlags::Private);
        QUARN_FIELD(screenTexture, quarn::FieldFlags::Private);
        QUARN_METHOD(OnPreRender);
    }
};

}  // namespace Game
