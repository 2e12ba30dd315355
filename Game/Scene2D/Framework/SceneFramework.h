#pragma once
// SceneFramework: the engine behaviour that runs the 2-D scene graph. There
// is one, on a GameObject of the first scene; the application controller
// starts it with Init and a SceneParams record.
//
// Life cycle:
// - Awake: the instance is set, the no-half-pixel flag read (the graphics
//   device's version names OpenGL), the behaviour disabled (no update runs
//   before Init) and its GameObject named "Vorlix": the shell sends its
//   messages ("OnMemoryWarning") to that name.
// - Init, in order: enabled; the framework's shaders and the built-in facet
//   types; the screen manager for the engine's screen; the two orthographic
//   cameras (main and effect, depths 100 and 101, culling masks 1 and 2; the
//   effect camera carries the PostEffectHolder); the screen texture; camera
//   placement; the touch manager; the atlas registry; the 16 x 16 white
//   region; the empty stage list. An empty level list raises
//   ArgumentOutOfRangeException.
// - OnDestroy and OnApplicationQuit clear the instance.
//
// Per frame:
// - Update: the delayed actions that are due, the screen manager, the touch
//   manager (touch callbacks run here), the update signal, every stage's
//   redraw in list order (renumbering depths after a change of the list),
//   then the garbage collection asked for since the last update, once.
// - LateUpdate: render queues of every stage (stage k from k x 10000), then
//   the late-update signal. FixedUpdate: the fixed-update signal.
// An exception of a delayed action, a signal handler or a touch callback
// leaves the rest of that frame's update undone (the engine logs it); the
// next frame runs in full: the action that threw has been taken off, the
// stages that were not redrawn are redrawn (a pending renumbering too).
//
// Delayed actions: a delay of 0 or less becomes 0.00001, so the action runs
// in the next update, never during AddDelayedAction. An action runs in the
// first update after which the summed frame deltas exceed its delay, and
// is taken off before it runs. Each update walks the actions pending at its
// start; one added meanwhile waits for the next update, one removed
// meanwhile does not run.
//
// Stages: a stage's number is its position in the list; every change of the
// list renumbers and makes the next redraw renumber depths. Adding the last
// stage again changes nothing.
//
// Class-wide values: the scale values (set by the screen manager), the base
// of every render queue, the asset suffix, the white region and the tint
// nodes start with. Main thread only; the signals' add and remove are
// compare-and-swap loops.
//
// File index: delayed actions; the behaviour's fields and statics; start-up
// and screen; per-frame messages; delayed actions; stages; signals;
// placeholders.

