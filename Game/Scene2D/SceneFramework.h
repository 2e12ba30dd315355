#pragma once
// SceneFramework: the engine behaviour that runs the 2-D scene graph; there
// is one, in the first scene. What is here is what scene nodes use of it:
// - the running instance, its screen manager and touch manager (class-wide);
// - the three signals nodes hook their callbacks into: update, late update
//   and fixed update, each a multicast callback whose handlers are added and
//   removed with compare-and-swap loops;
// - the class-wide scale values: display pixels per scene point and its
//   inverse, asset pixels per point and its inverse, and the half-pixel
//   offset the cameras are placed with, all set by the screen manager; and
//   the base of every render queue the scene graph hands out;
// - the registry of atlases and fonts, and whether region names lose their
//   file extension when atlases load.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/AtlasRegistry.h"
#include "Game/Scene2D/SceneScreenManager.h"
#include "Game/Scene2D/TouchManager.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SceneFramework final : public OmbraEngine::QuarnBehaviour
{
public:
    using Signal = quarn::Delegate<void()>;

    quarn::Ref<Signal> updateSignal;
    quarn::Ref<Signal> fixedUpdateSignal;
    quarn::Ref<Signal> lateUpdateSignal;

    static inline quarn::Ref<SceneFramework> instance;
    static inline quarn::Ref<SceneScreenManager> ScreenManager;
    static inline quarn::Ref<TouchManager> Touches;
    static inline std::int32_t baseRenderQueue = 3000;
    static inline float pixelsPerPoint = 0.0f;
    static inline float pointsPerPixel = 0.0f;
    static inline float assetPixelsPerPoint = 0.0f;
    static inline float pointsPerAssetPixel = 0.0f;
    static inline float halfPixelOffset = 0.0f;
    static inline quarn::Ref<AtlasRegistry> Atlases;
    static inline bool stripRegionExtensions = false;

    SceneFramework() = default;

    void add_updateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedCombine(updateSignal, handler); }
    void remove_updateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedRemove(updateSignal, handler); }
    void add_fixedUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedCombine(fixedUpdateSignal, handler); }
    void remove_fixedUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedRemove(fixedUpdateSignal, handler); }
    void add_lateUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedCombine(lateUpdateSignal, handler); }
    void remove_lateUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedRemove(lateUpdateSignal, handler); }

    QUARN_CLASS("Game", SceneFramework, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(updateSignal, quarn::FieldFlags::Private);
        QUARN_FIELD(fixedUpdateSignal, quarn::FieldFlags::Private);
        QUARN_FIELD(lateUpdateSignal, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(instance);
        QUARN_STATIC_FIELD(ScreenManager);
        QUARN_STATIC_FIELD(Touches);
        QUARN_STATIC_FIELD(baseRenderQueue);
        QUARN_STATIC_FIELD(pixelsPerPoint);
        QUARN_STATIC_FIELD(pointsPerPixel);
        QUARN_STATIC_FIELD(assetPixelsPerPoint);
        QUARN_STATIC_FIELD(pointsPerAssetPixel);
        QUARN_STATIC_FIELD(halfPixelOffset);
        QUARN_STATIC_FIELD(Atlases);
        QUARN_STATIC_FIELD(stripRegionExtensions);
        QUARN_METHOD(add_updateSignal);
        QUARN_METHOD(remove_updateSignal);
        QUARN_METHOD(add_fixedUpdateSignal);
        QUARN_METHOD(remove_fixedUpdateSignal);
        QUARN_METHOD(add_lateUpdateSignal);
        QUARN_METHOD(remove_lateUpdateSignal);
    }
};

}  // namespace Game