#include <cstdint>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/PostEffect.h"
#include "Game/Scene2D/Framework/SceneParams.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace Game
{

class Stage;

class DelayedAction final : public quarn::Object
{
public:
    using Callback = quarn::Delegate<void()>;

    float delay = 0.0f;
    float timeLeft = 0.0f;
    quarn::Ref<Callback> callback;

    DelayedAction(quarn::Ref<Callback> action, float seconds) : delay(seconds), timeLeft(seconds), callback(action) {}

    // 1 - timeLeft / delay in 0..1: 0 when made, 1 once no time is left.
    float get_Progress();

    QUARN_CLASS("Game", DelayedAction, quarn::Object)
    {
        QUARN_FIELD(delay);
        QUARN_FIELD(timeLeft);
        QUARN_FIELD(callback);
        QUARN_METHOD(get_Progress);
    }
};

class SceneFramework final : public OmbraEngine::QuarnBehaviour
{
public:
    using Signal = quarn::Delegate<void()>;
    using Cameras = quarn::Array<quarn::Ref<OmbraEngine::Camera>>;
    using StageList = quarn::List<quarn::Ref<Stage>>;
    using DelayedActions = quarn::List<quarn::Ref<DelayedAction>>;

    // The fixed texts.
    static constexpr const char* kObjectName = "Vorlix";
    static constexpr const char* kCameraTag = "MainCamera";
    static constexpr const char* kMainCameraName = "Vorlix Main Camera";
    static constexpr const char* kEffectCameraName = "Vorlix Effect Camera";
    static constexpr const char* kNoHalfPixelMarker = "OpenGL";
    static constexpr const char* kWhiteRegionName = "Vorlix White";
    static constexpr std::int32_t kWhiteSize = 16;
    static constexpr float kCameraDistance = -10.0f;
    static constexpr float kShortestDelay = 0.00001f;

    // ---- Fields ----
    quarn::Ref<Signal> updateSignal;
    quarn::Ref<Signal> fixedUpdateSignal;
    quarn::Ref<Signal> lateUpdateSignal;
    quarn::Ref<Cameras> cameras;  // the main camera (0) and the effect camera (1)
    quarn::Ref<OmbraEngine::RenderTexture> screenTexture;
    quarn::Ref<PostEffectHolder> postEffectHolder;
    bool gcRequested = false;
    quarn::Ref<SceneParams> params;
    quarn::Ref<DelayedActions> delayedActions = quarn::New<DelayedActions>();

    // ---- Class-wide ----
    static inline quarn::Ref<SceneFramework> instance;
    static inline quarn::Ref<SceneScreenManager> ScreenManager;
    static inline quarn::Ref<AtlasRegistry> Atlases;
    static inline quarn::Ref<TouchManager> Touches;
    static inline bool noHalfPixelOffset = false;
    static inline std::int32_t baseRenderQueue = 3000;
    static inline bool stripRegionExtensions = true;
    static inline float pixelsPerPoint = 0.0f;
    static inline float pointsPerPixel = 0.0f;
    static inline float assetPixelsPerPoint = 0.0f;
    static inline float pointsPerAssetPixel = 0.0f;
    static inline float halfPixelOffset = 0.0f;
    static inline quarn::Ref<quarn::String> assetSuffix;
    // The region of the 16 x 16 texture in defaultColor; null before Init.
    static inline quarn::Ref<AtlasRegion> whiteRegion;
    // The tint nodes start with: opaque white.
    static inline OmbraEngine::Color32 defaultColor{255, 255, 255, 255};
    static inline quarn::Ref<StageList> stages;
    static inline bool stagesChanged = false;
    // Full collections the framework has run (one per update that had a
    // low-memory report).
    static inline std::int32_t collectionsRun = 0;

    SceneFramework() = default;

    // ---- Start-up and screen ----
    void Awake();
    void Init(quarn::Ref<SceneParams> sceneParams);
    // The screen manager set up again for the pixel size (its subscribers
    // stay), the cameras' sizes and places and the screen texture follow.
    void HandleScreenSizeChange(std::int32_t width, std::int32_t height);
    // The old texture released; a new one of the size without depth buffer,
    // handed to the PostEffectHolder.
    void CreateScreenTexture(std::int32_t width, std::int32_t height);
    // Both cameras: orthographic size and place from the screen manager's
    // pixel size and origin, pointsPerPixel and halfPixelOffset, at z = -10.
    // Nothing before the cameras exist.
    void PositionCameras();
    // The main camera draws into the screen texture while the effect uses
    // a render target, else to the screen.
    void SetPostEffect(quarn::Ref<PostEffect> effect);
    quarn::Ref<PostEffect> get_PostEffect();
    quarn::Ref<OmbraEngine::Camera> get_MainCamera();

    // ---- Engine messages ----
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnDestroy();
    void OnApplicationQuit();
    // The shell's low-memory report.
    void OnMemoryWarning() { RequestGarbageCollection(); }
    // A full collection at the end of the next update; asking again before
    // it runs changes nothing.
    void RequestGarbageCollection() { gcRequested = true; }

    // ---- Delayed actions ----
    quarn::Ref<DelayedAction> AddDelayedAction(quarn::Ref<DelayedAction::Callback> callback, float delay);
    // Every pending action of an equal callback (same target and method).
    void RemoveDelayedActions(quarn::Ref<DelayedAction::Callback> callback);
    void RemoveDelayedAction(quarn::Ref<DelayedAction> action);

    // ---- Stages ----
    void AddStage(quarn::Ref<Stage> stage);
    // An index past the end appends.
    void AddStageAt(quarn::Ref<Stage> stage, std::int32_t index);
    // The stage leaves (its layers destroyed) with number -1.
    void RemoveStage(quarn::Ref<Stage> stage);
    std::int32_t get_StageCount();
    quarn::Ref<Stage> GetStageAt(std::int32_t index);
    // Every stage redrawn and its render queues assigned now (before the
    // screen is captured).
    void RedrawAllStages();
    // Both coordinates to the nearest display pixel (halves to even).
    static OmbraEngine::Vector2 SnapToPixels(float x, float y);

    // ---- Signals ----
    void add_updateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedCombine(updateSignal, handler); }
    void remove_updateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedRemove(updateSignal, handler); }
    void add_fixedUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedCombine(fixedUpdateSignal, handler); }
    void remove_fixedUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedRemove(fixedUpdateSignal, handler); }
    void add_lateUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedCombine(lateUpdateSignal, handler); }
    void remove_lateUpdateSignal(quarn::Ref<Signal> handler) { quarn::InterlockedRemove(lateUpdateSignal, handler); }

    // ---- Placeholders: these moved to the screen manager; each raises
    // NotSupportedException saying where to look ----
    bool IsLandscape();
    float get_width();
    void set_width(float value);
    float get_height();
    void set_height(float value);
    std::int32_t get_currentOrientation();
    void set_currentOrientation(std::int32_t value);
    float get_halfWidth();
    void set_halfWidth(float value);
    float get_halfHeight();
    void set_halfHeight(float value);

    // Described in SceneFramework.cpp, where the stage is complete.
    QUARN_CLASS("Game", SceneFramework, OmbraEngine::QuarnBehaviour);

private:
    // Walked by each update: the actions pending at its start.
    quarn::Ref<DelayedActions> delayedSnapshot = quarn::New<DelayedActions>();

    void CreateCameras();
    void CreateWhiteRegion();
    void RunDelayedActions();
    void RedrawStages();
    void Renumber();
};

}  // namespace Game
